// The orderly end of every run: text mode back, disk images closed, hooks undone.
#pragma once

namespace kelvaron {

struct Machine;

constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_FATAL_ERROR = 1;

// Runs the orderly shutdown and returns the exit code the program ends with.
int shutdown(Machine& m, int exit_code);

} // namespace kelvaron
