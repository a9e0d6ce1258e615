// The script language of kelvaron-headless: one command a line, run against a started
// machine on the headless host.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvaron {

struct Machine;
class HeadlessPlatform;

constexpr int EXIT_SCRIPT_ERROR = 2;
constexpr int EXIT_EXPECTATION_FAILED = 3;

// A line the interpreter cannot carry out: exit code 2, with the line number.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failed expect-text: exit code 3.
struct ExpectationFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The machine quit while the script let time pass: the script ends with its exit code.
struct MachineQuit {
    int code;
};

struct ScriptContext {
    Machine& machine;
    HeadlessPlatform& host;
};

// A command gets the rest of its line after the one space that follows the name.
using ScriptCommand = std::function<void(ScriptContext&, const std::string& argument)>;
using ScriptCommands = std::map<std::string, ScriptCommand, std::less<>>;

// Each subsystem adds its own commands.
void add_core_commands(ScriptCommands& commands);
void add_display_commands(ScriptCommands& commands);
void add_input_commands(ScriptCommands& commands);
void add_disk_commands(ScriptCommands& commands);
void add_serial_commands(ScriptCommands& commands);
void add_state_commands(ScriptCommands& commands);

ScriptCommands all_script_commands();

// Runs the script and, when it ends without quit, quits. Returns the exit code; errors on
// standard error name the line.
int run_script(Machine& m, HeadlessPlatform& host, std::istream& script);

// Raises the quit event and runs until the shutdown has ended the program; returns its code.
// A machine that does not get there (a panel is open) is shut down directly.
int quit_machine(Machine& m, HeadlessPlatform& host);

// Lets emulated time pass; throws MachineQuit when the machine quits meanwhile.
void let_time_pass(ScriptContext& c, uint64_t milliseconds);

// Helpers for command arguments.
uint64_t parse_unsigned(const std::string& text, const char* what);
void write_file(const std::string& path, const void* data, std::size_t size);

} // namespace kelvaron
