// When the X display goes away (the connection breaks, the window is destroyed from outside),
// Xlib would end the process at once, losing whatever the disks have not written back. These
// handlers give the program its orderly shutdown first.
#pragma once

namespace kelvaron {

// Called on the thread whose X call failed, with what happened; it must not return.
using DisplayLost = void (*)(const char* what);

// Installs the handlers for both kinds of X failure; a no-op when the video driver is not X11.
void install_x11_error_handlers(DisplayLost on_lost);

} // namespace kelvaron
