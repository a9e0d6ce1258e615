#include "bus/slots.h"

#include "machine/machine.h"

namespace kelvaron {

void slot_init_all(Machine& m) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        m.bus.slots[slot].type->init(m, slot);
}

void card_no_op() {}

uint8_t card_read_memory(Machine& m, int, uint16_t address) {
    return m.bus.memory_image[address];
}

void card_write_memory(Machine& m, int, uint16_t address, uint8_t value) {
    m.bus.memory_image[address] = value;
}

void card_drop_write(Machine&, int, uint16_t, uint8_t) {}

} // namespace kelvaron
