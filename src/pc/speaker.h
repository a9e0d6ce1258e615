// The Apple's one-bit speaker ($C030-$C03F flip it on every read and write) and the emulator's
// own short click (panels, disk drives). The host turns the flips, stamped with the emulated
// cycle, into sound; option S silences both. The cassette port is left out.
#pragma once

namespace kelvaron {

struct Machine;

// $C030-$C03F.
void install_speaker_switches(Machine& m);

void speaker_toggle(Machine& m);

// Five periods of a square wave of a few kHz; the line ends where it started.
void speaker_click(Machine& m);

} // namespace kelvaron
