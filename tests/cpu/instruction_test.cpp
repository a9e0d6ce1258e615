// The instruction set: the edge cases where an emulator of this processor usually goes wrong
// (decimal arithmetic, overflow, stack wrap, pointer wrap, the 65C02 additions, the lengths of
// the undefined opcodes, PC wrap) and the access paths of read-modify-write instructions.
#include "bus/memory.h"
#include "cpu/opcode_cycles.h"
#include "cpu_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvaron::test {
namespace {

// --- ADC and SBC ---------------------------------------------------------------------------

struct ArithmeticCase {
    const char* name;
    bool decimal;
    // For SBC a set carry means no borrow is pending, so $50 - $01 with carry in gives $49, while
    // $00 - $00 without it gives $FF.
    bool carry_in;
    uint8_t opcode; // $69 ADC # or $E9 SBC #
    uint8_t a, operand;
    uint8_t result;
    // Only these four bits are compared; decimal mode is checked by itself, and no other status
    // bit is looked at.
    uint8_t flags; // expected N, V, Z, C in the internal layout
};

constexpr uint8_t ADC = 0x69;
constexpr uint8_t SBC = 0xE9;

// Decimal adds correct digit by digit: $58 + $46 + 1 is 105, which leaves $05 and a carry. V is
// set as well, because the sum passes through a value with bit 7 set although both operands have
// it clear. The invalid digit in $0F + $01 makes a low sum of 16, over 9, so 6 is added and $16
// results.
const ArithmeticCase arithmetic_cases[] = {
    {"DecimalAddCarriesOutOf99", true, true, ADC, 0x58, 0x46, 0x05, ST_C | ST_V},
    {"DecimalAddWrapsToZero", true, false, ADC, 0x99, 0x01, 0x00, ST_C | ST_Z},
    {"DecimalSubtractBorrows", true, true, SBC, 0x00, 0x01, 0x99, ST_N},
    {"DecimalSubtractWithoutBorrow", true, true, SBC, 0x50, 0x01, 0x49, ST_C},
    {"DecimalAddOfInvalidDigits", true, false, ADC, 0x0F, 0x01, 0x16, 0},
    {"BinaryAddOverflows", false, false, ADC, 0x7F, 0x01, 0x80, ST_N | ST_V},
    {"BinarySubtractOverflows", false, true, SBC, 0x80, 0x01, 0x7F, ST_V | ST_C},
    {"BinaryAddCarries", false, true, ADC, 0xFF, 0x00, 0x00, ST_Z | ST_C},
    {"BinarySubtractBorrows", false, false, SBC, 0x00, 0x00, 0xFF, ST_N},
};

class Arithmetic : public CpuTest, public ::testing::WithParamInterface<ArithmeticCase> {};

TEST_P(Arithmetic, GivesResultAndFlags) {
    const ArithmeticCase& c = GetParam();
    // SED or CLD, SEC or CLC, LDA #a, then the opcode under test. Setting the mode and the carry
    // by instructions means the case relies on no leftover status.
    poke(0x0300, {static_cast<uint8_t>(c.decimal ? 0xF8 : 0xD8),
                  static_cast<uint8_t>(c.carry_in ? 0x38 : 0x18), 0xA9, c.a, c.opcode, c.operand});
    start_at(0x0300);
    // Six bytes, but four instructions.
    steps(4);
    EXPECT_EQ(m.cpu.a, c.result);
    EXPECT_EQ(m.cpu.internal_status & (ST_N | ST_V | ST_Z | ST_C), c.flags);
    // The arithmetic must leave D as SED or CLD put it.
    EXPECT_EQ((m.cpu.internal_status & ST_D) != 0, c.decimal);
}

INSTANTIATE_TEST_SUITE_P(Cpu, Arithmetic, ::testing::ValuesIn(arithmetic_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- programs ------------------------------------------------------------------------------

struct ProgramCase {
    const char* name;
    // Where the program is stored and also where the reset vector points.
    uint16_t origin;
    std::vector<uint8_t> program;
    // May be null when the state after reset (registers 0, S at $FF, status clear) is what the
    // case needs.
    std::function<void(Machine&)> setup; // after reset
    // 0 leaves the stepping to check, for cases that look at the state between two instructions.
    int steps;
    std::function<void(Machine&)> check;
};

const ProgramCase program_cases[] = {
    {"PhpAfterResetPushesOnlyBit5",
     0x0300,
     {0x08},
     nullptr,
     1,
     [](Machine& m) {
         // S is $FF after reset, so the first push lands at $01FF. The held status is 0, and bit 5
         // is added as the byte is pushed.
         EXPECT_EQ(m.bus.memory_image[0x01FF], 0x20);
         EXPECT_EQ(m.cpu.s, 0xFE);
     }},
    {"PhpAfterPlpOfFFPushesFF",
     0x0300,
     {0x28, 0x08},
     [](Machine& m) {
         // PLP raises S to $FF before it reads $01FF, and PHP then pushes to that same address.
         // The pulled B bit is held, so it comes out again.
         m.cpu.s = 0xFE;
         m.bus.memory_image[0x01FF] = 0xFF;
     },
     2,
     [](Machine& m) { EXPECT_EQ(m.bus.memory_image[0x01FF], 0xFF); }},
    {"BrkPushesPcPlus2AndBreakBits",
     0x0300,
     {0x00, 0xEA},
     [](Machine& m) {
         // The vector BRK jumps through, low byte first: $4000.
         m.bus.memory_image[0xFFFE] = 0x00;
         m.bus.memory_image[0xFFFF] = 0x40;
         // D is set beforehand to show that BRK pushes it and also keeps it in the held status.
         m.cpu.internal_status = ST_D;
     },
     1,
     [](Machine& m) {
         EXPECT_EQ(m.cpu.pc, 0x4000);
         // The return address is $0300 + 2 = $0302, pushed high byte first. It skips the byte
         // after the opcode.
         EXPECT_EQ(m.bus.memory_image[0x01FF], 0x03);
         EXPECT_EQ(m.bus.memory_image[0x01FE], 0x02);
         EXPECT_EQ(m.bus.memory_image[0x01FD], 0x38) << "B, bit 5 and D";
         EXPECT_EQ(m.cpu.internal_status, ST_D | ST_I) << "held B stays clear";
     }},
    {"RtiRestoresStatusAndPcAsPulled",
     0x0300,
     {0x40},
     [](Machine& m) {
         // Three bytes are pulled, from $01FD up to $01FF: status, low byte, high byte.
         m.cpu.s = 0xFC;
         m.bus.memory_image[0x01FD] = 0xC1; // N V C, B and bit 5 clear
         m.bus.memory_image[0x01FE] = 0x34;
         m.bus.memory_image[0x01FF] = 0x12;
     },
     1,
     [](Machine& m) {
         // RTI takes the address as it stands; RTS would add 1.
         EXPECT_EQ(m.cpu.pc, 0x1234);
         EXPECT_EQ(m.cpu.internal_status, ST_N | ST_V | ST_C);
         EXPECT_EQ(m.cpu.s, 0xFF);
     }},
    {"JsrWithS01FillsTheBottomOfPage1",
     0x0300,
     {0x20, 0x00, 0x04},
     [](Machine& m) { m.cpu.s = 0x01; },
     1,
     [](Machine& m) {
         // JSR pushes the address of its own last byte, $0302. The high byte goes to $0101 and the
         // low byte to $0100, after which S goes from $00 round to $FF.
         EXPECT_EQ(m.bus.memory_image[0x0101], 0x03);
         EXPECT_EQ(m.bus.memory_image[0x0100], 0x02);
         EXPECT_EQ(m.cpu.s, 0xFF);
     }},
    {"RtsWithSFFWrapsToTheBottomOfPage1",
     0x0300,
     {0x60},
     [](Machine& m) {
         // S is raised before each pull, so $FF becomes $00 and the low byte comes from $0100, not
         // from $0200. The pulled $1233 plus 1 is the target.
         m.cpu.s = 0xFF;
         m.bus.memory_image[0x0100] = 0x33;
         m.bus.memory_image[0x0101] = 0x12;
     },
     1,
     [](Machine& m) {
         EXPECT_EQ(m.cpu.pc, 0x1234);
         EXPECT_EQ(m.cpu.s, 0x01);
     }},
    {"JsrWithS00WrapsThroughPage1",
     0x0300,
     {0x20, 0x00, 0x04},
     [](Machine& m) {
         m.cpu.s = 0x00;
         // An RTS at the target lets the check return through the wrapped stack.
         m.bus.memory_image[0x0400] = 0x60; // RTS
     },
     1,
     [](Machine& m) {
         // The wrap falls between the two pushes: the high byte goes to $0100, S becomes $FF, and
         // the low byte goes to $01FF.
         EXPECT_EQ(m.bus.memory_image[0x0100], 0x03);
         EXPECT_EQ(m.bus.memory_image[0x01FF], 0x02);
         EXPECT_EQ(m.cpu.s, 0xFE);
         EXPECT_EQ(m.cpu.pc, 0x0400);
         // The pull has to wrap at the same place: low byte from $01FF, high byte from $0100,
         // giving $0302 + 1.
         step(m);
         EXPECT_EQ(m.cpu.pc, 0x0303);
         EXPECT_EQ(m.cpu.s, 0x00);
     }},
    {"JmpIndirectTakesHighByteFromNextAddress",
     0x0300,
     {0x6C, 0xFF, 0x10},
     [](Machine& m) {
         m.bus.memory_image[0x10FF] = 0x34;
         m.bus.memory_image[0x1100] = 0x12;
         // A decoy: a processor that kept the pointer's high byte within page $10 would read it
         // here and jump to $9934.
         m.bus.memory_image[0x1000] = 0x99;
     },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.pc, 0x1234); }},
    {"JmpIndexedIndirect",
     0x0300,
     {0x7C, 0x00, 0x10},
     [](Machine& m) {
         // X is added to the pointer's address, not to the target: $1000 + 4 holds $5678.
         m.cpu.x = 4;
         m.bus.memory_image[0x1004] = 0x78;
         m.bus.memory_image[0x1005] = 0x56;
     },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.pc, 0x5678); }},
    {"IndirectIndexedPointerWrapsInPage0",
     0x0300,
     {0xB1, 0xFF},
     [](Machine& m) {
         // The pointer's low byte is at $FF and its high byte at $00, which gives $2000; Y then
         // makes it $2001. Leaving page 0 would give $3001 instead.
         m.cpu.y = 0x01;
         m.bus.memory_image[0x00FF] = 0x00;
         m.bus.memory_image[0x0000] = 0x20;
         m.bus.memory_image[0x0100] = 0x30; // where a pointer that left page 0 would look
         m.bus.memory_image[0x2001] = 0x5A;
     },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.a, 0x5A); }},
    {"ZeroPageIndexedWrapsButAbsoluteIndexedDoesNot",
     0x0300,
     {0xB5, 0xFF, 0xBD, 0xFF, 0x00},
     [](Machine& m) {
         // $FF + 1 stays in page 0 for LDA zp,X and reads $00, but LDA $00FF,X carries on to
         // $0100.
         m.cpu.x = 0x01;
         m.bus.memory_image[0x0000] = 0x11;
         m.bus.memory_image[0x0100] = 0x22;
     },
     0,
     [](Machine& m) {
         // Both instructions load A, so the first result has to be checked before the second
         // overwrites it.
         step(m);
         EXPECT_EQ(m.cpu.a, 0x11);
         step(m);
         EXPECT_EQ(m.cpu.a, 0x22);
     }},
    {"TsbSetsBitsAndZeroFromOldValue",
     0x0300,
     {0x04, 0x10},
     [](Machine& m) {
         // Z comes from A AND the old byte: $0F & $F0 is 0, so Z is set although the stored $FF is
         // not zero.
         m.cpu.a = 0x0F;
         m.bus.memory_image[0x0010] = 0xF0;
     },
     1,
     [](Machine& m) {
         EXPECT_EQ(m.bus.memory_image[0x0010], 0xFF);
         EXPECT_TRUE(m.cpu.internal_status & ST_Z);
     }},
    {"TrbClearsBitsAndZeroFromOldValue",
     0x0300,
     {0x1C, 0x00, 0x20},
     [](Machine& m) {
         // $0F & $FF is not 0, so Z must go. The stored byte is $FF with the bits of A removed,
         // $F0.
         m.cpu.a = 0x0F;
         m.bus.memory_image[0x2000] = 0xFF;
         // Z starts set so that its clearing shows, and N starts set to show that TRB leaves it
         // alone.
         m.cpu.internal_status = ST_Z | ST_N;
     },
     1,
     [](Machine& m) {
         EXPECT_EQ(m.bus.memory_image[0x2000], 0xF0);
         EXPECT_EQ(m.cpu.internal_status, ST_N) << "Z cleared, N kept";
     }},
    {"BitImmediateSetsOnlyZ",
     0x0300,
     {0x89, 0xC0},
     [](Machine& m) { m.cpu.internal_status = ST_N | ST_V; },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.internal_status, ST_N | ST_V | ST_Z); }},
    {"BitMemoryTakesNAndVFromOperand",
     0x0300,
     {0x24, 0x10},
     [](Machine& m) {
         // $01 & $C1 is not 0, so Z stays clear. N and V are bits 7 and 6 of the operand itself;
         // the AND result has neither.
         m.cpu.a = 0x01;
         m.bus.memory_image[0x0010] = 0xC1;
     },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.internal_status, ST_N | ST_V); }},
    {"CompareEqualSetsZAndC",
     0x0300,
     {0xC9, 0x40},
     [](Machine& m) { m.cpu.a = 0x40; },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.internal_status, ST_Z | ST_C); }},
    {"CompareLessClearsC",
     0x0300,
     {0xE0, 0x41},
     [](Machine& m) {
         m.cpu.x = 0x40;
         // C starts set so that the borrow of $40 - $41 is seen to clear it. The difference $FF
         // sets N.
         m.cpu.internal_status = ST_C;
     },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.internal_status, ST_N); }},
    {"PlxAndPlySetNAndZ",
     0x0300,
     {0xFA, 0x7A},
     [](Machine& m) {
         // PLX then pulls $01FE and PLY pulls $01FF.
         m.cpu.s = 0xFD;
         m.bus.memory_image[0x01FE] = 0x80;
         m.bus.memory_image[0x01FF] = 0x00;
     },
     1,
     [](Machine& m) {
         EXPECT_EQ(m.cpu.x, 0x80);
         EXPECT_EQ(m.cpu.internal_status, ST_N);
         step(m);
         EXPECT_EQ(m.cpu.y, 0x00);
         // PLY also has to clear the N that PLX left.
         EXPECT_EQ(m.cpu.internal_status, ST_Z);
     }},
    {"Bbs0BranchesFromEndOfInstruction",
     0x0300,
     {0x8F, 0x12, 0x10},
     [](Machine& m) { m.bus.memory_image[0x0012] = 0x01; },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.pc, 0x0313); }},
    {"Bbr0FallsThroughWhenBitIsSet",
     0x0300,
     {0x0F, 0x12, 0x10},
     [](Machine& m) { m.bus.memory_image[0x0012] = 0x01; },
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.pc, 0x0303); }},
    {"Rmb7AndSmb0ChangeOneBit",
     0x0300,
     {0x77, 0x12, 0x87, 0x12},
     [](Machine& m) { m.bus.memory_image[0x0012] = 0x80; },
     2,
     [](Machine& m) { EXPECT_EQ(m.bus.memory_image[0x0012], 0x01); }},
    {"TakenBranchWrapsPastFFFF",
     0xFFF0,
     {0xD0, 0x20},
     nullptr,
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.pc, 0x0012); }},
    {"OperandFetchWrapsPastFFFF",
     0xFFFF,
     {0xA9},
     [](Machine& m) { m.bus.memory_image[0x0000] = 0x77; },
     1,
     [](Machine& m) {
         // The opcode is the last byte of memory, so its operand comes from $0000 and the next
         // instruction starts at $0001.
         EXPECT_EQ(m.cpu.a, 0x77);
         EXPECT_EQ(m.cpu.pc, 0x0001);
     }},
    {"BraAlwaysBranchesBackward",
     0x0300,
     {0x80, 0xFE},
     nullptr,
     1,
     [](Machine& m) { EXPECT_EQ(m.cpu.pc, 0x0300); }},
    {"StzStoresZeroWithoutTouchingFlags",
     0x0300,
     {0x9C, 0x00, 0x20},
     [](Machine& m) {
         // A nonzero byte makes the stored zero visible, and N set without Z would show any flag
         // update.
         m.bus.memory_image[0x2000] = 0x55;
         m.cpu.internal_status = ST_N;
     },
     1,
     [](Machine& m) {
         EXPECT_EQ(m.bus.memory_image[0x2000], 0x00);
         EXPECT_EQ(m.cpu.internal_status, ST_N);
     }},
    {"RolOfMemorySetsFlagsFromRotatedValue",
     0x0300,
     {0x2E, 0x00, 0x04},
     [](Machine& m) { m.bus.memory_image[0x0400] = 0x80; },
     1,
     [](Machine& m) {
         // Bit 7 moves into C and the clear carry enters at bit 0, so $80 becomes $00. Z and N
         // follow that new value, not the old one.
         EXPECT_EQ(m.bus.memory_image[0x0400], 0x00);
         EXPECT_EQ(m.cpu.internal_status, ST_Z | ST_C);
     }},
};

class Program : public CpuTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(Program, LeavesExpectedState) {
    const ProgramCase& c = GetParam();
    // The address is cut to 16 bits, so a program near the top of memory would continue at $0000.
    // The reset vector is written afterwards, so a program must not cover $FFFC and $FFFD.
    for (std::size_t i = 0; i < c.program.size(); ++i)
        mem[static_cast<uint16_t>(c.origin + i)] = c.program[i];
    start_at(c.origin);
    // Setup has to follow the reset, which would clear the registers and status it sets.
    if (c.setup) c.setup(m);
    steps(c.steps);
    c.check(m);
}

INSTANTIATE_TEST_SUITE_P(Cpu, Program, ::testing::ValuesIn(program_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- lengths of the undefined opcodes --------------------------------------------------------

struct LengthCase {
    uint8_t opcode;
    // The expected PC after one step from $0300, so $0304 stands for a length of four bytes.
    uint16_t next;
};

class OpcodeLength : public CpuTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(OpcodeLength, SkipsItsOperandBytesOnly) {
    // The filler is $A9 so that an opcode which loaded an operand byte into A would leave a
    // nonzero value there.
    poke(0x0300, {GetParam().opcode, 0xA9, 0xA9, 0xA9, 0xA9});
    start_at(0x0300);
    step(m);
    EXPECT_EQ(m.cpu.pc, GetParam().next);
    // A and the status are still as reset left them: an undefined opcode moves PC and does nothing
    // else that is checked here.
    EXPECT_EQ(m.cpu.a, 0);
    EXPECT_EQ(m.cpu.internal_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Cpu, OpcodeLength,
                         ::testing::Values(LengthCase{0x5C, 0x0304}, LengthCase{0xDC, 0x0303},
                                           LengthCase{0x63, 0x0302}, LengthCase{0x44, 0x0301},
                                           LengthCase{0x54, 0x0301}, LengthCase{0xFC, 0x0301},
                                           LengthCase{0x02, 0x0301}, LengthCase{0xCB, 0x0301},
                                           LengthCase{0xDB, 0x0301}, LengthCase{0xEA, 0x0301}),
                         [](const auto& info) {
                             // The number is decimal, so opcode $5C is named Opcode92.
                             return "Opcode" + std::to_string(info.param.opcode);
                         });

// Pins the table's own charges. Bringing an entry to the chip's figure, such as 3 cycles for BRA
// within a page, fails here.
TEST(OpcodeCycles, ChargesTheListedValuesWhereARealChipDiffers) {
    EXPECT_EQ(opcode_cycles[0x80], 7) << "BRA";
    EXPECT_EQ(opcode_cycles[0xB2], 2) << "LDA (zp)";
    EXPECT_EQ(opcode_cycles[0xDA], 2) << "PHX";
    EXPECT_EQ(opcode_cycles[0x0F], 2) << "BBR0";
    EXPECT_EQ(opcode_cycles[0x9E], 7) << "STZ abs,X";
    EXPECT_EQ(opcode_cycles[0x5C], 4);
}

// --- access paths --------------------------------------------------------------------------

struct AccessCount {
    // Static because a handler is given just the machine and the address, with no object to count
    // in. The counts therefore outlive a test, and SetUp must zero them.
    static inline int reads = 0;
    static inline int writes = 0;
    static inline uint8_t last_written = 0;
    static uint8_t read(Machine&, uint16_t) {
        ++reads;
        // One below $80, so that an increment changes the sign and can be told from the value
        // read.
        return 0x7F;
    }
    static void write(Machine&, uint16_t, uint8_t value) {
        ++writes;
        last_written = value;
    }
};

class AccessPath : public CpuTest {
  protected:
    void SetUp() override {
        AccessCount::reads = AccessCount::writes = 0;
        // The index is the low byte of the address: $30 serves $C030.
        m.bus.c0_read_handlers[0x30] = AccessCount::read;
        m.bus.c0_write_handlers[0x30] = AccessCount::write;
    }
};

// Accesses in the $C0 page can have side effects, so the number of reads and writes matters as
// much as the value.
TEST_F(AccessPath, ReadModifyWriteMakesOneReadAndOneWrite) {
    poke(0x0300, {0xEE, 0x30, 0xC0});
    start_at(0x0300);
    step(m);
    EXPECT_EQ(AccessCount::reads, 1);
    EXPECT_EQ(AccessCount::writes, 1);
    EXPECT_EQ(AccessCount::last_written, 0x80);
    // N comes from $7F + 1 = $80 as computed. Reading the location again would return $7F and
    // leave N clear.
    EXPECT_EQ(m.cpu.internal_status, ST_N) << "flags come from the value read";
}

TEST_F(AccessPath, StoreMakesOneWriteAndNoRead) {
    poke(0x0300, {0x8D, 0x30, 0xC0});
    start_at(0x0300);
    step(m);
    // A store that first read its target would trigger whatever a read of that address does.
    EXPECT_EQ(AccessCount::reads, 0);
    EXPECT_EQ(AccessCount::writes, 1);
}

TEST_F(AccessPath, ZeroPageAndStackNeverReachThePageTables) {
    // The counters cover all 256 pages, the program's own page among them, so opcode fetches
    // through the tables would be counted too.
    for (int page = 0; page < 256; ++page) {
        m.bus.page_read_handlers.set(page, AccessCount::read);
        m.bus.page_write_handlers.set(page, AccessCount::write);
    }
    // INC $30; PHA; PLA; LDA ($30),Y reads its pointer straight and its data through the table.
    poke(0x0300, {0xE6, 0x30, 0x48, 0x68, 0xB1, 0x30});
    start_at(0x0300);
    steps(3);
    // Also covers the reset's read of its vector, as the counters have been in place since before
    // start_at.
    EXPECT_EQ(AccessCount::reads + AccessCount::writes, 0);
    step(m);
    EXPECT_EQ(AccessCount::reads, 1);
    // $7F is the handler's value, so the data came through the table whatever address the pointer
    // gave.
    EXPECT_EQ(m.cpu.a, 0x7F);
}

TEST_F(AccessPath, BusHandlerSeesTheCurrentCycleCount) {
    // Static so that the lambda can store to it without a capture.
    static uint64_t seen = 0;
    m.bus.c0_read_handlers[0x30] = [](Machine& machine, uint16_t) -> uint8_t {
        seen = machine.cpu.emulated_cycles;
        return 0;
    };
    poke(0x0300, {0xEA, 0xAD, 0x30, 0xC0});
    start_at(0x0300);
    // Set after the reset, so that the count is known when the slice starts.
    m.cpu.emulated_cycles = 1000;
    // NOP brings the count to 1002, still short of the deadline, so LDA runs too. Its 4 cycles
    // make 1006, which the handler must already see.
    run_slice(m, 1006);
    EXPECT_EQ(seen, 1006u) << "NOP and LDA abs charged before the access";
}

} // namespace
} // namespace kelvaron::test
