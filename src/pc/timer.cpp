/*
 * Each tick arms events and serves the joystick first, then takes 256 from tick_accumulator, whose
 * value decides between the clock count and the spinner.
 */
#include "pc/timer.h"

#include "machine/machine.h"
#include "machine/run_loop.h"
#include "pc/joystick.h"

namespace kelvaron {
namespace {

void spinner_step(TimerState& timer) {
    if (timer.spinner_countdown != 0) {
        --timer.spinner_countdown;
        return;
    }
    timer.spinner_index = static_cast<uint8_t>((timer.spinner_index + 1) % 4);
    timer.spinner_cell = SPINNER_CHARACTERS[timer.spinner_index];
    // Eight calls count down and the ninth turns, so each character stays for nine.
    timer.spinner_countdown = SPINNER_PERIOD;
}

} // namespace

void hook_interrupts(Machine& m) {
    hook_timer(m);
    m.settings.set_display_flag(DF_HOOKS_INSTALLED);
}

void unhook_interrupts(Machine& m) {
    if (!m.settings.has_display_flag(DF_HOOKS_INSTALLED)) return;
    unhook_timer(m);
}

void timer_tick(Machine& m) {
    arm_events(m);
    joystick_tick(m);
    auto& timer = m.pc.timer;
    if (timer.tick_accumulator < 256) {
        // From 1800, seven ticks leave 8; the eighth gives 8 - 256 + 1800 = 1552, and the
        // remainder carried over keeps the long-run rate exact.
        timer.tick_accumulator = static_cast<uint16_t>(timer.tick_accumulator - 256 + 1800);
        timer.bios_ticks += 1;
    } else {
        timer.tick_accumulator = static_cast<uint16_t>(timer.tick_accumulator - 256);
        spinner_step(timer);
    }
}

} // namespace kelvaron
