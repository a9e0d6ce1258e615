// Data access through the page tables, and the plain-memory handlers that most pages use.
#pragma once

#include "machine/machine.h"

#include <atomic>

namespace kelvaron {

uint8_t memory_read(Machine& m, uint16_t address);
void memory_write(Machine& m, uint16_t address, uint8_t value);
void discard_write(Machine& m, uint16_t address, uint8_t value);

inline uint8_t read_byte(Machine& m, uint16_t address) {
    return m.bus.page_read_handlers[address >> 8](m, address);
}

inline void write_byte(Machine& m, uint16_t address, uint8_t value) {
    m.bus.page_write_handlers[address >> 8](m, address, value);
}

// The keyboard latch lives at $C000 of the memory image and is written from the input
// thread, so it is only ever touched through these.
inline std::atomic_ref<uint8_t> keyboard_latch(Machine& m) {
    return std::atomic_ref<uint8_t>(m.bus.memory_image[KEYBOARD_LATCH_ADDRESS]);
}

} // namespace kelvaron
