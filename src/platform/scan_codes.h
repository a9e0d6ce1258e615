// The PC keyboard's scan code set 1, as the keyboard handler receives it: the make code of
// each key the emulator knows by name; a break is the make code plus $80; the grey keys come
// after an $E0 prefix byte.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

constexpr uint8_t SC_BREAK_BIT = 0x80;
constexpr uint8_t SC_GREY_PREFIX = 0xE0;

constexpr uint8_t SC_ESC = 0x01;
// 1-9 are $02-$0A, 0 is $0B.
constexpr uint8_t SC_1 = 0x02;
constexpr uint8_t SC_0 = 0x0B;
constexpr uint8_t SC_MINUS = 0x0C;
constexpr uint8_t SC_EQUALS = 0x0D;
constexpr uint8_t SC_BACKSPACE = 0x0E;
constexpr uint8_t SC_TAB = 0x0F;
constexpr uint8_t SC_LEFT_BRACKET = 0x1A;
constexpr uint8_t SC_RIGHT_BRACKET = 0x1B;
constexpr uint8_t SC_RETURN = 0x1C;
constexpr uint8_t SC_CTRL = 0x1D;
constexpr uint8_t SC_SEMICOLON = 0x27;
constexpr uint8_t SC_APOSTROPHE = 0x28;
constexpr uint8_t SC_GRAVE = 0x29;
constexpr uint8_t SC_LEFT_SHIFT = 0x2A;
constexpr uint8_t SC_BACKSLASH = 0x2B;
constexpr uint8_t SC_COMMA = 0x33;
constexpr uint8_t SC_PERIOD = 0x34;
constexpr uint8_t SC_SLASH = 0x35;
constexpr uint8_t SC_RIGHT_SHIFT = 0x36;
// Keypad * and, after the prefix, Print Screen.
constexpr uint8_t SC_KP_STAR = 0x37;
constexpr uint8_t SC_ALT = 0x38;
constexpr uint8_t SC_SPACE = 0x39;
constexpr uint8_t SC_CAPS_LOCK = 0x3A;
// F1-F10 are $3B-$44.
constexpr uint8_t SC_F1 = 0x3B;
constexpr uint8_t SC_NUM_LOCK = 0x45;
constexpr uint8_t SC_SCROLL_LOCK = 0x46;
// The keypad: 7 8 9 - 4 5 6 + 1 2 3 0 ., and after the prefix the grey cursor keys.
constexpr uint8_t SC_KP7 = 0x47;
constexpr uint8_t SC_KP8 = 0x48;
constexpr uint8_t SC_KP9 = 0x49;
constexpr uint8_t SC_KP_MINUS = 0x4A;
constexpr uint8_t SC_KP4 = 0x4B;
constexpr uint8_t SC_KP5 = 0x4C;
constexpr uint8_t SC_KP6 = 0x4D;
constexpr uint8_t SC_KP_PLUS = 0x4E;
constexpr uint8_t SC_KP1 = 0x4F;
constexpr uint8_t SC_KP2 = 0x50;
constexpr uint8_t SC_KP3 = 0x51;
constexpr uint8_t SC_KP0 = 0x52;
constexpr uint8_t SC_KP_DOT = 0x53;
constexpr uint8_t SC_SYSREQ = 0x54;
constexpr uint8_t SC_EXTRA_BACKSLASH = 0x56;
constexpr uint8_t SC_F11 = 0x57;
constexpr uint8_t SC_F12 = 0x58;

// The letter keys by letter, A first.
constexpr std::array<uint8_t, 26> SC_LETTERS{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr uint8_t sc_letter(char letter) {
    return SC_LETTERS[static_cast<std::size_t>(letter - 'A')];
}

// digit 0-9.
constexpr uint8_t sc_digit(int digit) {
    return static_cast<uint8_t>(digit == 0 ? SC_0 : SC_1 + digit - 1);
}

// n 1-12.
constexpr uint8_t sc_function_key(int n) {
    return static_cast<uint8_t>(n <= 10 ? SC_F1 + n - 1 : SC_F11 + n - 11);
}

constexpr uint8_t sc_break(uint8_t make) {
    return static_cast<uint8_t>(make | SC_BREAK_BIT);
}

} // namespace kelvaron
