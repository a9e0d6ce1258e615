// What every panel shares: keys from the latch the Apple reads too, and the dispatch of a key
// to the open screen.
#include "bus/memory.h"
#include "machine/machine.h"
#include "panels/panels.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"

namespace kelvaron {

int panel_take_key(Machine& m) {
    if (!next_panel_key(m)) return -1;
    uint8_t& latch = keyboard_latch(m);
    latch &= 0x7F;
    speaker_click(m);
    return latch;
}

bool panel_open(const Machine& m) {
    return m.panels.screen != PanelScreen::closed;
}

void panel_poll(Machine& m) {
    if (m.panels.screen == PanelScreen::name_editor) name_editor_show(m);
    for (int key = panel_take_key(m); key >= 0; key = panel_take_key(m)) {
        const auto code = static_cast<uint8_t>(key);
        switch (m.panels.screen) {
        case PanelScreen::main: main_panel_key(m, code); break;
        case PanelScreen::serial: serial_switches_key(m, code); break;
        case PanelScreen::drive: drive_panel_key(m, code); break;
        case PanelScreen::name_editor: name_editor_key(m, code); break;
        case PanelScreen::closed: return;
        }
        if (m.panels.screen == PanelScreen::name_editor) name_editor_show(m);
    }
}

} // namespace kelvaron
