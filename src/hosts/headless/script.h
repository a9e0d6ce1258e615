// The script language of kelvaron-headless: one command a line, run against a started
// machine on the headless host.
#pragma once

#include "machine/emulator.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvaron {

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
    Emulator& emulator;
    HeadlessPlatform& host;
    // Emulated time the rest of the script may still let pass; a command that asks for more
    // is an error.
    uint64_t time_left_ms = UINT64_MAX;
    // The script's breakpoints and watchpoints so far (the debugger takes each set whole).
    std::vector<BreakpointRequest> breakpoints = {};
    std::vector<WatchRequest> watchpoints = {};
};

// The name ends at the first blank. Commands that take text (type, expect-text) get the rest
// of the line after that one blank; the others get it without the blanks around it.
using ScriptCommand = std::function<void(ScriptContext&, const std::string& argument)>;
using ScriptCommands = std::map<std::string, ScriptCommand, std::less<>>;

// Each subsystem adds its own commands.
void add_core_commands(ScriptCommands& commands);
void add_display_commands(ScriptCommands& commands);
void add_input_commands(ScriptCommands& commands);
void add_disk_commands(ScriptCommands& commands);
void add_serial_commands(ScriptCommands& commands);
void add_state_commands(ScriptCommands& commands);
void add_debug_commands(ScriptCommands& commands);

ScriptCommands all_script_commands();

// Limits on what a script may be, so that an endless stream (a device, a pipe) is refused
// rather than read without end.
constexpr std::size_t MAX_SCRIPT_LINE_BYTES = 64 * 1024;
constexpr std::size_t MAX_SCRIPT_BYTES = 16 * 1024 * 1024;

// Runs the script and, when it ends without quit, quits. Every way out runs the orderly
// shutdown. Returns the exit code; errors on standard error name the line.
int run_script(Emulator& emulator, HeadlessPlatform& host, std::istream& script);
// The same with the given commands and at most time_budget_ms of emulated time in all.
int run_script(Emulator& emulator, HeadlessPlatform& host, std::istream& script,
               const ScriptCommands& commands, uint64_t time_budget_ms);

// Raises the quit event and runs until the shutdown has ended the program; returns its code.
// A machine that does not get there (a panel is open) is shut down directly.
int quit_machine(Emulator& emulator);

// Lets emulated time pass; throws MachineQuit when the machine quits meanwhile, ScriptError
// when the script's time is used up.
void let_time_pass(ScriptContext& c, uint64_t milliseconds);

// Helpers for command arguments.
uint64_t parse_unsigned(const std::string& text, const char* what);
// Writes the whole file or throws ScriptError; a full disk is an error too.
void write_file(const std::string& path, const void* data, std::size_t size);
// The same for text; "-" is standard output.
void write_text(const std::string& path, const std::string& text);

} // namespace kelvaron
