#include "machine/run_loop.h"

#include "bus/memory.h"
#include "cpu/cpu.h"
#include "display/display.h"
#include "machine/clock.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "machine/state_notices.h"
#include "panels/panels.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "shell/startup.h"

namespace kelvaron {
namespace {

constexpr int64_t TICK_PERIOD_NS = TIMER_DIVISOR * 1'000'000'000LL / PIT_HZ;
// After a stall of the host the ticks go on from now, instead of firing the missed ones in a
// burst that would make the keypad joystick jump.
constexpr int64_t MAX_TICK_LAG_NS = 100'000'000;
// A paced slice is 2 ms of host time: short enough for the sound and the keys, long enough
// that waking for it costs next to nothing. Unpaced slices only bound how often the loop
// looks at the host's clock.
constexpr double PACED_SLICE_SECONDS = 0.002;
constexpr uint64_t UNPACED_SLICE_CYCLES = 1'000'000;
// How often a panel or the banner looks for keys and ticks on the real clock.
constexpr int64_t IDLE_POLL_NS = 1'000'000;

bool real_time(const Machine& m) {
    return m.run.time_base == TimeBase::real_time;
}

uint64_t next_tick_virtual(const Machine& m) {
    return timer_tick_cycle(m.run.clock.ticks_fired + 1);
}

void fire_due_ticks(Machine& m) {
    RunState& run = m.run;
    if (real_time(m)) {
        if (!run.timer_hooked) return;
        const int64_t now = m.platform.now_ns();
        if (now - run.next_tick_ns > MAX_TICK_LAG_NS) run.next_tick_ns = now;
        while (run.next_tick_ns <= now) {
            timer_tick(m);
            run.next_tick_ns += TICK_PERIOD_NS;
        }
        return;
    }
    const uint64_t now = virtual_now(m);
    while (next_tick_virtual(m) <= now) {
        ++run.clock.ticks_fired;
        if (run.timer_hooked) timer_tick(m);
    }
}

// A pasted character waits until the program has taken the one before (its strobe is clear)
// and the Apple has the keyboard.
void feed_paste(Machine& m) {
    std::deque<uint8_t>& paste = m.run.paste;
    uint8_t& latch = keyboard_latch(m);
    if (paste.empty() || (latch & 0x80) != 0 || m.settings.has_display_flag(DF_CONSOLE_KEYS))
        return;
    latch = static_cast<uint8_t>(paste.front() | 0x80);
    paste.pop_front();
}

// The banner has had its time once 182 BIOS ticks have come since it was shown.
bool banner_over(const Machine& m) {
    return m.pc.timer.bios_ticks - m.run.banner_first_tick >=
           static_cast<uint32_t>(BANNER_WAIT_BIOS_TICKS);
}

std::optional<int> end(Machine& m, int code) {
    m.run.phase = RunPhase::ended;
    m.run.exit_code = code;
    return code;
}

// The banner's end: the rest of the start-up, then the state asked for, if any.
std::optional<int> leave_banner(Machine& m) {
    if (const auto code = finish_start(m)) return end(m, *code);
    m.run.phase = RunPhase::running;
    if (!m.run.start_state.empty()) load_state_and_notify(m, m.run.start_state);
    return std::nullopt;
}

// One turn of the loop while the processor stands still (banner, panel): true when it did.
bool stand_still(Machine& m, std::optional<int>& code) {
    if (m.run.phase == RunPhase::banner) {
        if (banner_over(m)) {
            code = leave_banner(m);
            return true;
        }
        idle_step(m);
        return true;
    }
    if (!panel_open(m)) return false;
    idle_step(m);
    // A state loaded meanwhile may have no panel open.
    if (panel_open(m)) panel_poll(m);
    return true;
}

// The host's request to quit becomes the quit event, as the quit key raises it.
void take_host_quit(Machine& m) {
    if (m.platform.quit_requested()) raise_quit_event(m, SC_KP_STAR);
}

// The debugger holds the processor: nothing runs and no time passes until it lets go.
bool held(const Machine& m) {
    return m.debug.stop.reason != debug::StopReason::none;
}

std::optional<int> slice(Machine& m, uint64_t deadline) {
    if (const auto code = run_slice(m, deadline)) return end(m, *code);
    return std::nullopt;
}

} // namespace

uint64_t virtual_now(const Machine& m) {
    return m.cpu.emulated_cycles + m.run.clock.idle_cycles;
}

void hook_timer(Machine& m) {
    if (m.run.timer_hooked) return;
    m.run.timer_hooked = true;
    if (real_time(m)) m.run.next_tick_ns = m.platform.now_ns() + TICK_PERIOD_NS;
}

void unhook_timer(Machine& m) {
    m.run.timer_hooked = false;
}

void idle_step(Machine& m) {
    if (!real_time(m)) m.run.clock.idle_cycles += next_tick_virtual(m) - virtual_now(m);
    fire_due_ticks(m);
}

std::optional<int> begin_start(Machine& m, std::string_view command_tail) {
    if (const auto code = start_to_banner(m, command_tail)) return end(m, *code);
    m.run.phase = RunPhase::banner;
    m.run.banner_first_tick = m.pc.timer.bios_ticks;
    return std::nullopt;
}

std::optional<int> run_slice(Machine& m, uint64_t cycle_deadline) {
    const Processor processor = m.processor();
    // An instruction fetched before an event still runs, even past the deadline.
    while (!panel_open(m) && !held(m) &&
           (m.cpu.emulated_cycles < cycle_deadline || m.cpu.resume != Resume::fetch)) {
        if (run_slice(processor, cycle_deadline) != SliceEnd::event) continue;
        if (auto code = dispatch_events(m)) return code;
    }
    return std::nullopt;
}

std::optional<int> step(Machine& m) {
    // Every opcode charges at least two cycles, so this deadline ends the slice after one.
    return run_slice(m, m.cpu.emulated_cycles + 1);
}

std::optional<int> run_cycles(Machine& m, uint64_t cycles) {
    if (m.run.phase == RunPhase::ended) return m.run.exit_code;
    const uint64_t target = virtual_now(m) + cycles;
    for (;;) {
        take_host_quit(m);
        service_display_requests(m);
        if (held(m)) return std::nullopt;
        if (virtual_now(m) >= target) break;
        std::optional<int> code;
        if (stand_still(m, code)) {
            if (code) return code;
            continue;
        }
        feed_paste(m);
        fire_due_ticks(m);
        const uint64_t idle = m.run.clock.idle_cycles;
        const uint64_t deadline = std::min(next_tick_virtual(m) - idle, target - idle);
        if (const auto quit = slice(m, deadline)) return quit;
    }
    fire_due_ticks(m);
    return std::nullopt;
}

std::optional<int> run_milliseconds(Machine& m, uint64_t milliseconds) {
    return run_cycles(m, milliseconds * APPLE_CYCLES_PER_SECOND / 1000);
}

std::optional<int> run_due(Machine& m, int64_t budget_ns) {
    RunState& run = m.run;
    if (run.phase == RunPhase::ended) return run.exit_code;
    const int64_t stop = m.platform.now_ns() + budget_ns;
    for (;;) {
        take_host_quit(m);
        service_display_requests(m);
        const int64_t now = m.platform.now_ns();
        if (held(m)) {
            // The pace starts again from the moment the debugger lets go.
            if (run.pacer) run.pacer->restart();
            run.resume_ns = now + IDLE_POLL_NS;
            return std::nullopt;
        }
        if (now >= stop || now < run.resume_ns) return std::nullopt;
        std::optional<int> code;
        if (stand_still(m, code)) {
            if (code) return code;
            if (run.phase != RunPhase::running || panel_open(m)) {
                run.resume_ns = now + IDLE_POLL_NS;
                return std::nullopt;
            }
            continue;
        }
        feed_paste(m);
        fire_due_ticks(m);
        const uint64_t cycles = m.cpu.emulated_cycles;
        if (!run.paced) {
            if (run.pacer) run.pacer->restart();
            if (const auto quit = slice(m, cycles + UNPACED_SLICE_CYCLES)) return quit;
            continue;
        }
        if (!run.pacer) run.pacer.emplace(static_cast<double>(APPLE_CYCLES_PER_SECOND) * run.speed);
        const int64_t due = run.pacer->due(cycles, now);
        if (due > now) {
            run.resume_ns = due;
            return std::nullopt;
        }
        const auto span =
            static_cast<uint64_t>(run.pacer->cycles_per_second() * PACED_SLICE_SECONDS);
        if (const auto quit = slice(m, cycles + span)) return quit;
    }
}

std::optional<int> complete_start(Machine& m) {
    while (m.run.phase == RunPhase::banner) {
        std::optional<int> code;
        stand_still(m, code);
        if (code) return code;
    }
    return std::nullopt;
}

int64_t next_due_ns(const Machine& m) {
    return m.run.resume_ns;
}

TimerClock saved_timer_clock(const Machine& m) {
    // Ticks that follow a real clock are stored as the ones the emulated clock alone would
    // have brought, so that the state loads the same on either time base.
    if (real_time(m)) return {timer_ticks_by(m.cpu.emulated_cycles), 0};
    return m.run.clock;
}

void time_line_restored(Machine& m, const TimerClock& clock) {
    RunState& run = m.run;
    if (real_time(m)) {
        // The emulated clock has jumped: the pace starts again from here, and what was being
        // pasted was meant for the machine before.
        if (run.pacer) run.pacer->restart();
        run.next_tick_ns = m.platform.now_ns() + TICK_PERIOD_NS;
    } else {
        run.clock = clock;
    }
    run.paste.clear();
}

void notify(Machine& m, Notification notification) {
    if (!notification.text.empty()) m.platform.write_stderr(notification.text + "\n");
    m.run.notifications.push_back(std::move(notification));
}

} // namespace kelvaron
