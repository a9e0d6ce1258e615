// State of the emulated display: the Apple's video switches, the adapter path's memory base,
// the dual-page option and whether the text console holds the screen.
#pragma once

#include <cstdint>

namespace kelvaron {

// video_mode bits: four switch states in the low nibble, their complements in the high one.
constexpr uint8_t VM_GRAPHICS = 0x01;
constexpr uint8_t VM_PAGE2 = 0x02;
constexpr uint8_t VM_HIRES = 0x04;
constexpr uint8_t VM_MIXED = 0x08;
constexpr uint8_t VM_TEXT = 0x10;
constexpr uint8_t VM_PAGE1 = 0x20;
constexpr uint8_t VM_LORES = 0x40;
constexpr uint8_t VM_FULL = 0x80;

// Graphics, page 1, low resolution, full screen.
constexpr uint8_t VIDEO_MODE_AT_START = 0xE1;

struct DisplayState {
    uint8_t video_mode = VIDEO_MODE_AT_START;
    // Linear address of the adapter memory the rendering writes to: B8000h or A0000h.
    uint32_t adapter_base = 0xB8000;
    // dual_page as the keyboard and the control panel set it ...
    uint8_t dual_page = 1;
    // ... and as the rendering last applied it. The rendering catches up with a change (and
    // redraws) at its next high-resolution write, video switch, mode set-up or the run loop's
    // next slice end, so that a redraw never cuts into a write handler.
    uint8_t dual_page_applied = 1;
    bool console_open = false;
};

} // namespace kelvaron
