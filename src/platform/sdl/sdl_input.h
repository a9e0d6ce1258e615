// The PC keyboard of the desktop host: SDL key events become scan code set 1 bytes for the
// machine's keyboard. Lives on the main thread, which plays the keyboard interrupt.
#pragma once

#include <SDL.h>

namespace kelvaron {

struct Machine;

class SdlInput {
  public:
    // True when the event was a key event and has been handled.
    bool handle_event(const SDL_Event& event, Machine& m);
};

} // namespace kelvaron
