#include "bus/memory.h"

namespace kelvaron {

uint8_t memory_read(Machine& m, uint16_t address) {
    return m.bus.memory_image[address];
}

void memory_write(Machine& m, uint16_t address, uint8_t value) {
    m.bus.memory_image[address] = value;
}

void discard_write(Machine&, uint16_t, uint8_t) {}

} // namespace kelvaron
