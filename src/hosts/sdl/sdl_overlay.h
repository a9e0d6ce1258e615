// Draws the overlay's state over the picture, in the window only (the frame, and with it every
// screenshot, never holds it): the start hint at the top, the latest messages at the bottom
// left (a long one in several lines), a lamp per drive at the bottom right (red while the
// motor runs), and the help list.
#pragma once

#include "hosts/common/overlay_state.h"
#include "hosts/sdl/sdl_text.h"

#include <SDL.h>
#include <optional>
#include <utility>
#include <vector>

namespace kelvaron {

// Glyphs at a size that reads well on a picture of this height.
int overlay_text_scale(const SDL_Rect& picture);

class SdlOverlay {
  public:
    explicit SdlOverlay(OverlayState& state) : state_(state) {}
    OverlayState& state() { return state_; }

    void draw(SdlText& text, const SDL_Rect& picture, int64_t now_ms);
    // The (slot, drive) of the lamp at a window point, as last drawn.
    std::optional<std::pair<int, int>> lamp_at(int x, int y) const;

  private:
    OverlayState& state_;
    std::vector<std::pair<SDL_Rect, DriveLamp>> lamp_rects_;
};

} // namespace kelvaron
