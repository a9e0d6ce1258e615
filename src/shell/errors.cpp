#include "shell/errors.h"

#include "shell/shutdown.h"

namespace kelvaron {

int fatal_error(Machine& m, uint8_t code) {
    report_error(m, code);
    // A failed start-up must not look like success to the caller.
    return shutdown(m, EXIT_FATAL_ERROR);
}

} // namespace kelvaron
