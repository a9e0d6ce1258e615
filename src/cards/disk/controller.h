// The Disk II controller card for slot 6: its sixteen switches at $C0E0-$C0EF and its
// boot ROM page.
#pragma once

#include "bus/slots.h"

namespace kelvaron {

// The byte a read of the data latch gets when no nibble is ready: twice the slot number.
constexpr uint8_t disk_open_bus(int slot) {
    return static_cast<uint8_t>(2 * slot);
}
// What the data latch answers for a drive without a disk.
constexpr uint8_t DISK_NO_DISK = 0xF3;

extern const CardType disk_controller_card;

// What a read of the switch would return, with no side effect: no step, no click, no track
// load, no nibble taken. A track not yet loaded shows the open-bus value.
uint8_t disk_peek(const Machine& m, int slot, uint16_t address);

} // namespace kelvaron
