/*
 * Routes Xlib's broken connections and its protocol errors alike into the one callback kept in
 * lost_action, with a short text naming the cause.
 */
#include "hosts/sdl/x11_errors.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <cstring>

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

} // namespace

void install_x11_error_handlers(DisplayLost on_lost) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    // Set before the handlers are installed, because both call it without testing for null.
    lost_action = on_lost;
    XSetIOErrorHandler(on_io_error);
    XSetErrorHandler(on_protocol_error);
}

} // namespace kelvaron
