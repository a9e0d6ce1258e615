// Idle loops whose turns are charged at once instead of run, leaving the machine as the turns
// would have. Poll loops on a steady switch: a read that gives the same byte for the rest of
// the slice, in a loop that does nothing else, repeats itself exactly until the slice ends.
// Counted delay loops: a few NOPs and a DEX or DEY, with a BNE back, only run their register
// down, as sound and timing routines do.
#pragma once

#include "cpu/alu.h"
#include "cpu/processor_state.h"

#include <cstdint>

namespace kelvaron {

// What the tally of Core goes up by for the whole turns of a poll loop that still start
// before the budget ends; 0 when the instruction is not in one, or the loop would not turn.
// Called in the middle of the reading instruction, an absolute LDA, LDX, LDY or BIT (opcode)
// whose operand ends just before pc, after it read value and before it changed anything; a,
// f and tally are as they are then. The loop shapes: the read and a conditional branch back
// to it, or LDA, then CMP # or AND #, then the branch.
uint64_t poll_turns_charge(const uint8_t* mem, uint16_t pc, uint8_t opcode, uint8_t value,
                           uint8_t a, Flags f, uint64_t tally);

// Runs down a counted delay loop starting at start (NOPs, then DEX or DEY, then BNE back to
// start): all its whole turns but the last, which falls through, as long as each turn's branch
// still starts within the remaining cycles of the budget. Called after the branch back has been
// taken and charged, with the state written back; changes nothing when start is not such a
// loop.
void run_down_delay_loop(ProcessorState& cpu, const uint8_t* mem, int64_t remaining);

} // namespace kelvaron
