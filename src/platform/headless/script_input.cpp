/*
 * Leaves the script commands as they are, adding none for input.
 */
#include "platform/headless/script.h"

namespace kelvaron {

void add_input_commands(ScriptCommands&) {}

} // namespace kelvaron
