#include "machine/machine.h"

#include "bus/page_map.h"
#include "platform/platform.h"

namespace kelvaron {

Machine::Machine(Platform& host) : platform(host), adapter(host.adapter()) {
    install_initial_page_map(*this);
}

} // namespace kelvaron
