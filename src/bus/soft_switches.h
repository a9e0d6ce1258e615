// The 128 soft switches of $C000-$C07F: keyboard data and strobe here, the others installed by
// the devices that own them. A read with no value of its own gives the open-bus value 2n.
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

} // namespace kelvaron
