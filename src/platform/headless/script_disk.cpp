/*
 * Leaves the script commands as they are, adding none for disks.
 */
#include "platform/headless/script.h"

namespace kelvaron {

void add_disk_commands(ScriptCommands&) {}

} // namespace kelvaron
