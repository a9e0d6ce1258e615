#include "bus/slots.h"

#include "cards/disk/controller.h"
#include "cards/language/language_card.h"
#include "machine/machine.h"

namespace kelvaron {

// Slot 0 holds the Language Card and slot 6 the Disk II; slot 2 will hold the Super Serial
// Card. A card that is not built yet sits in its slot as an empty slot.
const std::array<const CardType*, 8> slot_table{
    &language_card, &empty_slot, &empty_slot,           &empty_slot,
    &empty_slot,    &empty_slot, &disk_controller_card, &empty_slot,
};

void slot_init_all(Machine& m) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        slot_table[slot]->init(m, slot);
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
