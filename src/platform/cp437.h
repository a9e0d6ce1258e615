// Code page 437 to Unicode, for writing the PC's characters on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaron {

char32_t cp437_to_unicode(uint8_t byte);

// Control characters that a teletype acts on (CR, LF, BEL, BS, TAB) stay as they are; every
// other byte becomes the UTF-8 form of its glyph, NUL a blank.
std::string cp437_to_utf8(std::string_view cp437);

void append_utf8(std::string& out, char32_t code_point);

} // namespace kelvaron
