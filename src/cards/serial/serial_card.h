// The Super Serial Card for slot 2: ACIA registers and DIP switches at $C0A0-$C0AF, its ROM
// page and expansion ROM, carried onto an 8250 UART model and the host's serial device.
#pragma once

#include "bus/slots.h"

#include <array>
#include <cstdint>

namespace kelvaron {

struct Machine;

extern const CardType super_serial_card;

// The UART divisor for bits 0-3 of the control register (index 0: the ACIA's external clock).
constexpr std::array<uint16_t, 16> SSC_DIVISORS{0,  2304, 1536, 1048, 860, 768, 384, 192,
                                                96, 64,   48,   32,   24,  16,  12,  6};

// The UART's line control bits 0-2 (word length, stop bits) for bits 5-7 of the control
// register.
constexpr std::array<uint8_t, 8> SSC_WORD_FORMATS{0x03, 0x02, 0x01, 0x00, 0x07, 0x06, 0x05, 0x04};

// Control and command registers back to 0 and applied, the host line with them. Run at the
// processor reset and at shutdown; does nothing before the card has started.
void ssc_reset(Machine& m);

} // namespace kelvaron
