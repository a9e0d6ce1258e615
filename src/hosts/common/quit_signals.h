// The one way every host meets SIGINT, SIGTERM, SIGHUP and SIGQUIT: the first asks the
// machine to quit in the orderly way (disks written back), a second ends the program at once
// should the shutdown hang.
#pragma once

namespace kelvaron {

void install_quit_signals();

// True once after each signal; async-signal-safe to set, read on the emulation thread.
bool take_quit_signal();

} // namespace kelvaron
