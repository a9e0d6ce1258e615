// The serial switch panel, item 1 of the main panel: the card's two banks of seven DIP
// switches as a picture, each flipped by a letter key. Pure functions, so that the panel's
// owner prints and waits as it likes: clear the keyboard strobe, print serial_panel_text,
// then hand each key to serial_panel_key until it says to leave.
#pragma once

#include "cards/serial/serial_card_state.h"

#include <cstdint>
#include <string>

namespace kelvaron {

enum class SerialPanelKey {
    leave,       // Escape: back to the main panel, which prints its menu again
    print_again, // a switch was flipped (or N, which flips nothing): print the screen again
    ignore,      // any other key: wait for the next one without printing
};

// The whole screen with the marks of both banks as the switches stand.
std::string serial_panel_text(const SerialCardState& card);

// key: the 7-bit code the panel's key wait returns. Only upper-case letters flip switches.
SerialPanelKey serial_panel_key(SerialCardState& card, uint8_t key);

} // namespace kelvaron
