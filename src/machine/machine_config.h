// What shapes the machine before it starts: its adapter, the card in each slot and where its
// files are. Hosts fill it in through the facade (machine/emulator.h), which defines it.
#pragma once

#include "machine/emulator.h"

namespace kelvaron {

// The default configuration with another adapter.
inline MachineConfig with_adapter(AdapterChoice adapter) {
    MachineConfig config;
    config.adapter = adapter;
    return config;
}

} // namespace kelvaron
