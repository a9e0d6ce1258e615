// Colours of the emulated adapter: the sixteen CGA colours of a colour display (with its
// brown), and the two EGA palette register formats.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

constexpr std::array<uint32_t, 16> CGA_RGB{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The BIOS mode 04h colours of a CGA: background black, palette 1 at high intensity.
constexpr std::array<uint32_t, 4> CGA_MODE_04_RGB{CGA_RGB[0], CGA_RGB[11], CGA_RGB[13],
                                                  CGA_RGB[15]};

// 64-colour format (enhanced display, 350-line modes): bits 0-2 blue, green, red at two
// thirds, bits 3-5 the same at one third.
constexpr uint32_t ega_rgb_64(uint8_t value) {
    const auto level = [value](int high, int low) {
        return static_cast<uint32_t>(((value >> high) & 1) * 0xAA + ((value >> low) & 1) * 0x55);
    };
    return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

// 16-colour format (200-line modes, and every mode on a normal colour display): bits 0-2 blue,
// green, red, bit 4 intensity; the display turns dark yellow into brown.
constexpr uint32_t ega_rgb_16(uint8_t value) {
    const unsigned index = (value & 0x07) | ((value >> 1) & 0x08);
    return CGA_RGB[index];
}

} // namespace kelvaron
