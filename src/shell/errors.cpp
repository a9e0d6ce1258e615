#include "shell/errors.h"

#include "machine/machine.h"
#include "platform/platform.h"
#include "shell/shutdown.h"

namespace kelvaron {

int fatal_error(Machine& m, uint8_t code) {
    report_error(m, code);
    if (!m.run.start_error_hint.empty()) m.platform.write_stderr(m.run.start_error_hint + "\n");
    // A failed start-up must not look like success to the caller.
    return shutdown(m, EXIT_FATAL_ERROR);
}

} // namespace kelvaron
