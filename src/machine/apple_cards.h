// The Apple ][+'s cards: the one place that says which card sits in which slot.
#pragma once

namespace kelvaron {

struct Machine;

// Slot 0 the Language Card, slot 2 the Super Serial Card, slot 6 the Disk II controller; the
// other slots stay empty.
void install_apple_cards(Machine& m);

} // namespace kelvaron
