// The Language Card for slot 0: bank-switched RAM over the ROM area, chosen by its sixteen
// switches at $C080-$C08F.
#pragma once

#include "bus/slots.h"

#include <cstdint>

namespace kelvaron {

extern const CardType language_card;

// The card's two write handlers over $D000-$FFFF; its init installs them once the RAM exists,
// and a restored machine again.
void install_language_card_writes(Machine& m);

// Bits 0-1 of a switch number 00 and 11 show the card's RAM at $D000-$FFFF, 01 and 10 the ROM.
constexpr bool lc_switch_reads_ram(uint8_t s) {
    return (s & 3) == 0 || (s & 3) == 3;
}

// What a read of the switch at the address answers: its number, plus $80 when it shows RAM.
// It depends on nothing else, so it doubles as the side-effect-free peek.
constexpr uint8_t lc_switch_answer(uint16_t address) {
    const uint8_t s = address & 0x0F;
    return static_cast<uint8_t>(s | (lc_switch_reads_ram(s) ? 0x80 : 0));
}

} // namespace kelvaron
