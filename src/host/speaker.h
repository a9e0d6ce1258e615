// The Apple's one-bit speaker and the emulator's own short click.
#pragma once

namespace kelvaron {

struct Machine;

// The emulator's audible signal, used by the disk drives and the panels.
void speaker_click(Machine& m);

} // namespace kelvaron
