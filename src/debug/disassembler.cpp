/*
 * Turns bytes into instructions by looking each opcode up in OPCODES, which settles both how many
 * bytes are read and how the operand is written. A listing first finds its starting address by
 * stepping over instruction lengths alone, then decodes line after line, each beginning where the
 * last one ended. Going backwards is a search, since code with instructions of varying length
 * cannot be read in reverse. Nothing is kept between calls, and addresses are cut to 16 bits at
 * each step.
 */
#include "debug/disassembler.h"

#include <cstdio>

namespace kelvaron::debug {
namespace {

// digits is a minimum width filled with zeros: hex(0x12, 4) gives "$0012".
std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

// An address as ca65 would take it back: a label where one is known, else 2 hex digits for
// zero page and 4 otherwise.
std::string address_text(uint16_t address, int digits, const LabelLookup& labels) {
    if (labels)
        if (std::optional<std::string> label = labels(address)) return *label;
    return hex(address, digits);
}

} // namespace

Instruction disassemble(uint16_t address, const ReadByte& read, const LabelLookup& labels) {
    const Opcode& op = OPCODES[read(address)];
    Instruction in;
    in.address = address;
    in.length = op.length;
    for (int i = 0; i < op.length; ++i)
        in.bytes[i] = read(static_cast<uint16_t>(address + i));
    // Bytes past the instruction's length stay zero, so both values can be formed before the mode
    // is looked at.
    const uint8_t low = in.bytes[1];
    const auto word = static_cast<uint16_t>(low | in.bytes[2] << 8);
    // The offset is signed and counts from the following instruction: a two-byte branch at $1000
    // with offset $FE goes to $1000 + 2 - 2 = $1000.
    const auto branch_target = [&](int offset_at) {
        return static_cast<uint16_t>(address + op.length +
                                     static_cast<int8_t>(in.bytes[offset_at]));
    };

    if (op.mode == Mode::undefined) {
        in.defined = false;
        in.mnemonic = ".byte";
        for (int i = 0; i < op.length; ++i)
            in.operand += (i ? ", " : "") + hex(in.bytes[i], 2);
        return in;
    }
    in.mnemonic = op.mnemonic;
    const std::string zp = address_text(low, 2, labels);
    const std::string pointer = address_text(word, 4, labels);
    // ca65 takes an address below $100 as zero page unless told otherwise.
    const std::string abs = (word < 0x100 ? "a:" : "") + pointer;
    const auto zero_page = [&](std::string text) {
        in.target = low;
        in.operand = std::move(text);
    };
    const auto absolute = [&](std::string text) {
        in.target = word;
        in.operand = std::move(text);
    };
    switch (op.mode) {
    case Mode::implied:
    case Mode::undefined: break;
    case Mode::accumulator: in.operand = "A"; break;
    case Mode::immediate: in.operand = "#" + hex(low, 2); break;
    case Mode::zero_page: zero_page(zp); break;
    case Mode::zero_page_x: zero_page(zp + ",X"); break;
    case Mode::zero_page_y: zero_page(zp + ",Y"); break;
    case Mode::indexed_indirect: zero_page("(" + zp + ",X)"); break;
    case Mode::indirect_indexed: zero_page("(" + zp + "),Y"); break;
    case Mode::zero_page_indirect: zero_page("(" + zp + ")"); break;
    case Mode::absolute: absolute(abs); break;
    case Mode::absolute_x: absolute(abs + ",X"); break;
    case Mode::absolute_y: absolute(abs + ",Y"); break;
    // The indirect jumps take only a 16-bit pointer, so one below $100 needs no "a:".
    case Mode::absolute_indirect: absolute("(" + pointer + ")"); break;
    case Mode::absolute_indexed_indirect: absolute("(" + pointer + ",X)"); break;
    case Mode::relative:
        in.target = branch_target(1);
        in.operand = address_text(*in.target, 4, labels);
        break;
    case Mode::zero_page_relative:
        // The target is where the branch goes, not the zero-page byte that is tested.
        in.target = branch_target(2);
        in.operand = zp + ", " + address_text(*in.target, 4, labels);
        break;
    }
    return in;
}

namespace {

uint16_t next_address(uint16_t address, const ReadByte& read) {
    return static_cast<uint16_t>(address + OPCODES[read(address)].length);
}

// The start of the instruction `back` instructions before address: the furthest start, up to
// the longest instructions' reach, from which the instructions land on address itself.
uint16_t instructions_before(uint16_t address, int back, const ReadByte& read) {
    constexpr int LONGEST = 4;
    // The longest reach comes first, to give the walk room to fall into step with the code. With
    // back = 1, a NOP at $0FFF and LDA $C000 at $1000, the walk towards $1003 collects $0FFF and
    // $1000 and returns $1000.
    for (int reach = LONGEST * back; reach >= back; --reach) {
        std::vector<uint16_t> starts;
        auto at = static_cast<uint16_t>(address - reach);
        for (int walked = 0; walked < reach;) {
            starts.push_back(at);
            walked += OPCODES[read(at)].length;
            at = next_address(at, read);
        }
        // A walk that steps past address is dropped, and so is one that arrives in fewer than back
        // instructions.
        if (at == address && starts.size() >= static_cast<std::size_t>(back))
            return starts[starts.size() - back];
    }
    return static_cast<uint16_t>(address - back); // one byte each, as a last resort
}

} // namespace

std::vector<Instruction> disassemble_lines(uint16_t address, int instruction_offset, int count,
                                           const ReadByte& read, const LabelLookup& labels) {
    uint16_t at = address;
    if (instruction_offset < 0) at = instructions_before(address, -instruction_offset, read);
    for (int i = 0; i < instruction_offset; ++i)
        at = next_address(at, read);
    std::vector<Instruction> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(disassemble(at, read, labels));
        at = lines.back().next();
    }
    return lines;
}

} // namespace kelvaron::debug
