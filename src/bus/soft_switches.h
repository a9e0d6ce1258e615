// The 128 soft switches of $C000-$C07F: every one starts as open bus (a read gives 2n, a
// write does nothing); the devices that own switches install their own handlers over them.
#pragma once

#include <cstdint>

namespace kelvaron {

struct Machine;

void install_soft_switches(Machine& m);

uint8_t open_bus_read(Machine& m, uint16_t address);
void ignore_write(Machine& m, uint16_t address, uint8_t value);

constexpr uint8_t open_bus_value(uint16_t address) {
    return static_cast<uint8_t>((address & 0x7F) * 2);
}

// A switch that acts on every access, read or write; a read gives the open-bus value.
template <void (*action)(Machine&)> uint8_t acting_read(Machine& m, uint16_t address) {
    action(m);
    return open_bus_value(address);
}

template <void (*action)(Machine&)> void acting_write(Machine& m, uint16_t, uint8_t) {
    action(m);
}

} // namespace kelvaron
