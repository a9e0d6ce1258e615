// State of the emulated display: the Apple's video switches and the adapter path in use.
#pragma once

#include <cstdint>

namespace kelvaron {

struct DisplayState {
    uint8_t video_mode = 0;
};

} // namespace kelvaron
