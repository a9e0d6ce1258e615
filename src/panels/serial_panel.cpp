// The serial switch panel's screen and keys. Switches 1-6 of bank 1 and 1-5 of bank 2 show
// in row "0" while their bit is set, switch 7 of each bank while it is clear. Switch 6 of
// bank 2 has no bit of its own: its key N flips nothing, and it shows the bit in which the
// card reports CTS (cleared by every read of bank 2), so normally row "1".
#include "panels/serial_panel.h"

#include "bus/memory.h"
#include "display/display.h"
#include "machine/machine.h"
#include "panels/panels.h"

#include <array>
#include <string_view>

namespace kelvaron {
namespace {

constexpr uint8_t KEY_ESCAPE = 0x1B;

constexpr std::string_view SERIAL_PANEL_TEXT = "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                               ">Super Serial Card Switch Control Panel<\r\n"
                                               "\n        Switch1            Switch2     \r\n"
                                               "   _________________  _________________\r\n"
                                               "   | 1 2 3 4 5 6 7 |  | 1 2 3 4 5 6 7 |\r\n"
                                               "1  | # # # # # # # |  | # # # # # # # |\r\n"
                                               "0  | # # # # # # # |  | # # # # # # # |\r\n"
                                               "   |_______________|  |_______________|\r\n"
                                               "Key  Q W E R T Y U      Z X C V B N M  \r\n"
                                               "\r\n\n    Press [Esc] to Exit.\r\n\n\n\n\n\n";
constexpr std::size_t ROW_1 = SERIAL_PANEL_TEXT.find("1  |");
constexpr std::size_t ROW_0 = SERIAL_PANEL_TEXT.find("0  |");

struct PanelSwitch {
    char key;
    bool bank_2;
    uint8_t key_mask;
    uint8_t shown_mask;
    bool in_row_0_when_set;
};

constexpr std::array<PanelSwitch, 14> SWITCHES{{
    {'Q', false, 0x80, 0x80, true},
    {'W', false, 0x40, 0x40, true},
    {'E', false, 0x20, 0x20, true},
    {'R', false, 0x10, 0x10, true},
    {'T', false, 0x02, 0x02, true},
    {'Y', false, 0x01, 0x01, true},
    {'U', false, 0x04, 0x04, false},
    {'Z', true, 0x80, 0x80, true},
    {'X', true, 0x20, 0x20, true},
    {'C', true, 0x08, 0x08, true},
    {'V', true, 0x04, 0x04, true},
    {'B', true, 0x02, 0x02, true},
    {'N', true, 0x00, 0x01, true},
    {'M', true, 0x10, 0x10, false},
}};

// Columns of switch k (0-6) in the two rows of marks.
constexpr std::size_t mark_column(std::size_t index) {
    const std::size_t k = index % 7;
    return (index < 7 ? 5 : 24) + 2 * k;
}

} // namespace

std::string serial_panel_text(const SerialCardState& card) {
    std::string text(SERIAL_PANEL_TEXT);
    for (std::size_t i = 0; i < SWITCHES.size(); ++i) {
        const PanelSwitch& s = SWITCHES[i];
        const uint8_t bank = s.bank_2 ? card.ssc_switches_2 : card.ssc_switches_1;
        const bool in_row_0 = ((bank & s.shown_mask) != 0) == s.in_row_0_when_set;
        text[(in_row_0 ? ROW_1 : ROW_0) + mark_column(i)] = ' ';
    }
    return text;
}

SerialPanelKey serial_panel_key(SerialCardState& card, uint8_t key) {
    if (key == KEY_ESCAPE) return SerialPanelKey::leave;
    for (const PanelSwitch& s : SWITCHES) {
        if (s.key != key) continue;
        uint8_t& bank = s.bank_2 ? card.ssc_switches_2 : card.ssc_switches_1;
        bank ^= s.key_mask;
        return SerialPanelKey::print_again;
    }
    return SerialPanelKey::ignore;
}

void open_serial_panel(Machine& m) {
    m.panels.screen = PanelScreen::serial;
    keyboard_latch(m) &= 0x7F;
    dos_display_string(m, serial_panel_text(*serial_card_state(m)));
}

void serial_switches_key(Machine& m, uint8_t key) {
    switch (serial_panel_key(*serial_card_state(m), key)) {
    case SerialPanelKey::leave: show_main_panel(m); return;
    case SerialPanelKey::print_again: open_serial_panel(m); return;
    case SerialPanelKey::ignore: return;
    }
}

} // namespace kelvaron
