/*
 * Opens a window with a vsynced renderer and clears and presents its frame. open wraps try_open so
 * that its failures end in one place, where SDL's reason is copied for error().
 */
#include "platform/sdl/sdl_window.h"

#include "platform/adapter/adapter.h"
#include "platform/host_settings.h"

#include <string>

namespace kelvaron {

SdlWindow::SdlWindow(const HostSettings& settings) : settings_(settings) {}

SdlWindow::~SdlWindow() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool SdlWindow::open() {
    const bool opened = try_open();
    // Copied at once because later SDL calls may overwrite the text.
    if (!opened) error_ = SDL_GetError();
    return opened;
}

bool SdlWindow::try_open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL falls back to drivers that show nothing; only a user who asks
    // for one by name gets it.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        // The video start itself succeeded and left no reason, so one is set here for open to pick
        // up.
        SDL_SetError("no display found");
        return false;
    }
    // Without a setting the scale is 2, a window of 640 by 480.
    const int scale = settings_.scale.value_or(2);
    window_ = SDL_CreateWindow("Kelvaron", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               320 * scale, 240 * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    return renderer_ != nullptr;
}

bool SdlWindow::handle_event(const SDL_Event&) {
    return false;
}

void SdlWindow::present(Adapter&) {
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

} // namespace kelvaron
