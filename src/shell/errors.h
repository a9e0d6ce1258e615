// The fatal-error path of the start-up: the numbered message, then the orderly shutdown.
#pragma once

#include "machine/start_errors.h"

namespace kelvaron {

// report_error followed by the shutdown; returns the exit code the run ends with (1).
int fatal_error(Machine& m, uint8_t code);

} // namespace kelvaron
