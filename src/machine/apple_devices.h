// The Apple ][+'s devices on the bus: the keyboard, speaker and game port switches, and the one
// place that says which card sits in which slot. (The display installs its own switches when
// it is set up.)
#pragma once

namespace kelvaron {

struct Machine;

// Slot 0 the Language Card, slot 2 the Super Serial Card, slot 6 the Disk II controller; the
// other slots stay empty.
void install_apple_devices(Machine& m);

} // namespace kelvaron
