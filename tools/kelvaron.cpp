// kelvaron: the emulator in a desktop window. The command line is the option letters.
#include "hosts/common/host_settings_from_environment.h"
#include "hosts/sdl/sdl_platform.h"
#include "machine/machine.h"
#include "shell/options.h"

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace kelvaron;
    const HostSettings settings = host_settings_or_exit();
    SdlPlatform platform(settings);
    auto machine = std::make_unique<Machine>(platform, machine_config(settings));
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return platform.run_program(*machine, command_tail_from_arguments(arguments));
}
