#include "hosts/sdl/desktop.h"

#include "hosts/common/host_settings_from_environment.h"
#include "hosts/sdl/sdl_platform.h"

#include <memory>

namespace kelvaron {

int run_desktop(const std::vector<std::string>& arguments) {
    const HostSettings settings = host_settings_or_exit();
    // Large (the machine's buffers): on the heap, not the stack.
    auto platform = std::make_unique<SdlPlatform>(settings);
    return platform->run_program(Emulator::command_tail(arguments));
}

} // namespace kelvaron
