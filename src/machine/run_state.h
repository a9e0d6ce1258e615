// The run loop's own state: where the start-up stands, the timer's clock against the emulated
// one, the pace, pasted text waiting for the program, and the notifications for the host.
#pragma once

#include "machine/emulator.h"
#include "machine/pacer.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace kelvaron {

enum class RunPhase : uint8_t { before_start, banner, running, ended };

// Where the timer stands against the emulated clock: the ticks fired so far and the emulated
// time that passed while the processor stood still. A save state keeps it, so that a restored
// machine meets its next tick where it left it.
struct TimerClock {
    uint64_t ticks_fired = 0;
    uint64_t idle_cycles = 0;
};

struct RunState {
    TimeBase time_base = TimeBase::virtual_time;
    RunPhase phase = RunPhase::before_start;
    uint32_t banner_first_tick = 0;
    // The exit code of a run that has ended.
    int exit_code = 0;
    bool timer_hooked = false;
    TimerClock clock;

    // Real time only: the host time of the next tick, and the pace.
    int64_t next_tick_ns = 0;
    bool paced = true;
    double speed = 1.0;
    std::optional<Pacer> pacer;
    int64_t resume_ns = 0;

    // The line after a fatal start-up error's message that says what to do about it.
    std::string start_error_hint;
    // A state to load once the banner has passed.
    std::string start_state;
    std::deque<uint8_t> paste;
    std::vector<Notification> notifications;
    // Drive motors as last reported, by slot and drive.
    std::array<std::array<bool, 2>, 8> motors{};
};

} // namespace kelvaron
