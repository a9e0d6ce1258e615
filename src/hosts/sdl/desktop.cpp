#include "hosts/sdl/desktop.h"

#include "hosts/common/host_settings_from_environment.h"
#include "hosts/sdl/sdl_platform.h"

#include <memory>

namespace kelvaron {

int run_desktop(const std::vector<std::string>& arguments) {
    const HostSettings settings = host_settings_or_exit();
    // --dap: the debug adapter on standard input and output; the launch names the letters.
    std::vector<std::string> letters = arguments;
    const bool dap = std::erase(letters, std::string("--dap")) > 0;
    // Large (the machine's buffers): on the heap, not the stack.
    auto platform = std::make_unique<SdlPlatform>(settings, dap);
    return platform->run_program(Emulator::command_tail(letters));
}

} // namespace kelvaron
