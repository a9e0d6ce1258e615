// The dispatch loop: reset, cycle and instruction counting, slice deadlines, the disk's
// slow-mode nibble counting and the pending events.
#include "cpu/core.h"
#include "cpu/instructions.h"
#include "cpu_fixture.h"
#include "machine/events.h"
#include "platform/platform.h"

namespace kelvaron::test {
namespace {

using LoopTest = CpuTest;

TEST_F(LoopTest, ResetClearsRegistersAndMarkerAndReadsTheVector) {
    // Junk in the registers and status, so that a field the reset forgot would show.
    m.cpu = {0x11, 0x22, 0x33, 0x44, 0x5555, ST_N | ST_D, 0, 0};
    m.cpu.event_marker = true;
    start_at(0xABCD);
    EXPECT_EQ(m.cpu.a, 0);
    EXPECT_EQ(m.cpu.x, 0);
    EXPECT_EQ(m.cpu.y, 0);
    // The stack pointer is the one register that does not become 0: the first push goes to $01FF.
    EXPECT_EQ(m.cpu.s, 0xFF);
    EXPECT_EQ(m.cpu.internal_status, 0);
    EXPECT_EQ(m.cpu.pc, 0xABCD);
    EXPECT_FALSE(m.cpu.event_marker);
}

TEST_F(LoopTest, SliceEndsAtTheFirstInstructionBoundaryPastTheDeadline) {
    poke(0x0300, {0x20, 0x00, 0x03}); // JSR $0300 for ever: 6 cycles each
    start_at(0x0300);
    // The count is 18 after three jumps, still below 20, so a fourth runs in full and the slice
    // ends at 24.
    run_slice(m, 20);
    EXPECT_EQ(m.cpu.emulated_cycles, 24u);
    EXPECT_EQ(m.cpu.instructions, 4u);
    run_slice(m, 24);
    EXPECT_EQ(m.cpu.instructions, 4u) << "a deadline already reached runs nothing";
}

TEST_F(LoopTest, FarDeadlineStillStops) {
    poke(0x0300, {0x4C, 0x00, 0x03}); // JMP $0300
    start_at(0x0300);
    // Close enough to the top of the counter that adding to the deadline could overflow.
    m.cpu.emulated_cycles = UINT64_MAX - 30;
    run_slice(m, UINT64_MAX - 1);
    EXPECT_GE(m.cpu.emulated_cycles, UINT64_MAX - 1);
    // The deadline is 29 cycles away. Nine jumps make 27, and the tenth ends at 30, exactly
    // UINT64_MAX, without wrapping.
    EXPECT_EQ(m.cpu.instructions, 10u);
}

// --- slow disk ----------------------------------------------------------------------------

class SlowDisk : public CpuTest {
  protected:
    // A reference into the machine the base class has already built, so the tests see the counters
    // change.
    DiskTiming& timing = main_disk(m).timing;
    void SetUp() override {
        for (int i = 0; i < 256; ++i)
            mem[0x0300 + i] = 0xEA; // NOP, 2 cycles
        start_at(0x0300);
        timing.disk_speed_slow = 1;
    }
};

// The accumulator is tested at the fetch, before the instruction's own cycles are added. The
// fifteenth fetch finds 28, counts a nibble time, restarts from 0 and then adds its 2.
TEST_F(SlowDisk, FifteenthFetchAfterFourteenTwoCycleInstructionsCountsANibbleTime) {
    steps(14);
    EXPECT_EQ(timing.disk_cycle_accumulator, 28);
    EXPECT_EQ(timing.disk_nibble_periods, 0);
    EXPECT_EQ(timing.disk_nibble_due, 0);
    step(m);
    EXPECT_EQ(timing.disk_nibble_periods, 1);
    EXPECT_EQ(timing.disk_nibble_due, 1);
    EXPECT_EQ(timing.disk_cycle_accumulator, 2);
}

TEST_F(SlowDisk, CyclesBeyondANibbleTimeAreDropped) {
    // One cycle short of a nibble time, so the fetch of BRK does not count one.
    timing.disk_cycle_accumulator = 27;
    mem[0x0300] = 0x00; // BRK, 7 cycles
    // BRK goes to $0301, where the next NOP waits.
    mem[0xFFFE] = 0x01;
    mem[0xFFFF] = 0x03;
    step(m);
    EXPECT_EQ(timing.disk_cycle_accumulator, 34);
    EXPECT_EQ(timing.disk_nibble_periods, 0);
    // This fetch finds 27 + 7 = 34 and counts one nibble time. The 6 cycles beyond 28 are not
    // carried over, so 2 remain after the NOP.
    step(m);
    EXPECT_EQ(timing.disk_nibble_periods, 1);
    EXPECT_EQ(timing.disk_cycle_accumulator, 2);
}

TEST_F(SlowDisk, FastModeLeavesTheCountersAlone) {
    timing.disk_speed_slow = 0;
    // Already past a nibble time, so a single check in fast mode would change the counters.
    timing.disk_cycle_accumulator = 30;
    steps(40);
    EXPECT_EQ(timing.disk_cycle_accumulator, 30);
    EXPECT_EQ(timing.disk_nibble_periods, 0);
    EXPECT_EQ(timing.disk_nibble_due, 0);
}

TEST_F(SlowDisk, CountingMatchesOverALongSlice) {
    // 141 NOPs: the counts at fetches 15, 29, ... 141 make ten nibble times.
    run_slice(m, 281);
    EXPECT_EQ(timing.disk_nibble_periods, 10);
    // 281 is odd and a NOP takes 2 cycles, so the slice ends one cycle past its deadline.
    EXPECT_EQ(m.cpu.emulated_cycles, 282u);
}

TEST_F(SlowDisk, CountingMatchesOverASliceOfManyBudgets) {
    // JMP $0300 for ever, 3 cycles: a nibble time at fetches 11, 21, ... 99 991.
    poke(0x0300, {0x4C, 0x00, 0x03});
    // 300,000 / 3 makes exactly 100,000 jumps, enough to show a count lost or doubled wherever a
    // long slice is divided internally.
    run_slice(m, 300'000);
    EXPECT_EQ(m.cpu.instructions, 100'000u);
    EXPECT_EQ(timing.disk_nibble_periods, 9'999);
    // The ten jumps from fetch 99,991 on add 30 cycles. That is past a nibble time, but it would
    // be counted at the next fetch, which this slice does not reach.
    EXPECT_EQ(timing.disk_cycle_accumulator, 30);
}

// --- events -------------------------------------------------------------------------------

class Events : public CpuTest {
  protected:
    // Both are needed: the marker makes the loop stop to look, and the bits tell it what to do.
    void raise(uint8_t bits) {
        m.events.pending_events = bits;
        m.cpu.event_marker = true;
    }
};

TEST_F(Events, QuitComesBeforeThePanelInOneDispatch) {
    poke(0x0300, {0xE8}); // INX
    start_at(0x0300);
    raise(EV_QUIT | EV_PANEL);
    EXPECT_EQ(step(m), std::optional<int>(0)) << "the machine quits";
    // The quit ends the dispatch at once, so the panel's bit is still pending.
    EXPECT_EQ(m.events.pending_events, EV_PANEL);
    EXPECT_EQ(m.cpu.x, 0) << "the fetched instruction never ran";
}

TEST_F(Events, BitTwoQuitsAndClearsOnlyTheQuitBit) {
    poke(0x0300, {0xE8});
    start_at(0x0300);
    // Bit 2 is not EV_QUIT, yet it quits as well. As the quit removes EV_QUIT alone, both bits
    // raised here stay pending.
    raise(0x04 | EV_PANEL);
    EXPECT_EQ(step(m), std::optional<int>(0)) << "bit 2 quits";
    EXPECT_EQ(m.events.pending_events, 0x04 | EV_PANEL);
    EXPECT_EQ(m.cpu.x, 0);
}

TEST_F(Events, ResetRunsTheFirstInstructionAtTheVectorUncharged) {
    poke(0x0300, {0xE8});       // INX, abandoned
    poke(0x0400, {0xA9, 0x42}); // LDA #$42 at the reset vector
    start_at(0x0300);
    // The vector is moved to $0400 after start_at, so the program starts at $0300 and the pending
    // reset leads elsewhere.
    mem[0xFFFC] = 0x00;
    mem[0xFFFD] = 0x04;
    m.cpu.y = 0x99;
    raise(EV_RESET);
    step(m);
    // One step takes in the reset and the first instruction at the new vector.
    EXPECT_EQ(m.cpu.a, 0x42);
    EXPECT_EQ(m.cpu.x, 0);
    EXPECT_EQ(m.cpu.y, 0);
    EXPECT_EQ(m.cpu.pc, 0x0402);
    EXPECT_EQ(m.cpu.emulated_cycles, 2u) << "only the abandoned INX was charged";
    // INX and LDA are both counted as instructions, although LDA's cycles are not charged.
    EXPECT_EQ(m.cpu.instructions, 2u);
    EXPECT_EQ(m.events.pending_events, 0);
    EXPECT_FALSE(m.cpu.event_marker);
}

TEST_F(Events, UnusedBitIsClearedAndTheFetchedInstructionRuns) {
    poke(0x0300, {0xE8});
    start_at(0x0300);
    raise(0x08);
    step(m);
    EXPECT_EQ(m.cpu.x, 1);
    EXPECT_EQ(m.events.pending_events, 0);
    EXPECT_FALSE(m.cpu.event_marker);
}

TEST_F(Events, MarkerWithNothingPendingRunsTheFetchedInstruction) {
    poke(0x0300, {0xE8});
    start_at(0x0300);
    // No bits, just the marker: it must be cleared without losing the instruction already fetched.
    raise(0);
    step(m);
    EXPECT_EQ(m.cpu.x, 1);
    EXPECT_FALSE(m.cpu.event_marker);
}

TEST_F(Events, PullingTheStatusClearsTheMarker) {
    start_at(0x0300);
    m.cpu.s = 0xFE;
    mem[0x01FF] = 0xFF;
    m.cpu.event_marker = true; // as if the tick came while PLP ran
    // Built after the marker is set, so the core starts with it. PLP is called directly because
    // the dispatch loop would deal with the marker before PLP ran.
    Core core(m.processor(), UINT64_MAX);
    instructions::pull_status(core);
    core.store();
    EXPECT_FALSE(m.cpu.event_marker);
    // The pulled $FF covers all flags, but the marker's place in the internal layout, $20, has to
    // stay clear.
    EXPECT_EQ(m.cpu.internal_status, 0xDF) << "every flag but the marker bit";
}

} // namespace
} // namespace kelvaron::test
