// The adapter's character set: the 256 glyphs of code page 437, 8 x 16 pixels, row 0 at the
// top, bit 7 the leftmost pixel. Converted from GNU Unifont when the project is built.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

using Glyph = std::array<uint8_t, 16>;

extern const std::array<Glyph, 256> CP437_FONT;

} // namespace kelvaron
