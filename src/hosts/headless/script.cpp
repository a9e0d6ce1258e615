#include "hosts/headless/script.h"

#include "host/scan_codes.h"
#include "hosts/headless/headless_platform.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "panels/panels.h"
#include "shell/shutdown.h"

#include <charconv>
#include <fstream>

namespace kelvaron {
namespace {

// Time the program gets to reach the shutdown after quit before it is ended directly.
constexpr uint64_t QUIT_GRACE_MS = 2000;
constexpr uint64_t MAX_WAIT_MS = 24ULL * 60 * 60 * 1000;

std::string trim_left(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

} // namespace

uint64_t parse_unsigned(const std::string& text, const char* what) {
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        throw ScriptError(std::string("expected ") + what + ", got \"" + text + "\"");
    return value;
}

void write_file(const std::string& path, const void* data, std::size_t size) {
    if (path.empty()) throw ScriptError("missing file name");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw ScriptError("cannot write \"" + path + "\"");
}

int quit_machine(Machine& m, HeadlessPlatform& host) {
    if (m.shutdown_done) return EXIT_NORMAL;
    // Inside a panel the quit event waits for the panel to be left; the shutdown runs at once.
    if (!panel_open(m)) {
        raise_quit_event(m, SC_KP_STAR);
        if (const auto code = host.run_milliseconds(m, QUIT_GRACE_MS)) return *code;
    }
    return shutdown(m, EXIT_NORMAL);
}

void let_time_pass(ScriptContext& c, uint64_t milliseconds) {
    if (const auto code = c.host.run_milliseconds(c.machine, milliseconds))
        throw MachineQuit{*code};
}

void add_core_commands(ScriptCommands& commands) {
    commands["wait"] = [](ScriptContext& c, const std::string& argument) {
        const uint64_t milliseconds = parse_unsigned(argument, "milliseconds");
        // A day of emulated time is more than any script needs; a longer wait is a typing
        // slip that would keep the program busy for hours.
        if (milliseconds > MAX_WAIT_MS)
            throw ScriptError("wait of more than " + std::to_string(MAX_WAIT_MS) + " ms");
        let_time_pass(c, milliseconds);
    };
    commands["dump-memory"] = [](ScriptContext& c, const std::string& argument) {
        write_file(argument, c.machine.bus.memory_image, MEMORY_IMAGE_SIZE);
    };
}

ScriptCommands all_script_commands() {
    ScriptCommands commands;
    add_core_commands(commands);
    add_display_commands(commands);
    add_input_commands(commands);
    add_disk_commands(commands);
    add_serial_commands(commands);
    add_state_commands(commands);
    return commands;
}

namespace {

class ScriptRunner {
  public:
    explicit ScriptRunner(ScriptContext context, std::istream& script)
        : commands_(all_script_commands()), context_(context), script_(script) {}

    int line_number() const { return number_; }

    // Runs the next command line; false at the end of the script or at quit.
    bool run_next_line() {
        std::string line;
        while (std::getline(script_, line)) {
            ++number_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string text = trim_left(line);
            if (text.empty() || text.front() == '#') continue;
            const auto space = text.find(' ');
            const std::string name = text.substr(0, space);
            const std::string argument = space == std::string::npos ? "" : text.substr(space + 1);
            if (name == "quit") return false;
            const auto found = commands_.find(name);
            if (found == commands_.end()) throw ScriptError("unknown command \"" + name + "\"");
            found->second(context_, argument);
            return true;
        }
        return false;
    }

  private:
    const ScriptCommands commands_;
    ScriptContext context_;
    std::istream& script_;
    int number_ = 0;
};

} // namespace

int run_script(Machine& m, HeadlessPlatform& host, std::istream& script) {
    ScriptRunner runner({m, host}, script);
    // Every way out runs the orderly shutdown (the disks written back) before the script's
    // own exit code.
    int failure = 0;
    try {
        while (runner.run_next_line()) {
        }
    } catch (const ScriptError& error) {
        m.platform.write_stderr("script line " + std::to_string(runner.line_number()) + ": " +
                                error.what() + "\n");
        failure = EXIT_SCRIPT_ERROR;
    } catch (const ExpectationFailed& failed) {
        m.platform.write_stderr("script line " + std::to_string(runner.line_number()) + ": " +
                                failed.what() + "\n");
        failure = EXIT_EXPECTATION_FAILED;
    } catch (const MachineQuit& quit) {
        return quit.code;
    }
    const int code = quit_machine(m, host);
    return failure != 0 ? failure : code;
}

} // namespace kelvaron
