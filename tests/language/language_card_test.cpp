// The Language Card in slot 0: its switch table, the double access that enables writing, the
// two $D000 banks and two sets, the ROM coming back whole, what a reset and a power cycle leave
// alone, and error 0 when its memory is refused.
#include "bus/memory.h"
#include "bus/slots.h"
#include "cards/language/language_card.h"
#include "cpu/cpu.h"
#include "platform/platform.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace kelvaron {
namespace {

// Checks which memory answers at $D000 to $FFFF after accesses to the switches at $C080 to $C08F.
// The machine's ROM area is filled with a known pattern before the card starts, and tests write
// other values through the card, so the byte read back tells ROM from RAM and one bank or set from
// another. Two parameterised tests cover the switches one by one and in sequences; the rest fill
// the whole RAM, run code from it, reset the processor and refuse the card its memory.
constexpr uint16_t ROM_START = 0xD000;

// A system ROM whose bytes never equal the ones the tests write.
uint8_t rom_byte(uint16_t address) {
    // Mixing both address halves makes neighbouring bytes differ, and the low bit keeps the result
    // from being 0, which is what untouched card RAM reads as. $D000 gives 0xD1, $E000 gives 0xE1
    // and $FFFF gives 0x01.
    return static_cast<uint8_t>(((address >> 8) ^ address) | 0x01);
}

// The pattern goes straight into the memory image and has to be there before start(), because the
// card takes its ROM copy then. All later access goes through read_byte and write_byte, so that
// the switches and the card's handlers take part.
struct CardMachine : test::HeadlessMachine {
    CardMachine() {
        // The counter is 32 bits wide because a 16-bit one would wrap from $FFFF to 0 and never
        // end the loop.
        for (uint32_t a = ROM_START; a <= 0xFFFF; ++a)
            m().bus.memory_image[a] = rom_byte(static_cast<uint16_t>(a));
    }
    std::optional<int> start() { return test::card_start(m(), 0); }
    uint8_t read(uint16_t address) { return read_byte(m(), address); }
    void write(uint16_t address, uint8_t value) { write_byte(m(), address, value); }
    // Reads for the side effect alone; two times on an odd switch is the double access that turns
    // writing on.
    void touch(uint16_t address, int times = 1) {
        for (int i = 0; i < times; ++i)
            read(address);
    }
};

// The base constructor has filled in the ROM by the time this one starts the card.
struct StartedCard : CardMachine {
    StartedCard() { start(); }
};

TEST(LanguageCard, SitsInSlotZeroUnderItsName) {
    test::HeadlessMachine h;
    EXPECT_EQ(h.m().bus.slots[0].type, &language_card);
    EXPECT_STREQ(language_card.name, "Langauge Card");
}

// --- the switch table -------------------------------------------------------------------

// Each RAM area holds its own tag, written through the card: $D000 of bank 1 and bank 2 of
// sets A and B, and $E000 of each set.
constexpr uint8_t BANK_TAG[2][3] = {{0, 0x1A, 0x2A}, {0, 0x1B, 0x2B}};
// One tag per set, not per bank, because both banks of a set share the area from $E000 up.
constexpr uint8_t UPPER_TAG[2] = {0xEA, 0xEB};

// The sets serve as array indexes here, and column 0 of BANK_TAG is only there so that banks can
// be counted from 1.
void tag_every_area(StartedCard& card) {
    for (uint8_t set : {LC_SET_A, LC_SET_B})
        for (uint8_t bank : {1, 2}) {
            // Bit 2 picks set B and bit 3 picks bank 1, so set A with bank 2 gives $C083 and set B
            // with bank 1 gives $C08F.
            const uint16_t write_switch = static_cast<uint16_t>(
                0xC083 | (set == LC_SET_B ? 0x04 : 0) | (bank == 1 ? 0x08 : 0));
            card.touch(write_switch, 2);
            card.write(0xD000, BANK_TAG[set][bank]);
            card.write(0xE000, UPPER_TAG[set]);
        }
    // Ends with the ROM shown and writing off, so whatever a test sees next comes from the switch
    // it touches itself.
    card.touch(0xC082);
}

struct SwitchRow {
    uint16_t address;
    // What reading the switch returns: the low digit of its address, with bit 7 set when the RAM
    // is shown, as in 0x83 for $C083 and 0x01 for $C081.
    uint8_t answer;
    bool reads_ram;
    // True for the odd addresses, and only once they have been read twice.
    bool writes_after_two;
    uint8_t bank;
    uint8_t set;
};

class SwitchTable : public testing::TestWithParam<SwitchRow> {};

TEST_P(SwitchTable, TwoReadsGiveTheRowsReadsWritesBankAndSet) {
    const SwitchRow row = GetParam();
    StartedCard card;
    tag_every_area(card);

    // This is the first of the two reads, so the answer is checked without adding an access that
    // would upset the count.
    EXPECT_EQ(card.read(row.address), row.answer);
    card.touch(row.address);
    const uint8_t bank_tag = BANK_TAG[row.set][row.bank];
    EXPECT_EQ(card.read(0xD000), row.reads_ram ? bank_tag : rom_byte(0xD000));
    EXPECT_EQ(card.read(0xE000), row.reads_ram ? UPPER_TAG[row.set] : rom_byte(0xE000));

    // At a switch such as $C081 the ROM stays in view while the write goes to the RAM, so the
    // outcome can't be read back yet. Clearing the low two address bits, $C081 to $C080 or $C08F
    // to $C08C, brings the same RAM into view.
    card.write(0xD000, 0x77);
    // The even RAM switch of the same bank and set shows what the RAM now holds.
    card.touch(static_cast<uint16_t>(row.address & ~0x03));
    // A dropped write leaves the tag from tag_every_area in place.
    EXPECT_EQ(card.read(0xD000), row.writes_after_two ? 0x77 : bank_tag);
}

INSTANTIATE_TEST_SUITE_P(AllSixteen, SwitchTable,
                         testing::Values(SwitchRow{0xC080, 0x80, true, false, 2, LC_SET_A},
                                         SwitchRow{0xC081, 0x01, false, true, 2, LC_SET_A},
                                         SwitchRow{0xC082, 0x02, false, false, 2, LC_SET_A},
                                         SwitchRow{0xC083, 0x83, true, true, 2, LC_SET_A},
                                         SwitchRow{0xC084, 0x84, true, false, 2, LC_SET_B},
                                         SwitchRow{0xC085, 0x05, false, true, 2, LC_SET_B},
                                         SwitchRow{0xC086, 0x06, false, false, 2, LC_SET_B},
                                         SwitchRow{0xC087, 0x87, true, true, 2, LC_SET_B},
                                         SwitchRow{0xC088, 0x88, true, false, 1, LC_SET_A},
                                         SwitchRow{0xC089, 0x09, false, true, 1, LC_SET_A},
                                         SwitchRow{0xC08A, 0x0A, false, false, 1, LC_SET_A},
                                         SwitchRow{0xC08B, 0x8B, true, true, 1, LC_SET_A},
                                         SwitchRow{0xC08C, 0x8C, true, false, 1, LC_SET_B},
                                         SwitchRow{0xC08D, 0x0D, false, true, 1, LC_SET_B},
                                         SwitchRow{0xC08E, 0x0E, false, false, 1, LC_SET_B},
                                         SwitchRow{0xC08F, 0x8F, true, true, 1, LC_SET_B}),
                         [](const auto& info) {
                             char name[8];
                             // Test names may hold only letters, digits and underscores and must
                             // differ from each other. $C080 becomes CC080, five characters and
                             // the terminator, which fits the eight bytes.
                             std::snprintf(name, sizeof name, "C%04X", info.param.address);
                             return std::string(name);
                         });

// --- sequences of accesses ----------------------------------------------------------------

enum class Op { read_switch, write_switch, store, expect };

// For `expect`, ROM stands for the ROM byte at the address.
constexpr int ROM = -1;

struct Access {
    Op op;
    uint16_t address;
    // An int, so that ROM, -1, can't be mistaken for a byte value.
    int value = 0;
};

struct Sequence {
    const char* name;
    std::vector<Access> accesses;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Sequence. Failures then show the name in place of a dump of the object.
void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

class Sequences : public testing::TestWithParam<Sequence> {};

TEST_P(Sequences, ReadsSeeWhatTheSwitchesChose) {
    StartedCard card;
    int step = 0;
    for (const Access& a : GetParam().accesses) {
        // Counted from 1, so a failure message points at the entry in the sequence's list.
        ++step;
        switch (a.op) {
        case Op::read_switch: card.read(a.address); break;
        case Op::write_switch: card.write(a.address, 0); break;
        case Op::store: card.write(a.address, static_cast<uint8_t>(a.value)); break;
        case Op::expect:
            EXPECT_EQ(card.read(a.address), a.value == ROM ? rom_byte(a.address) : a.value)
                << "step " << step;
        }
    }
}

// This and the next three builders keep the table below readable. The two for switches leave value
// at 0, and the runner does not look at it for them.
Access r(uint16_t address) {
    return {Op::read_switch, address};
}
Access w(uint16_t address) {
    return {Op::write_switch, address};
}
Access store(uint16_t address, int value) {
    return {Op::store, address, value};
}
Access expect(uint16_t address, int value) {
    return {Op::expect, address, value};
}

// Card RAM starts as zeros, so an expected 0 means that a write was dropped. An even switch also
// forgets an earlier odd read: after $C080, one read of $C083 is the first again, the 0x12 is lost
// and 0x56 remains. Odd reads of different switches do add up, and the last one picks the bank:
// $C081 then $C089 writes to bank 1. Each sequence's name becomes the test's name, so it must be a
// unique identifier.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Sequences,
    testing::Values(
        Sequence{"start_up_shows_rom_and_drops_writes",
                 {store(0xD000, 0x12), store(0xFFFF, 0x12), expect(0xD000, ROM),
                  expect(0xFFFF, ROM), r(0xC080), expect(0xD000, 0), expect(0xFFFF, 0)}},
        Sequence{"double_read_writes_and_rom_comes_back",
                 {r(0xC083), r(0xC083), store(0xD000, 0x12), expect(0xD000, 0x12), r(0xC082),
                  expect(0xD000, ROM), r(0xC080), expect(0xD000, 0x12)}},
        Sequence{"one_odd_read_after_an_even_one_does_not_write",
                 {r(0xC083), store(0xD000, 0x12), expect(0xD000, 0), r(0xC083), r(0xC083),
                  store(0xD000, 0x56), r(0xC080), r(0xC083), store(0xD000, 0x12),
                  expect(0xD000, 0x56)}},
        Sequence{"an_even_switch_turns_writing_off_on_the_shown_bank",
                 {r(0xC083), r(0xC083), store(0xD000, 0x12), r(0xC080), store(0xD000, 0x99),
                  store(0xE000, 0x99), expect(0xD000, 0x12), expect(0xE000, 0)}},
        Sequence{"odd_reads_of_different_switches_write_bank_1",
                 {r(0xC081), r(0xC089), store(0xD000, 0x12), expect(0xD000, ROM), r(0xC080),
                  expect(0xD000, 0), r(0xC088), expect(0xD000, 0x12)}},
        Sequence{"banks_1_and_2_of_d000",
                 {r(0xC083), r(0xC083), store(0xD000, 0x56), r(0xC08B), r(0xC08B),
                  store(0xD000, 0x34), expect(0xD000, 0x34), r(0xC083), expect(0xD000, 0x56),
                  r(0xC088), expect(0xD000, 0x34), expect(0xE000, 0)}},
        Sequence{"the_e000_area_is_shared_by_both_banks_of_a_set",
                 {r(0xC08B), r(0xC08B), store(0xE000, 0x12), r(0xC083), expect(0xE000, 0x12),
                  r(0xC083), store(0xFFFF, 0x34), r(0xC088), expect(0xFFFF, 0x34)}},
        Sequence{"sets_a_and_b",
                 {r(0xC087), r(0xC087), store(0xE000, 0x34), store(0xD000, 0x35), r(0xC083),
                  r(0xC083), store(0xE000, 0x12), store(0xD000, 0x13), r(0xC084),
                  expect(0xE000, 0x34), expect(0xD000, 0x35), r(0xC080), expect(0xE000, 0x12),
                  expect(0xD000, 0x13)}},
        Sequence{"rom_reads_while_writes_reach_the_ram",
                 {r(0xC081), r(0xC081), store(0xF800, 0x12), expect(0xF800, ROM), r(0xC080),
                  expect(0xF800, 0x12)}},
        Sequence{"writes_to_the_switches_count_as_accesses",
                 {w(0xC08B), w(0xC08B), store(0xD000, 0x12), expect(0xD000, 0x12), w(0xC08A),
                  expect(0xD000, ROM)}},
        Sequence{"a_ram_switch_touched_again_keeps_the_image",
                 {r(0xC08B), r(0xC08B), store(0xD000, 0x12), r(0xC08B), expect(0xD000, 0x12),
                  store(0xD001, 0x13), r(0xC088), expect(0xD000, 0x12), expect(0xD001, 0x13)}}),
    [](const auto& info) { return info.param.name; });

TEST(LanguageCardRom, EveryRamByteWrittenStillLeavesTheWholeRomReadable) {
    StartedCard card;
    // Every odd switch, so writes go in both while the RAM and while the ROM is shown, the ROM
    // last.
    for (uint16_t write_switch = 0xC08F; write_switch >= 0xC081; write_switch -= 2) {
        // The order runs from $C08F down to $C081, switching between RAM shown and ROM shown at
        // every step. The zeros written can't equal any ROM byte, so a single one that leaked into
        // the ROM copy would be found below.
        card.touch(write_switch, 2);
        for (uint32_t a = ROM_START; a <= 0xFFFF; ++a)
            card.write(static_cast<uint16_t>(a), 0x00);
    }
    // Shows the ROM with writing off before the comparison.
    card.touch(0xC082);
    for (uint32_t a = ROM_START; a <= 0xFFFF; ++a)
        ASSERT_EQ(card.read(static_cast<uint16_t>(a)), rom_byte(static_cast<uint16_t>(a)))
            << std::hex << a;
}

// Through the processor: its data writes to $D000-$FFFF reach the card's handlers, and its
// fetches see the RAM the card shows.
TEST(LanguageCardRom, TheProcessorRunsCodeItCopiedIntoTheCard) {
    StartedCard card;
    uint8_t* image = card.m().bus.memory_image;
    const uint8_t program[] = {
        0xAD, 0x83, 0xC0, // LDA $C083
        0xAD, 0x83, 0xC0, // LDA $C083
        0xA9, 0x60,       // LDA #$60 (RTS)
        0x8D, 0x00, 0xD0, // STA $D000
        0xA9, 0x42,       // LDA #$42
        0x20, 0x00, 0xD0, // JSR $D000
        0x8D, 0x00, 0x03, // STA $0300
    };
    // The 19 bytes are placed to end just below $0800, in ordinary RAM, so the program can change
    // what lies at $D000 without pulling away its own code.
    std::memcpy(image + 0x0800 - sizeof program, program, sizeof program);
    card.m().cpu.pc = 0x0800 - sizeof program;
    // JSR needs a usable stack for its return address.
    card.m().cpu.s = 0xFF;
    // Eight steps: the seven instructions listed and the RTS that runs inside the card.
    for (int i = 0; i < 8; ++i)
        step(card.m());
    EXPECT_EQ(image[0x0300], 0x42);
    // The image itself holds the RAM byte while the card shows its RAM, which is how instruction
    // fetches get to see it.
    EXPECT_EQ(image[0xD000], 0x60);
}

// --- what survives ------------------------------------------------------------------------

// The control panel's power cycle: the RAM below $C000 cleared, then a processor reset.
void power_cycle(Machine& m) {
    // Stops short of the switches and the card's area, so the card's state can change only if the
    // reset touches it.
    std::memset(m.bus.memory_image, 0, 0xC000);
    reset(m);
}

TEST(LanguageCardLifecycle, PowerCycleKeepsMappingWritingAndRam) {
    StartedCard card;
    // Bank 1 of set A, with the RAM shown and writing on.
    card.touch(0xC08B, 2);
    card.write(0xD000, 0x34);
    // The reset vector is stored low byte first, so 0x00 and 0x03 make $0300.
    card.write(0xFFFC, 0x00);
    card.write(0xFFFD, 0x03);

    power_cycle(card.m());
    EXPECT_EQ(card.m().cpu.pc, 0x0300) << "the reset vector comes from the card's RAM";
    EXPECT_EQ(card.read(0xD000), 0x34);
    // No switch is touched between the reset and this write, so it lands only if writing was left
    // on.
    card.write(0xD001, 0x35);
    EXPECT_EQ(card.read(0xD001), 0x35) << "writing stays on";

    card.touch(0xC082);
    power_cycle(card.m());
    // With the ROM shown both vector bytes are 0x03, giving $0303, which can't be confused with
    // the $0300 still held in the card's RAM.
    EXPECT_EQ(card.m().cpu.pc, rom_byte(0xFFFC) | rom_byte(0xFFFD) << 8);
    // Shows bank 1 again without turning writing on, to prove that the contents outlived both
    // power cycles.
    card.touch(0xC088);
    EXPECT_EQ(card.read(0xD000), 0x34);
    EXPECT_EQ(card.read(0xD001), 0x35);
}

class RefusedMemory : public testing::TestWithParam<int> {};

// Reservation 0 is the memory image; the card asks for its ROM copy, then its RAM.
TEST_P(RefusedMemory, IsErrorZero) {
    // Not a StartedCard, since the refusal has to be set up before the card asks for memory.
    CardMachine card;
    card.host.fail_reservations_from(GetParam());
    EXPECT_EQ(card.start(), std::optional<int>(1)) << "the start-up went on";
    EXPECT_EQ(card.host.captured_stderr(), "Not enough memory for emulator\r\n");
    card.write(0xD000, 0x12);
    EXPECT_EQ(card.read(0xD000), rom_byte(0xD000)) << "no handler meets a card without RAM";
}

// With 1 the ROM copy is refused; with 2 the copy succeeds and the RAM is refused, so the card
// fails halfway through its start.
INSTANTIATE_TEST_SUITE_P(RomCopyAndRam, RefusedMemory, testing::Values(1, 2));

} // namespace
} // namespace kelvaron
