/*
 * Starts the cards in slot order and supplies simple operations for card types to share.
 */
#include "bus/slots.h"

#include "bus/bus_state.h"

namespace kelvaron {

// Every slot needs a type beforehand, even an empty one. After a failure the later slots remain
// uninitialised.
uint8_t slot_init_all(Machine& m) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (const uint8_t error = bus_of(m).slots[slot].type->init(m, slot); error != NO_CARD_ERROR)
            return error;
    return NO_CARD_ERROR;
}

void card_no_op() {}

uint8_t card_read_memory(Machine& m, int, uint16_t address) {
    return bus_of(m).memory_image[address];
}

void card_write_memory(Machine& m, int, uint16_t address, uint8_t value) {
    bus_of(m).memory_image[address] = value;
}

void card_drop_write(Machine&, int, uint16_t, uint8_t) {}

} // namespace kelvaron
