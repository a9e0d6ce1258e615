#include "cpu/poll_loops.h"

#include "cpu/opcode_cycles.h"

namespace kelvaron {
namespace {

constexpr uint8_t LDA_ABS = 0xAD;
constexpr uint8_t CMP_IMM = 0xC9;
constexpr uint8_t AND_IMM = 0x29;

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

} // namespace kelvaron
