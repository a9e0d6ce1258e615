// The tick accounting: the 256-in-1800 rule and the spinner it drives.
#include "pc/timer.h"
#include "host_fixture.h"

namespace kelvaron::host_test {
namespace {

using TimerTick = HostTest;

// The numbers fit a count that drops by 256 a tick and gains 1800 when it would go below zero.
// Seven ticks from 1800 leave 8, and the eighth gives 8 - 256 + 1800 = 1552. Six more leave 16,
// and the fifteenth gives 1560.
TEST_F(TimerTick, TicksEightAndFifteenGoToTheClock) {
    std::vector<int> to_clock;
    for (int tick = 1; tick <= 15; ++tick) {
        const uint32_t before = m().pc.timer.bios_ticks;
        timer_tick(m());
        if (m().pc.timer.bios_ticks != before) to_clock.push_back(tick);
        if (tick == 8) {
            EXPECT_EQ(m().pc.timer.tick_accumulator, 1552);
        }
    }
    EXPECT_EQ(to_clock, (std::vector<int>{8, 15}));
    EXPECT_EQ(m().pc.timer.tick_accumulator, 1560);
}

TEST_F(TimerTick, ExactlyTwoHundredFiftySixOfEighteenHundredTicksGoToTheClock) {
    // One tick is run first to get a reference value; it doesn't reach the clock, so all 256 clock
    // ticks fall in the 1800 that follow.
    timer_tick(m());
    const uint16_t after_first = m().pc.timer.tick_accumulator;
    for (int tick = 0; tick < 1800; ++tick)
        timer_tick(m());
    EXPECT_EQ(m().pc.timer.bios_ticks, 256u);
    EXPECT_EQ(m().pc.timer.tick_accumulator, after_first) << "the pattern repeats";
}

TEST_F(TimerTick, TheSpinnerStartsWithTheBarAndTurnsOnEveryNinthOwnTick) {
    std::string shown;
    char last = ' ';
    for (int tick = 0; tick < 60; ++tick) {
        timer_tick(m());
        const char cell = m().pc.timer.spinner_cell;
        if (cell != last) shown += cell;
        last = cell;
    }
    // Of 60 ticks 8 go to the clock; the spinner turns on its own 1st, 10th, ... 46th tick.
    EXPECT_EQ(shown, "|/-\\|/");
}

TEST_F(TimerTick, TheTickArmsAPendingEvent) {
    timer_tick(m());
    EXPECT_FALSE(m().cpu.event_marker);
    // F1 leaves an event pending, and the next tick then sets the marker; the tick before, with
    // nothing pending, left it clear.
    bytes({SC_F1});
    timer_tick(m());
    EXPECT_TRUE(m().cpu.event_marker);
}

} // namespace
} // namespace kelvaron::host_test
