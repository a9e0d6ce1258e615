#include "debug/disassembler.h"

#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvaron::debug {
namespace {

using test::ScratchFolder;

struct Memory {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000);
    ReadByte reader() const {
        return [this](uint16_t address) { return bytes[address]; };
    }
};

// Every opcode twice, followed by the operand bytes $12, $34, $56 and then $80, $00, $00 (a
// backward branch, an absolute address in page 0), as far as it takes any; ca65 assembles
// our text again: the listing must give back the same bytes at the same addresses, and its
// source line must be ours.
TEST(Disassembler, CaAssemblesOurTextOfEveryOpcodeToTheSameBytes) {
    Memory memory;
    std::vector<Instruction> listing;
    uint16_t at = 0x0300;
    for (const std::array<uint8_t, 3> operands :
         {std::array<uint8_t, 3>{0x12, 0x34, 0x56}, std::array<uint8_t, 3>{0x80, 0x00, 0x00}}) {
        for (int op = 0; op < 256; ++op) {
            memory.bytes[at] = static_cast<uint8_t>(op);
            for (int i = 0; i < 3; ++i)
                memory.bytes[at + 1 + i] = operands[i];
            listing.push_back(disassemble(at, memory.reader()));
            ASSERT_EQ(listing.back().length, OPCODES[op].length);
            at = listing.back().next();
        }
    }

    ScratchFolder folder;
    {
        std::ofstream source("all.s");
        source << ".setcpu \"65C02\"\n.org $0300\n";
        for (const Instruction& in : listing)
            source << in.text() << "\n";
    }
    const test::ProgramRun run =
        test::run_program(KELVARON_CA65, {"-l", "all.lst", "-o", "all.o", "all.s"});
    ASSERT_EQ(run.exit_code, 0) << run.err;

    // A listing line: the address in 6 hex digits, the bytes from column 11, the source from
    // column 24.
    std::ifstream lst("all.lst");
    std::string line;
    std::size_t next = 0;
    while (std::getline(lst, line) && next < listing.size()) {
        if (line.size() < 25 || line[6] != ' ' || line[11] == ' ') continue;
        const Instruction& in = listing[next++];
        SCOPED_TRACE(in.text());
        EXPECT_EQ(std::stoul(line.substr(0, 6), nullptr, 16), in.address);
        std::istringstream bytes(line.substr(11, 12));
        for (int i = 0; i < in.length; ++i) {
            unsigned byte = 0;
            bytes >> std::hex >> byte;
            EXPECT_EQ(byte, in.bytes[i]) << "byte " << i;
        }
        EXPECT_EQ(line.substr(24), in.text());
    }
    EXPECT_EQ(next, listing.size());
}

TEST(Disassembler, TextOfModesTargetsAndLabels) {
    struct Case {
        uint16_t address;
        std::vector<uint8_t> bytes;
        std::string text;
        std::optional<uint16_t> target;
    };
    const std::vector<Case> cases = {
        {0x0300, {0xD0, 0xFE}, "BNE $0300", 0x0300},             // a branch to itself
        {0xFFF0, {0x80, 0x20}, "BRA $0012", 0x0012},             // the target wraps past $FFFF
        {0x0300, {0x8F, 0x12, 0x80}, "BBS0 $12, $0283", 0x0283}, // counts from the third byte
        {0x0300, {0x20, 0x00, 0x08}, "JSR main", 0x0800},
        {0x0300, {0xB1, 0x06}, "LDA (ptr),Y", 0x0006},
        {0x0300, {0xAD, 0x06, 0x00}, "LDA a:ptr", 0x0006}, // absolute, not zero page
        {0x0300, {0xA9, 0x06}, "LDA #$06", std::nullopt},  // an immediate is never a label
        {0x0300, {0xCB}, ".byte $CB", std::nullopt},       // no WAI on this processor
        {0x0300, {0x5C, 0x01, 0x02, 0x03}, ".byte $5C, $01, $02, $03", std::nullopt},
        {0xFFFF, {0xAD, 0x34, 0x12}, "LDA $1234", 0x1234}, // operand bytes wrap to $0000
    };
    const LabelLookup labels = [](uint16_t address) -> std::optional<std::string> {
        if (address == 0x0800) return "main";
        if (address == 0x0006) return "ptr";
        return std::nullopt;
    };
    for (const Case& c : cases) {
        Memory memory;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            memory.bytes[static_cast<uint16_t>(c.address + i)] = c.bytes[i];
        const Instruction in = disassemble(c.address, memory.reader(), labels);
        EXPECT_EQ(in.text(), c.text);
        EXPECT_EQ(in.target, c.target) << c.text;
        EXPECT_EQ(in.length, c.bytes.size()) << c.text;
        EXPECT_EQ(in.defined, c.text[0] != '.') << c.text;
    }
}

// Listings an editor asks for around an address: before it, from it, after it.
TEST(Disassembler, LinesAroundAnAddressMeetIt) {
    Memory memory;
    // LDA #$20; JSR $1234; NOP; STA $0400,X; RTS. From $0303, the JSR's operand, BIT $12,X
    // would meet the NOP too.
    const std::vector<uint8_t> code = {0xA9, 0x20, 0x20, 0x34, 0x12, 0xEA, 0x9D, 0x00, 0x04, 0x60};
    std::copy(code.begin(), code.end(), memory.bytes.begin() + 0x0300);
    const auto addresses = [&](int offset, int count) {
        std::vector<uint16_t> list;
        for (const Instruction& in : disassemble_lines(0x0305, offset, count, memory.reader()))
            list.push_back(in.address);
        return list;
    };
    EXPECT_EQ(addresses(-2, 4), (std::vector<uint16_t>{0x0300, 0x0302, 0x0305, 0x0306}));
    EXPECT_EQ(addresses(-1, 1), (std::vector<uint16_t>{0x0302}));
    EXPECT_EQ(addresses(0, 2), (std::vector<uint16_t>{0x0305, 0x0306}));
    EXPECT_EQ(addresses(2, 1), (std::vector<uint16_t>{0x0309}));
    // Below $0000 the addresses wrap.
    EXPECT_EQ(disassemble_lines(0x0001, -3, 1, memory.reader())[0].address, 0xFFFE);
}

} // namespace
} // namespace kelvaron::debug
