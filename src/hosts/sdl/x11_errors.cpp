#include "hosts/sdl/x11_errors.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <cstring>
#include <dlfcn.h>

namespace kelvaron {
namespace {

DisplayLost lost_action = nullptr;

int on_io_error(Display*) {
    lost_action("the connection to the X display broke");
    return 0;
}

int on_protocol_error(Display*, XErrorEvent* error) {
    lost_action(error->error_code == BadWindow || error->error_code == BadDrawable
                    ? "the window was destroyed"
                    : "the X display reported an error");
    return 0;
}

using IoErrorSetter = XIOErrorHandler (*)(XIOErrorHandler);
using ErrorSetter = XErrorHandler (*)(XErrorHandler);

} // namespace

// SDL loads Xlib itself when it opens the window; the handlers go into that same copy, so the
// program does not link Xlib of its own.
void install_x11_error_handlers(DisplayLost on_lost) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    const auto set_io = reinterpret_cast<IoErrorSetter>(dlsym(xlib, "XSetIOErrorHandler"));
    const auto set_error = reinterpret_cast<ErrorSetter>(dlsym(xlib, "XSetErrorHandler"));
    if (set_io == nullptr || set_error == nullptr) return;
    lost_action = on_lost;
    set_io(on_io_error);
    set_error(on_protocol_error);
}

} // namespace kelvaron
