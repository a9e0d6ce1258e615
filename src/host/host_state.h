// State of the host devices that stand in for the Apple's: keyboard, timer, speaker, joystick.
#pragma once

#include <atomic>
#include <cstdint>

namespace kelvaron {

constexpr uint16_t TICK_ACCUMULATOR_START = 1800;

struct TimerState {
    uint16_t tick_accumulator = TICK_ACCUMULATOR_START;
    // The 18.2 Hz clock that the host's own clock would keep; the banner wait counts it.
    std::atomic<uint32_t> bios_ticks{0};
};

struct HostState {
    TimerState timer;
};

} // namespace kelvaron
