/*
 * Wraps saving and loading so that the outcome reaches the user as notifications and the caller as
 * a bool. A refused save or load gives one line with the reason; a load that worked gives its own
 * line first and then the notes.
 */
#include "machine/state_notices.h"

#include "machine/machine.h"
#include "machine/run_loop.h"
#include "machine/save_state.h"

namespace kelvaron {
namespace {

void tell(Machine& m, Notification::Kind kind, const std::string& path, std::string text) {
    notify(m, {kind, -1, -1, path, std::move(text)});
}

} // namespace

bool save_state_and_notify(Machine& m, const std::string& path) {
    const StateOutcome outcome = save_state(m, path);
    if (!outcome.ok()) {
        tell(m, Notification::Kind::state_refused, path,
             "Cannot save the state to " + path + ": " + outcome.error);
        return false;
    }
    tell(m, Notification::Kind::state_saved, path, "State saved to " + path);
    return true;
}

bool load_state_and_notify(Machine& m, const std::string& path) {
    const StateOutcome outcome = load_state(m, path);
    if (!outcome.ok()) {
        tell(m, Notification::Kind::state_refused, path,
             "Cannot load the state " + path + ": " + outcome.error +
                 "; the machine goes on as it was");
        return false;
    }
    tell(m, Notification::Kind::state_loaded, path, "State loaded from " + path);
    // Notes come with a load that worked, so a drive left empty does not turn the result into
    // false.
    for (const std::string& note : outcome.notes)
        tell(m, Notification::Kind::message, path, note);
    return true;
}

} // namespace kelvaron
