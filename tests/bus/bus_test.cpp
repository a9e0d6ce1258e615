/*
 * Checks reads and writes across the address space: RAM, ROM, the $C0xx switches, the slot pages
 * and the expansion window, and then a stub card in a slot. BusTest gives its tests a fresh
 * headless machine, and bytes placed straight in memory_image bypass the rules that read_byte and
 * write_byte apply. The order of accesses matters, since even a read can clear the key strobe or
 * move the expansion window.
 */
#include "bus/memory.h"
#include "bus/slots.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

class BusTest : public ::testing::Test {
  protected:
    test::HeadlessMachine hm;
    // Refers into hm, which must therefore be declared first.
    Machine& m = hm.m();
};

TEST_F(BusTest, RomAreaKeepsItsBytesAgainstStores) {
    // Placed directly, because a store through the bus would be dropped.
    m.bus.memory_image[0xE000] = 0x42;
    write_byte(m, 0xE000, 0x99);
    EXPECT_EQ(read_byte(m, 0xE000), 0x42);
}

TEST_F(BusTest, PlainRamPagesReadBackWhatWasStored) {
    // $BFFF is the last byte below the I/O area at $C000.
    for (uint16_t address : {0x0000, 0x03FF, 0x0C00, 0x6000, 0xBFFF}) {
        write_byte(m, address, 0x5A);
        EXPECT_EQ(read_byte(m, address), 0x5A) << address;
    }
}

TEST_F(BusTest, ExpansionWindowIsPlainMemoryUntilASlotIsTouched) {
    write_byte(m, 0xC900, 0x11);
    EXPECT_EQ(read_byte(m, 0xC900), 0x11);
    // A slot's 16 I/O locations start at $C080 + 16 * slot, so $C0F5 belongs to slot 7.
    read_byte(m, 0xC0F5);
    EXPECT_EQ(m.bus.current_expansion_slot, 7);
    write_byte(m, 0xC900, 0x22);
    EXPECT_EQ(read_byte(m, 0xC900), 0x11) << "the empty slot drops expansion writes";
}

TEST_F(BusTest, OnlyTheIoRangeOfASlotMovesTheExpansionWindow) {
    // Slot 6's ROM page, which must leave the window alone; $C0E8 below is in the same slot's I/O
    // range and moves it.
    read_byte(m, 0xC600);
    EXPECT_EQ(m.bus.current_expansion_slot, NO_SLOT);
    read_byte(m, 0xC0E8);
    EXPECT_EQ(m.bus.current_expansion_slot, 6);
    read_byte(m, 0xC080);
    EXPECT_EQ(m.bus.current_expansion_slot, 0);
    read_byte(m, 0xC7FF);
    read_byte(m, 0xCFFF);
    EXPECT_EQ(m.bus.current_expansion_slot, 0);
}

TEST_F(BusTest, EmptySlotPagesAndIoLocationsActAsMemory) {
    write_byte(m, 0xC300, 0x55);
    EXPECT_EQ(read_byte(m, 0xC300), 0x55);
    write_byte(m, 0xC090, 0xAA);
    EXPECT_EQ(read_byte(m, 0xC090), 0xAA);
    EXPECT_EQ(m.bus.current_expansion_slot, 1);
}

TEST_F(BusTest, KeyboardLatchHoldsTheStrobeUntilCleared) {
    // $C1 is $41 with the strobe in bit 7; clearing the strobe leaves $41.
    keyboard_latch(m) = 0xC1;
    for (uint16_t address = 0xC000; address <= 0xC00F; ++address)
        EXPECT_EQ(read_byte(m, address), 0xC1);
    write_byte(m, 0xC000, 0x00);
    EXPECT_EQ(read_byte(m, 0xC000), 0xC1) << "a write to the data switch changes nothing";
    EXPECT_EQ(read_byte(m, 0xC010), 0x20) << "the strobe switch reads the open bus";
    EXPECT_EQ(read_byte(m, 0xC000), 0x41);
    keyboard_latch(m) = 0xC2;
    // A write anywhere from $C010 to $C01F is meant to clear the strobe as a read does; this takes
    // the last address.
    write_byte(m, 0xC01F, 0x00);
    EXPECT_EQ(read_byte(m, 0xC000), 0x42);
    EXPECT_EQ(read_byte(m, 0xC01F), 0x3E);
}

TEST_F(BusTest, SwitchesWithoutAValueReadTheOpenBus) {
    // The expected value is twice the low byte of the address: $C058 gives 2 * $58 = $B0.
    const std::pair<uint16_t, uint8_t> cases[] = {
        {0xC020, 0x40}, {0xC02F, 0x5E}, {0xC040, 0x80}, {0xC058, 0xB0}, {0xC05F, 0xBE},
        {0xC060, 0xC0}, {0xC068, 0xD0}, {0xC063, 0xC6}, {0xC066, 0xCC}, {0xC06F, 0xDE},
        {0xC06B, 0xD6}, {0xC070, 0xE0}, {0xC07F, 0xFE},
    };
    for (const auto& [address, value] : cases)
        EXPECT_EQ(read_byte(m, address), value) << address;
}

TEST(SlotTable, RomPagesFollowTheSlotNumber) {
    EXPECT_EQ(slot_rom_page(6), 0xC600);
    EXPECT_EQ(slot_rom_page(1), 0xC100);
}

} // namespace
} // namespace kelvaron

namespace kelvaron::test {
namespace {

// A card of the test's own: its operations find their state through the slot.
struct CounterCard {
    int reads = 0;
    uint8_t last_written = 0;
};

uint8_t counter_read(Machine& m, int slot, uint16_t) {
    // Counts before it returns, so the first read gives 1.
    return static_cast<uint8_t>(++slot_state<CounterCard>(m.bus, slot).reads);
}

void counter_write(Machine& m, int slot, uint16_t, uint8_t value) {
    slot_state<CounterCard>(m.bus, slot).last_written = value;
}

// Filled by position, so the entries must keep the order of CardType's members.
const CardType counter_card{
    "Counter",       [](Machine&, int) -> uint8_t { return NO_CARD_ERROR; },
    card_no_op,      counter_read,
    counter_write,   card_read_memory,
    card_drop_write, card_read_memory,
    card_drop_write,
};

TEST(Slots, AStubCardInASlotGetsItsAccessesAndKeepsItsOwnState) {
    HeadlessMachine h;
    Machine& m = h.m();
    ASSERT_TRUE(reserve_memory_image(m));
    CounterCard card;
    m.bus.slots[3] = {&counter_card, &card};
    // $C0B0 and $C0BF are the first and last I/O locations of slot 3.
    EXPECT_EQ(read_byte(m, 0xC0B0), 1);
    EXPECT_EQ(read_byte(m, 0xC0BF), 2);
    write_byte(m, 0xC0B5, 0x5A);
    EXPECT_EQ(card.last_written, 0x5A);
    EXPECT_EQ(m.bus.current_expansion_slot, 3);
    EXPECT_EQ(read_byte(m, 0xC0C0), 0) << "slot 4 is still empty";
}

} // namespace
} // namespace kelvaron::test
