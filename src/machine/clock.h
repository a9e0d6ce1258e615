// The clocks the machine runs by: the Apple ][+'s average processor clock, and the PC timer
// whose tick (1,193,182 / 9,320 Hz, about 128 a second) drives events, joystick and spinner.
#pragma once

#include "machine/emulator.h"

#include <cstdint>

namespace kelvaron {

constexpr uint64_t PIT_HZ = 1193182;
constexpr uint64_t TIMER_DIVISOR = 9320;

// The emulated time at which timer tick k (the first is 1) falls, in whole cycles: tick k
// comes k * 9320 / 1193182 seconds after the start, so no rounding adds up.
constexpr uint64_t timer_tick_cycle(uint64_t k) {
    return k * TIMER_DIVISOR * APPLE_CYCLES_PER_SECOND / PIT_HZ;
}

// Beyond this many ticks (about 139 days of emulated time) timer_tick_cycle overflows.
constexpr uint64_t MAX_TIMER_TICKS = 1'500'000'000;

// How many ticks have come by the given emulated time.
constexpr uint64_t timer_ticks_by(uint64_t cycle) {
    auto k = static_cast<uint64_t>(static_cast<double>(cycle) * PIT_HZ /
                                   static_cast<double>(TIMER_DIVISOR * APPLE_CYCLES_PER_SECOND));
    // The estimate in floating point can be one off either way.
    while (k > 0 && timer_tick_cycle(k) > cycle)
        --k;
    while (timer_tick_cycle(k + 1) <= cycle)
        ++k;
    return k;
}

} // namespace kelvaron
