/*
 * Wraps saving and loading a machine's state so that the outcome is told on the platform's
 * standard error and handed back as a bool.
 */
#include "hosts/common/state_files.h"

#include "machine/machine.h"
#include "machine/save_state.h"
#include "platform/platform.h"

namespace kelvaron {

bool save_state_and_report(Machine& m, const std::string& path) {
    const StateOutcome outcome = save_state(m, path);
    if (!outcome.ok()) {
        m.platform.write_stderr("Cannot save the state to " + path + ": " + outcome.error + "\n");
        return false;
    }
    m.platform.write_stderr("State saved to " + path + "\n");
    return true;
}

bool load_state_and_report(Machine& m, const std::string& path) {
    const StateOutcome outcome = load_state(m, path);
    if (!outcome.ok()) {
        m.platform.write_stderr("Cannot load the state " + path + ": " + outcome.error +
                                "; the machine goes on as it was\n");
        return false;
    }
    m.platform.write_stderr("State loaded from " + path + "\n");
    // Notes come only with a load that succeeded, each on its own line after the success message,
    // so a load can return true and still have something to report.
    for (const std::string& note : outcome.notes)
        m.platform.write_stderr(note + "\n");
    return true;
}

} // namespace kelvaron
