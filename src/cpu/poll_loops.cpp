#include "cpu/poll_loops.h"

#include "cpu/opcode_cycles.h"

#include <algorithm>

namespace kelvaron {
namespace {

constexpr uint8_t LDA_ABS = 0xAD;
constexpr uint8_t CMP_IMM = 0xC9;
constexpr uint8_t AND_IMM = 0x29;
constexpr uint8_t NOP = 0xEA;
constexpr uint8_t DEX = 0xCA;
constexpr uint8_t DEY = 0x88;
constexpr uint8_t BNE = 0xD0;
// Longer runs of NOPs are not seen in delay loops.
constexpr unsigned MAX_DELAY_NOPS = 8;

// Whether the conditional branch opcode is taken on these flags; false for any other opcode.
bool branch_taken(uint8_t opcode, const Flags& f) {
    switch (opcode) {
    case 0x10: return !f.n();
    case 0x30: return f.n();
    case 0x50: return !f.has(ST_V);
    case 0x70: return f.has(ST_V);
    case 0x90: return !f.has(ST_C);
    case 0xB0: return f.has(ST_C);
    case 0xD0: return !f.z();
    case 0xF0: return f.z();
    default: return false;
    }
}

} // namespace

uint64_t poll_turns_charge(const uint8_t* mem, uint16_t pc, uint8_t opcode, uint8_t value,
                           uint8_t a, Flags f, uint64_t tally) {
    const auto start = static_cast<uint16_t>(pc - 3);
    // The flags one turn leaves, which every later turn leaves again: the loop changes
    // nothing but them and the register it loads.
    if (opcode == 0x2C)
        bit_test(f, a, value);
    else
        f.set_nz(value);
    unsigned cycles = opcode_cycles[opcode];
    unsigned instructions = 1;
    uint16_t at = pc;
    if (opcode == LDA_ABS && (mem[at] == CMP_IMM || mem[at] == AND_IMM)) {
        const uint8_t operand = mem[static_cast<uint16_t>(at + 1)];
        if (mem[at] == CMP_IMM)
            compare(f, value, operand);
        else
            f.set_nz(value & operand);
        cycles += opcode_cycles[mem[at]];
        ++instructions;
        at = static_cast<uint16_t>(at + 2);
    }
    const uint8_t branch = mem[at];
    const auto offset = static_cast<int8_t>(mem[static_cast<uint16_t>(at + 1)]);
    if (static_cast<uint16_t>(at + 2 + offset) != start || !branch_taken(branch, f)) return 0;
    cycles += opcode_cycles[branch];
    ++instructions;
    // The cycles from the reading instruction's start to the budget's end; a turn is skipped
    // when the next one still starts before it, as the instruction under way did.
    const int64_t to_budget_end = opcode_cycles[opcode] - (static_cast<int64_t>(tally) >> 32);
    const auto turns = static_cast<uint64_t>(to_budget_end - 1) / cycles;
    return turns * (uint64_t{cycles} << 32 | instructions);
}

void run_down_delay_loop(ProcessorState& cpu, const uint8_t* mem, int64_t remaining) {
    const uint16_t start = cpu.pc;
    unsigned nops = 0;
    uint16_t at = start;
    while (mem[at] == NOP && nops < MAX_DELAY_NOPS) {
        ++nops;
        at = static_cast<uint16_t>(at + 1);
    }
    const uint8_t counting = mem[at];
    const auto branch = static_cast<uint16_t>(at + 1);
    if ((counting != DEX && counting != DEY) || mem[branch] != BNE) return;
    const auto offset = static_cast<int8_t>(mem[static_cast<uint16_t>(branch + 1)]);
    if (static_cast<uint16_t>(branch + 2 + offset) != start) return;
    uint8_t& counter = counting == DEY ? cpu.y : cpu.x;
    // The turn that brings the register to 0 falls through; 0 itself counts 256 turns.
    const unsigned taken = static_cast<uint8_t>(counter - 1);
    if (taken == 0 || remaining < 1) return;
    const unsigned cycles =
        nops * opcode_cycles[NOP] + opcode_cycles[counting] + opcode_cycles[BNE];
    // Turn t's branch starts with remaining - t * cycles + its own cycles still to run.
    const auto fitting = static_cast<uint64_t>(remaining + opcode_cycles[BNE] - 1) / cycles;
    const auto turns = static_cast<unsigned>(std::min<uint64_t>(taken, fitting));
    if (turns == 0) return;
    counter = static_cast<uint8_t>(counter - turns);
    Flags f;
    f.set_status(cpu.internal_status);
    f.set_nz(counter);
    cpu.internal_status = f.status();
    cpu.emulated_cycles += uint64_t{turns} * cycles;
    cpu.instructions += uint64_t{turns} * (nops + 2);
}

} // namespace kelvaron
