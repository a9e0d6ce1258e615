#include "machine/machine.h"

#include "bus/page_map.h"
#include "cpu/cpu.h"
#include "machine/apple_devices.h"

namespace kelvaron {

Machine::Machine(Platform& host, const MachineConfig& machine_config)
    : platform(host), config(machine_config), adapter(machine_config.adapter) {
    bus.machine = this;
    install_initial_page_map(*this);
    install_apple_devices(*this);
}

void reset(Machine& m) {
    reset(m.cpu, m.bus.memory_image);
}

} // namespace kelvaron
