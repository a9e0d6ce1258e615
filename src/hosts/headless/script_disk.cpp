// Script commands for the Disk II: the disk speed, as item 5 of the main control panel sets
// it, and a drive's image, changed as the drive panel changes it.
#include "hosts/headless/script.h"

#include "cards/disk/drives.h"
#include "machine/machine.h"

namespace kelvaron {

void add_disk_commands(ScriptCommands& commands) {
    commands["disk-speed"] = [](ScriptContext& c, const std::string& argument) {
        if (argument == "slow")
            c.machine.bus.disk_timing->disk_speed_slow = 1;
        else if (argument == "fast")
            c.machine.bus.disk_timing->disk_speed_slow = 0;
        else
            throw ScriptError("expected slow or fast, got \"" + argument + "\"");
    };
    // disk N PATH: the old image is written back and closed, the new one opened; a path that
    // names no image leaves the drive empty, as in the panel.
    commands["disk"] = [](ScriptContext& c, const std::string& argument) {
        const auto space = argument.find(' ');
        const std::string number = argument.substr(0, space);
        if (number != "1" && number != "2")
            throw ScriptError("expected drive 1 or 2, got \"" + number + "\"");
        const std::string path = space == std::string::npos ? "" : argument.substr(space + 1);
        if (path.empty()) throw ScriptError("missing image path");
        if (path.size() >= IMAGE_NAME_SIZE)
            throw ScriptError("image path longer than " + std::to_string(IMAGE_NAME_SIZE - 1) +
                              " characters");
        change_image(c.machine, number == "1" ? 0 : 1, path);
    };
}

} // namespace kelvaron
