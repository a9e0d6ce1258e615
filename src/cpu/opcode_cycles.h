// The cycles charged for each opcode. They pace the emulation and feed the disk's slow-mode
// nibble timing; a count is charged unchanged, with nothing extra for page crossings, taken
// branches or decimal mode, and some values differ on purpose from a real 65C02's (BRA 7, the
// (zp) forms 2, PHX/PHY/PLX/PLY 2, the bit instructions 2).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelvaron {

inline constexpr std::array<uint8_t, 256> opcode_cycles{
    7, 6, 2, 2, 3, 3, 5, 2, 3, 2, 2, 2, 4, 4, 6, 2, // 0x
    2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2, // 1x
    6, 6, 2, 2, 3, 3, 5, 2, 4, 2, 2, 2, 4, 4, 6, 2, // 2x
    2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2, // 3x
    6, 6, 2, 2, 3, 3, 5, 2, 3, 2, 2, 2, 3, 4, 6, 2, // 4x
    2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2, // 5x
    6, 6, 2, 2, 3, 3, 5, 2, 4, 2, 2, 2, 5, 4, 6, 2, // 6x
    2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2, // 7x
    7, 6, 2, 2, 3, 3, 3, 2, 2, 2, 2, 2, 4, 4, 4, 2, // 8x
    2, 6, 2, 2, 4, 4, 4, 2, 2, 5, 2, 2, 4, 5, 7, 2, // 9x
    2, 6, 2, 2, 3, 3, 3, 2, 2, 2, 2, 2, 4, 4, 4, 2, // Ax
    2, 5, 2, 2, 4, 4, 4, 2, 2, 4, 2, 2, 4, 4, 4, 2, // Bx
    2, 6, 2, 2, 3, 3, 5, 2, 2, 2, 2, 2, 4, 4, 6, 2, // Cx
    2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2, // Dx
    2, 6, 2, 2, 3, 3, 5, 2, 2, 2, 2, 2, 4, 4, 6, 2, // Ex
    2, 5, 2, 2, 4, 4, 6, 2, 2, 4, 2, 2, 4, 4, 7, 2, // Fx
};

inline constexpr uint8_t MAX_OPCODE_CYCLES =
    *std::max_element(opcode_cycles.begin(), opcode_cycles.end());

} // namespace kelvaron
