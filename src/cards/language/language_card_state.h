// State of the Language Card: where reads of $D000-$FFFF come from, whether and where writes
// go, the card's 32 KB of RAM and the copy of the system ROM it puts back over its RAM.
#pragma once

#include "bus/bus_state.h"

#include <cstddef>
#include <cstdint>

namespace kelvaron {

constexpr std::size_t LC_BANK_SIZE = 0x1000;
constexpr std::size_t LC_UPPER_AREA_SIZE = 0x2000;
// One set: bank 1 for $D000-$DFFF, bank 2 for $D000-$DFFF, then $E000-$FFFF.
constexpr std::size_t LC_SET_SIZE = 2 * LC_BANK_SIZE + LC_UPPER_AREA_SIZE;
constexpr std::size_t LC_RAM_SIZE = 2 * LC_SET_SIZE;
constexpr std::size_t LC_ROM_COPY_SIZE = LC_BANK_SIZE + LC_UPPER_AREA_SIZE;

constexpr uint8_t LC_SET_A = 0;
constexpr uint8_t LC_SET_B = 1;

struct LanguageCardState {
    uint8_t lc_last_switch = 0;
    bool lc_write_enabled = false;
    // The image's $D000-$FFFF holds a copy of the card's RAM rather than the ROM.
    bool lc_ram_mapped = false;
    // The $D000 bank (1 or 2) and the set that writes reach; meaningful once writing is on.
    uint8_t lc_write_bank = 2;
    uint8_t lc_write_set = LC_SET_A;
    MemoryBlock lc_ram;
    MemoryBlock lc_rom_copy;
};

} // namespace kelvaron
