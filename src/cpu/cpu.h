// The 65C02: reset, the dispatch loop and the charged cycle of every opcode.
#pragma once

#include "cpu/opcode_cycles.h"

#include <cstdint>

namespace kelvaron {

struct Machine;

// A, X, Y 0, S $FF, every flag and the event marker clear, PC from the reset vector at $FFFC.
void reset(Machine& m);

// Runs instructions until emulated_cycles reaches the deadline; checks pending events before
// each one. May not return when an event ends the program (the quit event throws ProgramExit).
// The disk speed is looked at when the slice starts and after each event dispatch: only the
// control panel, which runs inside the dispatch, changes it.
void run_slice(Machine& m, uint64_t cycle_deadline);

// Fetches and runs exactly one instruction, with cycle counting and the event check, as the
// loop does (after a reset event, also the first instruction at the reset vector). For the
// bare processor and tests.
void step(Machine& m);

// The dispatch loop: slices that end at the host's deadlines, forever.
[[noreturn]] void run(Machine& m);

} // namespace kelvaron
