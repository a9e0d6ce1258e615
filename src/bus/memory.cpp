/*
 * Routes each data access by the high byte of its address and supplies handlers that work straight
 * on the memory image.
 */
#include "bus/memory.h"

#include "bus/bus_state.h"

namespace kelvaron {

uint8_t memory_read(Machine& m, uint16_t address) {
    return bus_of(m).memory_image[address];
}

void memory_write(Machine& m, uint16_t address, uint8_t value) {
    bus_of(m).memory_image[address] = value;
}

void discard_write(Machine&, uint16_t, uint8_t) {}

// $1234 goes to the handler of page 12h with its full address, so one handler can serve many
// pages.
uint8_t read_byte(Machine& m, uint16_t address) {
    return bus_of(m).page_read_handlers[address >> 8](m, address);
}

void write_byte(Machine& m, uint16_t address, uint8_t value) {
    bus_of(m).page_write_handlers[address >> 8](m, address, value);
}

uint8_t& keyboard_latch(Machine& m) {
    return bus_of(m).memory_image[KEYBOARD_LATCH_ADDRESS];
}

uint8_t keyboard_latch_read(Machine& m, uint16_t) {
    return keyboard_latch(m);
}

} // namespace kelvaron
