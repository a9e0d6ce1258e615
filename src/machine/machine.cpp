#include "machine/machine.h"

#include "bus/page_map.h"
#include "machine/apple_cards.h"
#include "platform/platform.h"

namespace kelvaron {

Machine::Machine(Platform& host, const MachineConfig& machine_config)
    : platform(host), adapter(host.adapter()), config(machine_config) {
    bus.machine = this;
    install_initial_page_map(*this);
    install_apple_cards(*this);
}

} // namespace kelvaron
