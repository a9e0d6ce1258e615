/*
 * Runs headless machines on the demo disk and gathers what they produce, so that two runs can be
 * compared byte for byte. SetUp prepares the folder and the disk before the first start, and
 * start_machine may be called again to replace the running machine. Script lines act on the
 * current machine and carry on where the last call stopped. The dumps taken from it are plain
 * copies, which outlive it and are compared part by part.
 */
#include "savestate/state_fixture.h"

#include "display/display.h"
#include "hosts/headless/script.h"
#include "machine/save_state.h"
#include "shell/shutdown.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelvaron::test {
namespace {

// Where one is the start of the other, the index is the shorter size: {1,2,3} against {1,2} gives
// 2, with sizes 3 and 2.
template <class T> std::string where_differs(const char* what, const T& a, const T& b) {
    if (a == b) return {};
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return std::string(what) + " differs first at " + std::to_string(i) + " (sizes " +
           std::to_string(a.size()) + ", " + std::to_string(b.size()) + ")\n";
}

} // namespace

std::string first_difference(const Dumps& a, const Dumps& b) {
    return where_differs("memory", a.memory, b.memory) +
           where_differs("adapter", a.adapter, b.adapter) +
           where_differs("audio", a.audio, b.audio) +
           where_differs("Language Card RAM", a.language_card_ram, b.language_card_ram) +
           where_differs("disk image", a.disk_image, b.disk_image) +
           where_differs("state", a.state, b.state);
}

// The lock keys are pressed in pairs, so each is back as it was before the next panel.
std::string demo_minute() {
    return "type 5\nkey SPACE\nwait 500\nkey SPACE\nwait 500\nkey ESC\n"
           "type 6\nwait 4000\nkey ESC\n"
           "type 9\nwait 3000\nkey ESC\n"
           "type 3\nwait 2000\nkey SCROLLLOCK\nwait 1000\nkey SCROLLLOCK\nkey ESC\n"
           "type 7\ntype HELLO, WORLD\nkey ESC\n"
           "type 8\nkey NUMLOCK\nkey KP6\nkey KP2\nwait 300\nkey NUMLOCK\nkey ESC\n"
           "wait 40000\n";
}

void StartedMachine::SetUp() {
    FirmwareFolder::SetUp();
    insert_demo_disk();
    start_machine();
}

void StartedMachine::start_machine(const std::string& letters, AdapterChoice adapter,
                                   std::unique_ptr<HeadlessPlatform> new_host) {
    // The order matters: the old machine uses the old host, so it is shut down and destroyed
    // before the host is replaced.
    if (machine) shutdown(*machine, EXIT_NORMAL);
    machine.reset();
    host = new_host ? std::move(new_host) : std::make_unique<HeadlessPlatform>();
    host->capture_audio();
    machine = std::make_unique<Machine>(*host, with_adapter(adapter));
    start(*machine, letters);
}

void StartedMachine::script(const std::string& lines) {
    static const ScriptCommands commands = all_script_commands();
    Emulator emulator(*machine);
    ScriptContext context{emulator, *host};
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        // Only the first space divides: "type HELLO, WORLD" gives the command "type" and the
        // argument "HELLO, WORLD".
        const auto space = line.find(' ');
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        commands.at(line.substr(0, space))(context, argument);
    }
}

Dumps StartedMachine::dumps() {
    // Done before anything is copied, so the state and the adapter's dump show the same moment.
    service_display_requests(m());
    std::vector<uint8_t> state;
    EXPECT_TRUE(encode_state(m(), state).ok());
    const uint8_t* memory = m().bus.memory_image;
    const uint8_t* lc_ram = (*language_card_state(m())).lc_ram.get();
    return {{memory, memory + MEMORY_IMAGE_SIZE},
            m().adapter.dump(m().settings.has_display_flag(DF_EGA)),
            host->audio_since_mark(virtual_now(m())),
            {lc_ram, lc_ram + LC_RAM_SIZE},
            folder.read("AADisk6.dsk"),
            state};
}

} // namespace kelvaron::test
