#include "bus/soft_switches.h"

#include "bus/memory.h"

namespace kelvaron {
namespace {

uint8_t keyboard_data_read(Machine& m, uint16_t) {
    return keyboard_latch(m).load(std::memory_order_relaxed);
}

void clear_strobe(Machine& m) {
    keyboard_latch(m).fetch_and(0x7F, std::memory_order_relaxed);
}

uint8_t keyboard_strobe_read(Machine& m, uint16_t address) {
    clear_strobe(m);
    return open_bus_value(address);
}

void keyboard_strobe_write(Machine& m, uint16_t, uint8_t) {
    clear_strobe(m);
}

} // namespace

uint8_t open_bus_read(Machine&, uint16_t address) {
    return open_bus_value(address);
}

void ignore_write(Machine&, uint16_t, uint8_t) {}

void install_soft_switches(Machine& m) {
    auto& bus = m.bus;
    for (int n = 0; n < 128; ++n) {
        bus.c0_read_handlers[n] = open_bus_read;
        bus.c0_write_handlers[n] = ignore_write;
    }
    for (int n = 0x00; n <= 0x0F; ++n)
        bus.c0_read_handlers[n] = keyboard_data_read;
    for (int n = 0x10; n <= 0x1F; ++n) {
        bus.c0_read_handlers[n] = keyboard_strobe_read;
        bus.c0_write_handlers[n] = keyboard_strobe_write;
    }
}

} // namespace kelvaron
