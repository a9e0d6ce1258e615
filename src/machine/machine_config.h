// What shapes the machine before it starts: the adapter it has and where its files are.
#pragma once

#include "adapter/adapter_kind.h"

#include <array>
#include <string>

namespace kelvaron {

struct MachineConfig {
    AdapterChoice adapter = AdapterChoice::ega;
    // The folder of iip.img, dsk.img and ser.img; empty: the current folder.
    std::string rom_folder;
    // The images of drive 1 and drive 2 in place of the default names; empty: the default.
    std::array<std::string, 2> disk_images;
};

// The default configuration with another adapter.
inline MachineConfig with_adapter(AdapterChoice adapter) {
    MachineConfig config;
    config.adapter = adapter;
    return config;
}

} // namespace kelvaron
