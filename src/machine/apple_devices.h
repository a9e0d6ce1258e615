// The Apple ][+'s devices on the bus: the keyboard, speaker and game port switches, and the one
// place that turns the configuration's card types into cards in their slots. (The display
// installs its own switches when it is set up.)
#pragma once

namespace kelvaron {

struct Machine;

// A fresh state for the card the configuration puts in each slot (the machine's construction).
void create_cards(Machine& m);

// The switches, and each slot's card type and state in the slot table.
void install_apple_devices(Machine& m);

} // namespace kelvaron
