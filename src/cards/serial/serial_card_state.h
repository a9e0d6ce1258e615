// The Super Serial Card's state: its ACIA registers as last written, its two DIP switch
// banks, its ROM and the UART model the registers are carried onto.
#pragma once

#include "bus/bus_state.h"
#include "cards/serial/uart.h"

#include <cstdint>

namespace kelvaron {

constexpr std::size_t SSC_ROM_SIZE = 2048;
constexpr uint8_t SSC_SWITCHES_1_INITIAL = 0x8C;
constexpr uint8_t SSC_SWITCHES_2_INITIAL = 0x72;

struct SerialCardState {
    // Set once the card's start-up has run; the reset does nothing before.
    bool initialised = false;
    uint8_t ssc_control = 0;
    uint8_t ssc_command = 0;
    // OR-ed into the modem status so that the carrier always reads as present.
    uint8_t ssc_modem_mask = 0x80;
    // The DIP switches; only the switch panel changes them, and a read of bank 2 clears
    // bit 0, where the CTS line is shown.
    uint8_t ssc_switches_1 = SSC_SWITCHES_1_INITIAL;
    uint8_t ssc_switches_2 = SSC_SWITCHES_2_INITIAL;
    // The slot whose expansion ROM $C800-$CFFF of the memory image holds, or NO_SLOT.
    int expansion_rom_slot = NO_SLOT;
    // The 2048 bytes of ser.img, once loaded.
    MemoryBlock ssc_rom;
    UartState uart;
};

} // namespace kelvaron
