// Data access through the page tables, and the plain-memory handlers that most pages use.
#pragma once

#include "bus/bus_state.h"

#include <cstdint>

namespace kelvaron {

// memory_read and memory_write are declared with the page tables (bus/bus_state.h).
void discard_write(Machine& m, uint16_t address, uint8_t value);

uint8_t read_byte(Machine& m, uint16_t address);
void write_byte(Machine& m, uint16_t address, uint8_t value);

// The keyboard latch lives at $C000 of the memory image.
uint8_t& keyboard_latch(Machine& m);

// The read handler of $C000-$C00F: the latch, with no side effect. Keys arrive only between
// the processor's slices, so within one it changes only through the strobe switch.
uint8_t keyboard_latch_read(Machine& m, uint16_t address);

} // namespace kelvaron
