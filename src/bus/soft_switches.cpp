/*
 * Fills the bus's read and write handler tables with open-bus defaults, so it must run before
 * devices install handlers, which it would overwrite.
 */
#include "bus/soft_switches.h"

#include "bus/bus_state.h"

namespace kelvaron {

uint8_t open_bus_read(Machine&, uint16_t address) {
    return open_bus_value(address);
}

void ignore_write(Machine&, uint16_t, uint8_t) {}

void install_soft_switches(Machine& m) {
    auto& bus = bus_of(m);
    for (int n = 0; n < 128; ++n) {
        bus.c0_read_handlers[n] = open_bus_read;
        bus.c0_write_handlers[n] = ignore_write;
    }
}

} // namespace kelvaron
