// Reads the host settings from the environment, or reports the bad value and exits.
#pragma once

#include "hosts/common/host_settings.h"

#include <cstdio>
#include <cstdlib>

namespace kelvaron {

inline HostSettings host_settings_or_exit() {
    const HostSettingsResult result =
        read_host_settings([](const char* name) { return std::getenv(name); });
    if (!result.error.empty()) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        std::exit(2);
    }
    return result.settings;
}

} // namespace kelvaron
