// What shapes the machine before it starts: the adapter it has and where its files are.
#pragma once

#include "adapter/adapter_kind.h"

#include <array>
#include <string>

namespace kelvaron {

struct MachineConfig {
    AdapterChoice adapter = AdapterChoice::ega;
};

} // namespace kelvaron
