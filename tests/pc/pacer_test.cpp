// The pacing arithmetic against a simulated host clock: no drift, no race after a stall.
#include "machine/pacer.h"

#include <gtest/gtest.h>
#include <random>

namespace kelvaron {
namespace {

constexpr double APPLE_HZ = 1020484;
constexpr int64_t SECOND = 1'000'000'000;

// A host that runs slices of emulation, each taking some host time, and sleeps until the
// pacer says the slice is due; sleeps overshoot a little, as real ones do.
struct SimulatedHost {
    explicit SimulatedHost(double speed) : pacer(APPLE_HZ * speed) {}

    // Runs one slice; returns how long the host waited for it.
    int64_t slice(uint64_t cycles_in_slice) {
        std::uniform_int_distribution<int64_t> work(20'000, 300'000);
        std::uniform_int_distribution<int64_t> overshoot(0, 80'000);
        now += work(random);
        cycles += cycles_in_slice;
        const int64_t due = pacer.due(cycles, now);
        const int64_t wait = due > now ? due - now + overshoot(random) : 0;
        now += wait;
        return wait;
    }

    Pacer pacer;
    std::mt19937_64 random{42};
    int64_t now = 5 * SECOND;
    uint64_t cycles = 0;
};

TEST(Pacer, EmulatedTimeKeepsToTheWallClockOverAMinute) {
    for (const double speed : {1.0, 3.0, 0.5}) {
        SimulatedHost host(speed);
        host.slice(0);
        const int64_t start = host.now;
        const auto slice_cycles = static_cast<uint64_t>(2040 * speed);
        while (host.cycles < static_cast<uint64_t>(60 * APPLE_HZ * speed))
            host.slice(slice_cycles);
        const double wall = static_cast<double>(host.now - start) / SECOND;
        const double emulated = static_cast<double>(host.cycles) / (APPLE_HZ * speed);
        EXPECT_NEAR(wall / emulated, 1.0, 0.01) << "speed " << speed;
        EXPECT_NEAR(wall / emulated, 1.0, 0.001) << "well within: the anchor keeps rounding out";
    }
}

TEST(Pacer, AfterAStallTheEmulationDoesNotRaceToCatchUp) {
    SimulatedHost host(1.0);
    for (int i = 0; i < 1000; ++i)
        host.slice(2040);
    host.now += 5 * SECOND; // the window is dragged
    // The slices that follow without any wait are the race to catch up.
    uint64_t raced = 0;
    for (int i = 0; i < 1000; ++i) {
        if (host.slice(2040) == 0)
            raced += 2040;
        else
            break;
    }
    EXPECT_LT(raced / APPLE_HZ, 0.25) << "a fraction of a second at most";
    // And the pace is back: the next second of emulated time takes a second.
    const int64_t start = host.now;
    const uint64_t first = host.cycles;
    while (host.cycles - first < APPLE_HZ)
        host.slice(2040);
    EXPECT_NEAR(static_cast<double>(host.now - start) / SECOND, 1.0, 0.01);
}

TEST(Pacer, ASmallLagIsMadeUpSoNothingDrifts) {
    SimulatedHost host(1.0);
    host.slice(0);
    const int64_t start = host.now;
    host.now += 50'000'000; // 50 ms late, less than the stall limit
    while (host.cycles < 10 * APPLE_HZ)
        host.slice(2040);
    EXPECT_NEAR(static_cast<double>(host.now - start) / SECOND, 10.0, 0.01);
}

} // namespace
} // namespace kelvaron
