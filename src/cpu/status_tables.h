// Conversion of the status byte between the internal order and the 6502's stack order.
// Both tables are pure bit permutations.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

namespace detail {
// For each internal bit, the 6502 bit it becomes.
constexpr std::array<int, 8> INTERNAL_TO_6502_BIT{0, 3, 2, 6, 4, 5, 1, 7};

constexpr std::array<uint8_t, 256> make_status_table(bool to_6502) {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int out = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int mapped = INTERNAL_TO_6502_BIT[bit];
            if (to_6502) {
                if (v & (1 << bit)) out |= 1 << mapped;
            } else {
                if (v & (1 << mapped)) out |= 1 << bit;
            }
        }
        table[v] = static_cast<uint8_t>(out);
    }
    return table;
}
} // namespace detail

constexpr std::array<uint8_t, 256> STATUS_TO_6502 = detail::make_status_table(true);
constexpr std::array<uint8_t, 256> STATUS_FROM_6502 = detail::make_status_table(false);

static_assert(STATUS_TO_6502[0x40] == 0x02);
static_assert(STATUS_TO_6502[0x08] == 0x40);
static_assert(STATUS_FROM_6502[0x0C] == 0x06);

} // namespace kelvaron
