/*
 * Installs and removes the platform's timer hook, and on each tick arms events and advances the
 * slower clock.
 */
#include "host/timer.h"

#include "machine.h"
#include "platform/platform.h"

namespace kelvaron {

void hook_interrupts(Machine& m) {
    m.platform.hook_timer(m);
    m.settings.set_display_flag(DF_HOOKS_INSTALLED);
}

void unhook_interrupts(Machine& m) {
    if (!m.settings.has_display_flag(DF_HOOKS_INSTALLED)) return;
    m.platform.unhook_timer();
}

void timer_tick(Machine& m) {
    arm_events(m);
    auto& timer = m.host.timer;
    // From 1800, seven ticks leave 8; the eighth gives 8 - 256 + 1800 = 1552 and counts one.
    if (timer.tick_accumulator < 256) {
        timer.tick_accumulator = static_cast<uint16_t>(timer.tick_accumulator - 256 + 1800);
        timer.bios_ticks.fetch_add(1, std::memory_order_relaxed);
    } else {
        timer.tick_accumulator = static_cast<uint16_t>(timer.tick_accumulator - 256);
    }
}

} // namespace kelvaron
