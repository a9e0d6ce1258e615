// Script commands for the Disk II: the disk speed, as item 5 of the main control panel sets it.
#include "hosts/headless/script.h"

#include "machine/machine.h"

namespace kelvaron {

void add_disk_commands(ScriptCommands& commands) {
    commands["disk-speed"] = [](ScriptContext& c, const std::string& argument) {
        if (argument == "slow")
            c.machine.disk_timing.disk_speed_slow = 1;
        else if (argument == "fast")
            c.machine.disk_timing.disk_speed_slow = 0;
        else
            throw ScriptError("expected slow or fast, got \"" + argument + "\"");
    };
}

} // namespace kelvaron
