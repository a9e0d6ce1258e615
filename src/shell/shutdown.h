// The orderly end of every run: text mode back, disk images closed, hooks undone.
#pragma once

#include "machine/emulator.h"

namespace kelvaron {

struct Machine;

// Runs the orderly shutdown and returns the exit code the program ends with.
int shutdown(Machine& m, int exit_code);

} // namespace kelvaron
