// The 65C02 as a debugger shows it: mnemonic, addressing mode and length of every opcode, and
// the text of one instruction in ca65's syntax, so that a listing can be assembled again.
// Bytes come through a callback, so that the caller decides how memory is looked at (the
// debugger reads without touching a soft switch).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron::debug {

enum class Mode : uint8_t {
    implied,
    accumulator,
    immediate,
    zero_page,
    zero_page_x,
    zero_page_y,
    absolute,
    absolute_x,
    absolute_y,
    indexed_indirect,          // (zp,X)
    indirect_indexed,          // (zp),Y
    zero_page_indirect,        // (zp)
    relative,                  // branches
    zero_page_relative,        // BBRn, BBSn: zp, then the offset
    absolute_indirect,         // JMP (abs)
    absolute_indexed_indirect, // JMP (abs,X)
    undefined,                 // no instruction: the processor skips its bytes
};

struct Opcode {
    std::string_view mnemonic; // empty for an undefined opcode
    Mode mode;
    uint8_t length; // opcode and operand bytes, as the processor steps over them
};

constexpr uint8_t mode_length(Mode mode) {
    switch (mode) {
    case Mode::implied:
    case Mode::accumulator:
    case Mode::undefined: return 1;
    case Mode::absolute:
    case Mode::absolute_x:
    case Mode::absolute_y:
    case Mode::absolute_indirect:
    case Mode::absolute_indexed_indirect:
    case Mode::zero_page_relative: return 3;
    default: return 2;
    }
}

namespace detail {

struct Entry {
    std::string_view mnemonic;
    Mode mode;
};

using enum Mode;
constexpr Entry U{"", undefined};

// clang-format off
inline constexpr std::array<Entry, 256> ENTRIES{{
    {"BRK", implied},   {"ORA", indexed_indirect}, U,                          U, {"TSB", zero_page},   {"ORA", zero_page},   {"ASL", zero_page},   {"RMB0", zero_page}, {"PHP", implied}, {"ORA", immediate},  {"ASL", accumulator}, U, {"TSB", absolute},                  {"ORA", absolute},   {"ASL", absolute},   {"BBR0", zero_page_relative},
    {"BPL", relative},  {"ORA", indirect_indexed}, {"ORA", zero_page_indirect}, U, {"TRB", zero_page},   {"ORA", zero_page_x}, {"ASL", zero_page_x}, {"RMB1", zero_page}, {"CLC", implied}, {"ORA", absolute_y}, {"INC", accumulator}, U, {"TRB", absolute},                  {"ORA", absolute_x}, {"ASL", absolute_x}, {"BBR1", zero_page_relative},
    {"JSR", absolute},  {"AND", indexed_indirect}, U,                          U, {"BIT", zero_page},   {"AND", zero_page},   {"ROL", zero_page},   {"RMB2", zero_page}, {"PLP", implied}, {"AND", immediate},  {"ROL", accumulator}, U, {"BIT", absolute},                  {"AND", absolute},   {"ROL", absolute},   {"BBR2", zero_page_relative},
    {"BMI", relative},  {"AND", indirect_indexed}, {"AND", zero_page_indirect}, U, {"BIT", zero_page_x}, {"AND", zero_page_x}, {"ROL", zero_page_x}, {"RMB3", zero_page}, {"SEC", implied}, {"AND", absolute_y}, {"DEC", accumulator}, U, {"BIT", absolute_x},                {"AND", absolute_x}, {"ROL", absolute_x}, {"BBR3", zero_page_relative},
    {"RTI", implied},   {"EOR", indexed_indirect}, U,                          U, U,                    {"EOR", zero_page},   {"LSR", zero_page},   {"RMB4", zero_page}, {"PHA", implied}, {"EOR", immediate},  {"LSR", accumulator}, U, {"JMP", absolute},                  {"EOR", absolute},   {"LSR", absolute},   {"BBR4", zero_page_relative},
    {"BVC", relative},  {"EOR", indirect_indexed}, {"EOR", zero_page_indirect}, U, U,                    {"EOR", zero_page_x}, {"LSR", zero_page_x}, {"RMB5", zero_page}, {"CLI", implied}, {"EOR", absolute_y}, {"PHY", implied},     U, U,                                 {"EOR", absolute_x}, {"LSR", absolute_x}, {"BBR5", zero_page_relative},
    {"RTS", implied},   {"ADC", indexed_indirect}, U,                          U, {"STZ", zero_page},   {"ADC", zero_page},   {"ROR", zero_page},   {"RMB6", zero_page}, {"PLA", implied}, {"ADC", immediate},  {"ROR", accumulator}, U, {"JMP", absolute_indirect},         {"ADC", absolute},   {"ROR", absolute},   {"BBR6", zero_page_relative},
    {"BVS", relative},  {"ADC", indirect_indexed}, {"ADC", zero_page_indirect}, U, {"STZ", zero_page_x}, {"ADC", zero_page_x}, {"ROR", zero_page_x}, {"RMB7", zero_page}, {"SEI", implied}, {"ADC", absolute_y}, {"PLY", implied},     U, {"JMP", absolute_indexed_indirect}, {"ADC", absolute_x}, {"ROR", absolute_x}, {"BBR7", zero_page_relative},
    {"BRA", relative},  {"STA", indexed_indirect}, U,                          U, {"STY", zero_page},   {"STA", zero_page},   {"STX", zero_page},   {"SMB0", zero_page}, {"DEY", implied}, {"BIT", immediate},  {"TXA", implied},     U, {"STY", absolute},                  {"STA", absolute},   {"STX", absolute},   {"BBS0", zero_page_relative},
    {"BCC", relative},  {"STA", indirect_indexed}, {"STA", zero_page_indirect}, U, {"STY", zero_page_x}, {"STA", zero_page_x}, {"STX", zero_page_y}, {"SMB1", zero_page}, {"TYA", implied}, {"STA", absolute_y}, {"TXS", implied},     U, {"STZ", absolute},                  {"STA", absolute_x}, {"STZ", absolute_x}, {"BBS1", zero_page_relative},
    {"LDY", immediate}, {"LDA", indexed_indirect}, {"LDX", immediate},          U, {"LDY", zero_page},   {"LDA", zero_page},   {"LDX", zero_page},   {"SMB2", zero_page}, {"TAY", implied}, {"LDA", immediate},  {"TAX", implied},     U, {"LDY", absolute},                  {"LDA", absolute},   {"LDX", absolute},   {"BBS2", zero_page_relative},
    {"BCS", relative},  {"LDA", indirect_indexed}, {"LDA", zero_page_indirect}, U, {"LDY", zero_page_x}, {"LDA", zero_page_x}, {"LDX", zero_page_y}, {"SMB3", zero_page}, {"CLV", implied}, {"LDA", absolute_y}, {"TSX", implied},     U, {"LDY", absolute_x},                {"LDA", absolute_x}, {"LDX", absolute_y}, {"BBS3", zero_page_relative},
    {"CPY", immediate}, {"CMP", indexed_indirect}, U,                          U, {"CPY", zero_page},   {"CMP", zero_page},   {"DEC", zero_page},   {"SMB4", zero_page}, {"INY", implied}, {"CMP", immediate},  {"DEX", implied},     U, {"CPY", absolute},                  {"CMP", absolute},   {"DEC", absolute},   {"BBS4", zero_page_relative},
    {"BNE", relative},  {"CMP", indirect_indexed}, {"CMP", zero_page_indirect}, U, U,                    {"CMP", zero_page_x}, {"DEC", zero_page_x}, {"SMB5", zero_page}, {"CLD", implied}, {"CMP", absolute_y}, {"PHX", implied},     U, U,                                 {"CMP", absolute_x}, {"DEC", absolute_x}, {"BBS5", zero_page_relative},
    {"CPX", immediate}, {"SBC", indexed_indirect}, U,                          U, {"CPX", zero_page},   {"SBC", zero_page},   {"INC", zero_page},   {"SMB6", zero_page}, {"INX", implied}, {"SBC", immediate},  {"NOP", implied},     U, {"CPX", absolute},                  {"SBC", absolute},   {"INC", absolute},   {"BBS6", zero_page_relative},
    {"BEQ", relative},  {"SBC", indirect_indexed}, {"SBC", zero_page_indirect}, U, U,                    {"SBC", zero_page_x}, {"INC", zero_page_x}, {"SMB7", zero_page}, {"SED", implied}, {"SBC", absolute_y}, {"PLX", implied},     U, U,                                 {"SBC", absolute_x}, {"INC", absolute_x}, {"BBS7", zero_page_relative},
}};
// clang-format on

// The undefined opcodes are one byte long, except these three, which skip operand bytes.
constexpr uint8_t undefined_length(int opcode) {
    switch (opcode) {
    case 0x63: return 2;
    case 0xDC: return 3;
    case 0x5C: return 4;
    default: return 1;
    }
}

constexpr std::array<Opcode, 256> make_opcodes() {
    std::array<Opcode, 256> opcodes{};
    for (int op = 0; op < 256; ++op) {
        const Entry& e = ENTRIES[op];
        opcodes[op] = {e.mnemonic, e.mode,
                       e.mode == undefined ? undefined_length(op) : mode_length(e.mode)};
    }
    return opcodes;
}

} // namespace detail

inline constexpr std::array<Opcode, 256> OPCODES = detail::make_opcodes();

using ReadByte = std::function<uint8_t(uint16_t address)>;
// The label for an address, if one is known.
using LabelLookup = std::function<std::optional<std::string>(uint16_t address)>;

struct Instruction {
    uint16_t address = 0;
    uint8_t length = 1;
    std::array<uint8_t, 4> bytes{};
    bool defined = true;
    // "LDA" and "($12),Y"; an undefined opcode is ".byte" and its bytes, "$5C, $12, $34, $56";
    // an absolute address below $100 is forced with ca65's "a:", as in "LDA a:$0012".
    std::string mnemonic;
    std::string operand;
    // The address that the operand names (the zero-page byte, the absolute address, the pointer
    // or the branch target), where it names one.
    std::optional<uint16_t> target;

    std::string text() const { return operand.empty() ? mnemonic : mnemonic + " " + operand; }
    uint16_t next() const { return static_cast<uint16_t>(address + length); }
};

// The instruction at address; with labels, a named address is shown by its name.
Instruction disassemble(uint16_t address, const ReadByte& read,
                        const LabelLookup& labels = nullptr);

// Exactly count instructions, the first one instruction_offset instructions away from the one
// at address. Before it (a negative offset) the bytes are read from far enough back that the
// instructions meet address, as code that runs into it would; addresses wrap at $FFFF.
std::vector<Instruction> disassemble_lines(uint16_t address, int instruction_offset, int count,
                                           const ReadByte& read,
                                           const LabelLookup& labels = nullptr);

} // namespace kelvaron::debug
