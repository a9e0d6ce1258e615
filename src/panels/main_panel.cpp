// The main control panel: a 40-column menu on the text console in place of the Apple's
// screen. Item 1 shows the serial card's switches, 2 and 3 open the drive panels, 4
// power-cycles the Apple (RAM below $C000 cleared, processor reset, everything else kept), 5
// switches the disk speed. 6-9 and every other key print the menu again; Escape goes back to
// the Apple.
#include "bus/memory.h"
#include "display/display.h"
#include "machine/machine.h"
#include "panels/panel_texts.h"
#include "panels/panels.h"
#include "pc/keyboard.h"

#include <cstring>

namespace kelvaron {
namespace {

constexpr uint8_t KEY_ESCAPE = 0x1B;
constexpr std::size_t POWER_CYCLED_RAM = 0xC000;

void drop_waiting_key(Machine& m) {
    keyboard_latch(m) &= 0x7F;
}

// The instruction fetched before the panel opened is abandoned: the Apple starts again at
// its reset address.
void power_cycle(Machine& m) {
    if (m.bus.spare_memory_block) std::memset(m.bus.spare_memory_block.get(), 0, POWER_CYCLED_RAM);
    std::memset(m.bus.memory_image, 0, POWER_CYCLED_RAM);
    reset(m);
    m.cpu.resume = Resume::next_uncharged;
}

void leave(Machine& m) {
    m.pc.keyboard.keyboard_state = m.panels.saved_keyboard_state;
    // With dual_page on, the console's return would only set a display start on a picture the
    // console has wiped; off, it redraws in full.
    set_dual_page(m, false);
    set_keyboard_leds(m);
    console_leave(m);
    drop_waiting_key(m);
    hold_keys_for_panel(m, false);
    m.events.pending_events &= static_cast<uint8_t>(~EV_PANEL);
    m.panels.screen = PanelScreen::closed;
}

} // namespace

std::string refresh_panel_texts(const Machine& m) {
    std::string text(MAIN_PANEL_TEXT);
    const char* word = m.bus.disk_timing && m.bus.disk_timing->disk_speed_slow ? "Fast" : "Slow";
    text.replace(MAIN_PANEL_SPEED_WORD, 4, word);
    return text;
}

void open_main_panel(Machine& m) {
    console_enter(m);
    hold_keys_for_panel(m, true);
    m.panels.saved_keyboard_state =
        static_cast<uint8_t>(m.pc.keyboard.keyboard_state & ~KS_DUAL_PAGE);
    show_main_panel(m);
}

void show_main_panel(Machine& m) {
    m.panels.screen = PanelScreen::main;
    drop_waiting_key(m);
    dos_display_string(m, refresh_panel_texts(m));
}

void main_panel_key(Machine& m, uint8_t key) {
    switch (key) {
    case KEY_ESCAPE: leave(m); return;
    // A machine built without the card an item speaks of ignores the item.
    case '1':
        if (serial_card_state(m)) return open_serial_panel(m);
        break;
    case '2':
    case '3':
        if (card_in<DiskState>(m, DISK_SLOT)) return open_drive_panel(m, key - '2');
        break;
    case '4': power_cycle(m); break;
    case '5':
        if (m.bus.disk_timing) m.bus.disk_timing->disk_speed_slow ^= 1;
        break;
    default: break;
    }
    show_main_panel(m);
}

} // namespace kelvaron
