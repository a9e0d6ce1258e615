// Script commands for the display: the text the adapter shows, a PNG of the picture, and the
// adapter memory. Each shows the state after every redraw already asked for.
#include "hosts/headless/script.h"

#include "machine/emulator.h"

namespace kelvaron {
namespace {

// Emulated time, which sets the blink phase of a screenshot.
uint64_t emulated_milliseconds(const Emulator& emulator) {
    return emulator.emulated_cycles() * 1000 / APPLE_CYCLES_PER_SECOND;
}

} // namespace

void add_display_commands(ScriptCommands& commands) {
    commands["text"] = [](ScriptContext& c, const std::string& argument) {
        write_text(argument, c.emulator.shown_text());
    };
    commands["expect-text"] = [](ScriptContext& c, const std::string& argument) {
        if (argument.empty()) throw ScriptError("expect-text needs the text to look for");
        if (c.emulator.shown_text().find(argument) == std::string::npos)
            throw ExpectationFailed("the screen does not show \"" + argument + "\"");
    };
    commands["screenshot"] = [](ScriptContext& c, const std::string& argument) {
        if (argument.empty()) throw ScriptError("missing file name");
        Frame frame;
        c.emulator.scan_out(frame, emulated_milliseconds(c.emulator));
        if (!c.emulator.write_png(frame, argument))
            throw ScriptError("cannot write \"" + argument + "\"");
    };
    commands["dump-adapter"] = [](ScriptContext& c, const std::string& argument) {
        const std::vector<uint8_t> bytes = c.emulator.adapter_dump();
        write_file(argument, bytes.data(), bytes.size());
    };
}

} // namespace kelvaron
