// Script commands for save states: save-state and load-state, and dump-audio, the speaker since
// the state was last saved or loaded, so that the sound after a save and after a load of it
// can be compared byte for byte.
#include "hosts/headless/headless_platform.h"
#include "hosts/headless/script.h"
#include "machine/emulator.h"

namespace kelvaron {
namespace {

const std::string& file_name(const std::string& argument) {
    if (argument.empty()) throw ScriptError("missing file name");
    return argument;
}

} // namespace

void add_state_commands(ScriptCommands& commands) {
    commands["save-state"] = [](ScriptContext& c, const std::string& argument) {
        if (!c.emulator.save_state(file_name(argument)))
            throw ScriptError("the state was not saved");
        c.host.mark_audio(c.emulator.virtual_cycles());
    };
    // A state that cannot be loaded is reported and the script goes on with the machine as it
    // was, as the desktop's F8 does.
    commands["load-state"] = [](ScriptContext& c, const std::string& argument) {
        if (c.emulator.load_state(file_name(argument)))
            c.host.time_line_restored(c.emulator.virtual_cycles());
    };
    commands["dump-audio"] = [](ScriptContext& c, const std::string& argument) {
        if (!c.host.write_audio_since_mark_wav(c.emulator.virtual_cycles(), file_name(argument)))
            throw ScriptError("cannot write \"" + argument + "\"");
    };
}

} // namespace kelvaron
