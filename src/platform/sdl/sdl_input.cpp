/*
 * Reports an SDL event as not handled and leaves the machine untouched.
 */
#include "platform/sdl/sdl_input.h"

namespace kelvaron {

bool SdlInput::handle_event(const SDL_Event&, Machine&) {
    return false;
}

} // namespace kelvaron
