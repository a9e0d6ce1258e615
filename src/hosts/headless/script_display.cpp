// Script commands for the display: the text the adapter shows, a PNG of the picture, and the
// adapter memory. Each first runs any redraw still waiting, so that they show the state after
// every redraw already asked for.
#include "hosts/headless/script.h"

#include "adapter/adapter.h"
#include "adapter/screen_text.h"
#include "adapter/screenshot.h"
#include "display/display.h"
#include "hosts/headless/headless_platform.h"
#include "machine/machine.h"
#include "shell/settings.h"

#include <iostream>

namespace kelvaron {
namespace {

std::string shown_text(ScriptContext& c) {
    service_display_requests(c.machine);
    return screen_text(c.machine.adapter);
}

// Emulated time, which sets the blink phase of a screenshot.
uint64_t emulated_milliseconds(const Machine& m) {
    return m.cpu.emulated_cycles * 1000 / APPLE_CYCLES_PER_SECOND;
}

} // namespace

void add_display_commands(ScriptCommands& commands) {
    commands["text"] = [](ScriptContext& c, const std::string& argument) {
        const std::string text = shown_text(c);
        if (argument == "-") {
            std::cout << text << std::flush;
            if (!std::cout) {
                std::cout.clear();
                throw ScriptError("cannot write the text to standard output");
            }
            return;
        }
        write_file(argument, text.data(), text.size());
    };
    commands["expect-text"] = [](ScriptContext& c, const std::string& argument) {
        if (argument.empty()) throw ScriptError("expect-text needs the text to look for");
        if (shown_text(c).find(argument) == std::string::npos)
            throw ExpectationFailed("the screen does not show \"" + argument + "\"");
    };
    commands["screenshot"] = [](ScriptContext& c, const std::string& argument) {
        if (argument.empty()) throw ScriptError("missing file name");
        service_display_requests(c.machine);
        if (!write_screenshot_png(c.machine.adapter, argument, emulated_milliseconds(c.machine)))
            throw ScriptError("cannot write \"" + argument + "\"");
    };
    commands["dump-adapter"] = [](ScriptContext& c, const std::string& argument) {
        service_display_requests(c.machine);
        const std::vector<uint8_t> bytes =
            c.machine.adapter.dump(c.machine.settings.has_display_flag(DF_EGA));
        write_file(argument, bytes.data(), bytes.size());
    };
}

} // namespace kelvaron
