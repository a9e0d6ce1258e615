// The script parser of kelvaron-headless on arbitrary bytes, on a started machine: every
// command as the program has it, with two fences. The whole script may let at most half a
// second of emulated time pass, and commands that name a file get a fixed name in the
// sandbox folder instead, so that no input writes (or puts into a drive) a file elsewhere.
#include "hosts/headless/script.h"
#include "sandbox.h"

#include <sstream>
#include <string>
#include <string_view>

using namespace kelvaron;

namespace {

constexpr uint64_t TIME_BUDGET_MS = 500;
// The commands that take no file name.
constexpr std::string_view NO_FILE_COMMANDS[] = {"wait", "type",        "key",
                                                 "scan", "expect-text", "disk-speed"};
constexpr char BLANKS[] = " \t";

bool takes_no_file(const std::string& name) {
    for (const std::string_view command : NO_FILE_COMMANDS)
        if (name == command) return true;
    return false;
}

// `disk N PATH` keeps its drive word; every other command's argument becomes the fixed name.
// An empty argument stays empty, for the error it gives.
std::string fenced_argument(const std::string& name, const std::string& argument) {
    if (argument.empty()) return argument;
    if (name != "disk") return "output";
    const std::string drive = argument.substr(0, argument.find_first_of(BLANKS));
    if (drive != "1" && drive != "2") return drive;
    return argument.find_first_of(BLANKS) == std::string::npos ? drive : drive + " AADisk6.dsk";
}

ScriptCommands fenced_commands() {
    ScriptCommands commands = all_script_commands();
    for (auto& [name, command] : commands) {
        if (takes_no_file(name)) continue;
        command = [name = name, run = command](ScriptContext& c, const std::string& argument) {
            run(c, fenced_argument(name, argument));
        };
    }
    return commands;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_sandbox(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const ScriptCommands commands = fenced_commands();
    fuzz::StartedMachine started;
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    Emulator emulator(started.m());
    run_script(emulator, started.host(), script, commands, TIME_BUDGET_MS);
    return 0;
}
