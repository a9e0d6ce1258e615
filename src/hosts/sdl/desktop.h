// The desktop program: the host settings from the environment, the window, the machine.
#pragma once

#include <string>
#include <vector>

namespace kelvaron {

// Runs kelvaron with the option letters; returns the exit code.
int run_desktop(const std::vector<std::string>& arguments);

} // namespace kelvaron
