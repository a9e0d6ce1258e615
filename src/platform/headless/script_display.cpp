/*
 * Leaves the script commands as they are, adding none for display.
 */
#include "platform/headless/script.h"

namespace kelvaron {

void add_display_commands(ScriptCommands&) {}

} // namespace kelvaron
