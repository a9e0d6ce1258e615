// The clocks the machine runs by: the Apple ][+'s average processor clock, and the PC timer
// whose tick (1,193,182 / 9,320 Hz, about 128 a second) drives events, joystick and spinner.
#pragma once

#include <cstdint>

namespace kelvaron {

constexpr uint64_t APPLE_CYCLES_PER_SECOND = 1020484;
constexpr uint64_t PIT_HZ = 1193182;
constexpr uint64_t TIMER_DIVISOR = 9320;

} // namespace kelvaron
