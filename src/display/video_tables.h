// The display's lookup tables: where an Apple screen byte lands in adapter memory (offsets by
// k = address AND 7Fh and by the 128-byte block number), what a text or low-resolution byte
// becomes (character and attribute), the CGA high-resolution pixel patterns, the EGA colour
// pattern table and the EGA palettes.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

// Marks the eight bytes of each 128-byte block that the screen does not show.
constexpr uint16_t NOT_SHOWN = 0xFFFF;
constexpr int SHOWN_PER_BLOCK = 120;

// --- text and low resolution -----------------------------------------------------------------

// Cell offset of position k in its block: row 8g, column c.
constexpr std::array<uint16_t, 128> TEXT_OFFSET_BY_K = [] {
    std::array<uint16_t, 128> table{};
    for (int k = 0; k < 128; ++k)
        table[k] = k < SHOWN_PER_BLOCK ? static_cast<uint16_t>((k / 40) * 8 * 80 + (k % 40) * 2)
                                       : NOT_SHOWN;
    return table;
}();

// Cell offset of block b (row b within each third of the screen).
constexpr std::array<uint16_t, 8> TEXT_OFFSET_BY_B{0, 80, 160, 240, 320, 400, 480, 560};

// Cell offsets from here on lie in the mixed screen's text rows 20-23.
constexpr uint16_t MIXED_TEXT_OFFSET = 0x640;

constexpr uint16_t cell(uint8_t character, uint8_t attribute) {
    return static_cast<uint16_t>(character | attribute << 8);
}

constexpr uint8_t INVERSE = 0x70;
constexpr uint8_t FLASHING = 0x87;
constexpr uint8_t NORMAL = 0x07;
constexpr uint8_t FULL_BLOCK = 0xDB;
constexpr uint8_t UPPER_HALF_BLOCK = 0xDF;

// Character (low byte) and attribute (high byte) of every Apple text byte.
constexpr std::array<uint16_t, 256> CHARACTER_TABLE = [] {
    std::array<uint16_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const auto byte = static_cast<uint8_t>(v);
        if (v < 0x20)
            table[v] = cell(byte + 0x40, INVERSE);
        else if (v < 0x40)
            table[v] = cell(byte, INVERSE);
        else if (v < 0x60)
            table[v] = cell(byte, FLASHING);
        else if (v == 0x60)
            table[v] = cell(FULL_BLOCK, FLASHING);
        else if (v < 0x80)
            table[v] = cell(byte - 0x40, FLASHING);
        else if (v < 0xA0)
            table[v] = cell(byte - 0x40, NORMAL);
        else if (v < 0xC0)
            table[v] = cell(byte - 0x80, NORMAL);
        else if (v < 0xE0)
            table[v] = cell(byte - 0x80, NORMAL);
        else if (v == 0xE0)
            table[v] = cell(0x20, NORMAL);
        else if (v < 0xFB)
            table[v] = cell(byte - 0x80, NORMAL);
        else
            table[v] = cell(byte - 0xC0, NORMAL);
    }
    return table;
}();

// The mixed screen's text rows on the EGA path, where the low-resolution palette is loaded:
// attribute t becomes (t x 2) AND AAh.
constexpr std::array<uint16_t, 256> EGA_MIXED_TEXT_TABLE = [] {
    std::array<uint16_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        const uint8_t attribute = static_cast<uint8_t>((CHARACTER_TABLE[v] >> 8) * 2 & 0xAA);
        table[v] = cell(static_cast<uint8_t>(CHARACTER_TABLE[v]), attribute);
    }
    return table;
}();

// Apple colour number -> CGA colour number.
constexpr std::array<uint8_t, 16> CGA_COLOUR_MAP{0, 13, 1, 5,  2,  8,  9, 11,
                                                 6, 4,  7, 12, 10, 14, 3, 15};

// Low-resolution block cells of the CGA path: the upper half block, the upper colour as the
// foreground and the lower colour as the background.
constexpr std::array<uint16_t, 256> CGA_LORES_CELL = [] {
    std::array<uint16_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[v] = cell(UPPER_HALF_BLOCK,
                        static_cast<uint8_t>(CGA_COLOUR_MAP[v >> 4] * 16 + CGA_COLOUR_MAP[v & 15]));
    return table;
}();

// --- high resolution -----------------------------------------------------------------------------

// Byte column c (0-39) of position k, for the shown positions.
constexpr std::array<uint8_t, 128> HIRES_COLUMN_BY_K = [] {
    std::array<uint8_t, 128> table{};
    for (int k = 0; k < 128; ++k)
        table[k] = static_cast<uint8_t>(k < SHOWN_PER_BLOCK ? k % 40 : 0);
    return table;
}();

// CGA (mode 04h): line y = 64g + 8b + a starts at (y AND 1) x 2000h + (y div 2) x 80, and
// byte column c at byte 7c div 4 of its line. The k part holds g and c, the i part a and b.
constexpr std::array<uint16_t, 128> CGA_HIRES_OFFSET_BY_K = [] {
    std::array<uint16_t, 128> table{};
    for (int k = 0; k < 128; ++k)
        table[k] = k < SHOWN_PER_BLOCK
                       ? static_cast<uint16_t>((k / 40) * 32 * 80 + (7 * (k % 40)) / 4)
                       : NOT_SHOWN;
    return table;
}();

constexpr std::array<uint16_t, 64> CGA_HIRES_OFFSET_BY_I = [] {
    std::array<uint16_t, 64> table{};
    for (int i = 0; i < 64; ++i) {
        const int a = i / 8;
        const int b = i % 8;
        table[i] = static_cast<uint16_t>((a & 1) * 0x2000 + (4 * b + a / 2) * 80);
    }
    return table;
}();

// The seven 2-bit pixel values of a byte's pixel pattern (leftmost pixel in bits 13-12): a lit
// pixel is 2 at even x and 1 at odd x; index 0 for even byte columns, 1 for odd ones.
constexpr std::array<std::array<uint16_t, 128>, 2> CGA_PIXEL_PATTERN = [] {
    std::array<std::array<uint16_t, 128>, 2> table{};
    for (int parity = 0; parity < 2; ++parity)
        for (int bits = 0; bits < 128; ++bits) {
            unsigned pattern = 0;
            for (int p = 0; p < 7; ++p) {
                const unsigned value = (bits >> p) & 1 ? ((parity + p) % 2 == 0 ? 2 : 1) : 0;
                pattern |= value << (2 * (6 - p));
            }
            table[parity][bits] = static_cast<uint16_t>(pattern);
        }
    return table;
}();

// Pixel position of a byte's first pixel within its first adapter byte, by c mod 4.
constexpr std::array<uint8_t, 4> CGA_PIXEL_SHIFT{0, 3, 2, 1};

// EGA (mode 0Dh): line y starts at 40y in its page; a write's 8-pixel window starts at
// x0 = 7c (even c) or 7c - 1 (odd c), in adapter byte x0 div 8.
constexpr std::array<uint16_t, 128> EGA_HIRES_OFFSET_BY_K = [] {
    std::array<uint16_t, 128> table{};
    for (int k = 0; k < 128; ++k) {
        const int c = k % 40;
        const int x0 = c % 2 == 0 ? 7 * c : 7 * c - 1;
        table[k] =
            k < SHOWN_PER_BLOCK ? static_cast<uint16_t>((k / 40) * 64 * 40 + x0 / 8) : NOT_SHOWN;
    }
    return table;
}();

constexpr std::array<uint16_t, 64> EGA_HIRES_OFFSET_BY_I = [] {
    std::array<uint16_t, 64> table{};
    for (int i = 0; i < 64; ++i)
        table[i] = static_cast<uint16_t>((8 * (i % 8) + i / 8) * 40);
    return table;
}();

// x0 mod 8 by c mod 8.
constexpr std::array<uint8_t, 8> EGA_WINDOW_POSITION{0, 6, 6, 4, 4, 2, 2, 0};

struct PlanePattern {
    uint8_t plane2;
    uint8_t plane1;
};

// Planes 2 and 1 (bit 7 = w0) of every 8-pixel window pattern j (bit i = pixel wi lit): pairs
// are black, colour A (left lit), colour B (right lit) or white; lit pixels meeting across a
// pair boundary turn white (w1/w2 and w3/w4 both, w5/w6 only w6).
constexpr std::array<PlanePattern, 256> EGA_COLOUR_PATTERN = [] {
    enum Code { black, white, colour_a, colour_b };
    std::array<PlanePattern, 256> table{};
    for (int j = 0; j < 256; ++j) {
        const auto lit = [j](int i) { return ((j >> i) & 1) != 0; };
        Code codes[8]{};
        for (int pair = 0; pair < 4; ++pair) {
            const bool left = lit(2 * pair);
            const bool right = lit(2 * pair + 1);
            const Code code = left && right ? white : left ? colour_a : right ? colour_b : black;
            codes[2 * pair] = code;
            codes[2 * pair + 1] = code;
        }
        if (lit(1) && lit(2)) codes[1] = codes[2] = white;
        if (lit(3) && lit(4)) codes[3] = codes[4] = white;
        if (lit(5) && lit(6)) codes[6] = white;
        uint8_t plane2 = 0;
        uint8_t plane1 = 0;
        for (int i = 0; i < 8; ++i) {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> i);
            if (codes[i] == colour_a || codes[i] == colour_b) plane2 |= bit;
            if (codes[i] == white || codes[i] == colour_b) plane1 |= bit;
        }
        table[j] = {plane2, plane1};
    }
    return table;
}();

// --- EGA palettes: 16 registers and the border
// -----------------------------------------------------

using Palette = std::array<uint8_t, 17>;

constexpr Palette TEXT_PALETTE_ENHANCED{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                        0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
constexpr Palette TEXT_PALETTE_NORMAL{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10,
                                      0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
constexpr Palette LORES_PALETTE_ENHANCED{0x00, 0x04, 0x01, 0x05, 0x02, 0x38, 0x03, 0x39, 0x14,
                                         0x3C, 0x07, 0x2D, 0x3A, 0x3E, 0x3B, 0x3F, 0x00};
constexpr Palette LORES_PALETTE_NORMAL{0x00, 0x15, 0x01, 0x05, 0x02, 0x10, 0x11, 0x13, 0x06,
                                       0x04, 0x07, 0x14, 0x12, 0x16, 0x03, 0x17, 0x00};
constexpr Palette HIRES_PALETTE{0x00, 0x00, 0x17, 0x17, 0x15, 0x11, 0x12, 0x14, 0x00,
                                0x00, 0x17, 0x17, 0x15, 0x11, 0x12, 0x14, 0x00};

} // namespace kelvaron
