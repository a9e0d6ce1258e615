/*
 * Defines the 256-glyph code page 437 font from an included data table.
 */
#include "platform/font.h"

namespace kelvaron {

const std::array<Glyph, 256> CP437_FONT{{
#include "cp437_font_data.inc"
}};

} // namespace kelvaron
