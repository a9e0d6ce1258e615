// The Apple's own colours (KELVARON_PALETTE=apple), put in place of the PC adapter's when a
// frame is presented or written as a screenshot: the adapter stays as the PC drew it.
#pragma once

#include "platform/adapter_kind.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvaron {

enum class PaletteChoice { pc, apple };

// The sixteen low-resolution colours of an Apple ][+ on a colour monitor, by colour number.
constexpr std::array<uint32_t, 16> APPLE_RGB{
    0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF,
    0x885500, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF,
};

// Every pixel (0x00RRGGBB) in a colour the adapter gives an Apple colour becomes that Apple
// colour; any other pixel is kept. With PaletteChoice::pc nothing changes.
void apply_palette(PaletteChoice choice, AdapterChoice adapter, std::vector<uint32_t>& pixels);

} // namespace kelvaron
