// Script commands for the Disk II: the disk speed, as item 5 of the main control panel sets
// it, and a drive's image, checked and changed as for every other way an image arrives.
#include "hosts/headless/script.h"

#include "machine/emulator.h"

namespace kelvaron {
namespace {


} // namespace

void add_disk_commands(ScriptCommands& commands) {
    commands["disk-speed"] = [](ScriptContext& c, const std::string& argument) {
        if (argument == "slow")
            c.emulator.set_disk_slow(true);
        else if (argument == "fast")
            c.emulator.set_disk_slow(false);
        else
            throw ScriptError("expected slow or fast, got \"" + argument + "\"");
    };
    // disk N PATH: the old image is written back and closed, the new one opened; an image that
    // is refused stops the script, and the drive keeps what it had.
    commands["disk"] = [](ScriptContext& c, const std::string& argument) {
        const auto space = argument.find(' ');
        const std::string number = argument.substr(0, space);
        if (number != "1" && number != "2")
            throw ScriptError("expected drive 1 or 2, got \"" + number + "\"");
        const std::string path = space == std::string::npos ? "" : argument.substr(space + 1);
        if (path.empty()) throw ScriptError("missing image path");
        const InsertResult result =
            c.emulator.insert_disk(MAIN_DISK_SLOT, number == "1" ? 0 : 1, path);
        if (!result.ok) throw ScriptError(result.message);
    };
}

} // namespace kelvaron
