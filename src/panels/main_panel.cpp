// The main control panel: a 40-column menu on the text console in place of the Apple's
// screen. Items 2 and 3 open the drive panels, 4 power-cycles the Apple (RAM below $C000
// cleared, processor reset, everything else kept), 5 switches the disk speed. Item 1 prints
// the menu again, and so do 6-9 and every other key; Escape goes back to the Apple.
#include "bus/memory.h"
#include "cpu/cpu.h"
#include "display/display.h"
#include "host/keyboard.h"
#include "machine/machine.h"
#include "panels/panel_texts.h"
#include "panels/panels.h"

#include <cstring>

namespace kelvaron {
namespace {

constexpr uint8_t KEY_ESCAPE = 0x1B;
constexpr std::size_t POWER_CYCLED_RAM = 0xC000;

void drop_waiting_key(Machine& m) {
    keyboard_latch(m).fetch_and(0x7F, std::memory_order_relaxed);
}

void power_cycle(Machine& m) {
    if (m.bus.spare_memory_block) std::memset(m.bus.spare_memory_block.get(), 0, POWER_CYCLED_RAM);
    std::memset(m.bus.memory_image, 0, POWER_CYCLED_RAM);
    reset(m);
}

void leave(Machine& m, uint8_t saved_keyboard_state) {
    m.host.keyboard.keyboard_state.store(saved_keyboard_state, std::memory_order_relaxed);
    // With dual_page on, the console's return would only set a display start on a picture the
    // console has wiped; off, it redraws in full.
    set_dual_page(m, false);
    set_keyboard_leds(m);
    console_leave(m);
    drop_waiting_key(m);
    m.events.pending_events.fetch_and(static_cast<uint8_t>(~EV_PANEL), std::memory_order_relaxed);
}

} // namespace

std::string refresh_panel_texts(const Machine& m) {
    std::string text(MAIN_PANEL_TEXT);
    const char* word = m.disk_timing.disk_speed_slow ? "Fast" : "Slow";
    text.replace(MAIN_PANEL_SPEED_WORD, 4, word);
    return text;
}

EventOutcome main_panel(Machine& m) {
    console_enter(m);
    const auto saved = static_cast<uint8_t>(
        m.host.keyboard.keyboard_state.load(std::memory_order_relaxed) & ~KS_DUAL_PAGE);
    EventOutcome outcome = EventOutcome::run_fetched;
    for (;;) {
        drop_waiting_key(m);
        dos_display_string(m, refresh_panel_texts(m));
        switch (panel_wait_key(m)) {
        case KEY_ESCAPE: leave(m, saved); return outcome;
        case '2': drive_panel(m, 0); break;
        case '3': drive_panel(m, 1); break;
        case '4':
            power_cycle(m);
            outcome = EventOutcome::run_next_unchecked;
            break;
        case '5': m.disk_timing.disk_speed_slow ^= 1; break;
        default: break;
        }
    }
}

} // namespace kelvaron
