// Scan-out: turns the adapter's memory and registers into one frame of RGB pixels, the picture
// a monitor would show. Every mode fills the same 640 x 400 frame: 80x25 text with 8 x 16
// glyphs, 40x25 text with the glyphs doubled in width, the 320 x 200 modes with each pixel
// doubled in both directions. The window shows the frame at a 4:3 aspect.
#pragma once

#include "platform/frame.h"

#include <cstdint>

namespace kelvaron {

class Adapter;

// Blinking characters and the cursor are visible in the first half of each blink period of
// about half a second (just under 2 Hz, as the CRTC's 16-frame blink counter gives).
constexpr uint64_t BLINK_HALF_PERIOD_MS = 267;
constexpr bool blink_phase_visible(uint64_t time_ms) {
    return (time_ms / BLINK_HALF_PERIOD_MS) % 2 == 0;
}

// time_ms sets the blink phase, so that a headless run on the virtual clock gives the same
// pixels every time.
void scan_out(const Adapter& adapter, uint64_t time_ms, Frame& frame);

} // namespace kelvaron
