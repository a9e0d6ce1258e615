#include "hosts/headless/script.h"

#include "hosts/headless/headless_platform.h"
#include "machine/emulator.h"

#include <charconv>
#include <fstream>
#include <iostream>

namespace kelvaron {
namespace {

// Time the program gets to reach the shutdown after quit before it is ended directly.
constexpr uint64_t QUIT_GRACE_MS = 2000;
constexpr uint64_t MAX_WAIT_MS = 24ULL * 60 * 60 * 1000;

constexpr char BLANKS[] = " \t";
// Commands whose argument is text, kept as written after the one blank that ends the name.
constexpr std::string_view TEXT_COMMANDS[] = {"type", "expect-text"};

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

bool takes_text(std::string_view name) {
    for (const std::string_view command : TEXT_COMMANDS)
        if (name == command) return true;
    return false;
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
    // What is still buffered reaches the disk only here, and a full disk says so only here.
    out.close();
    if (!out) throw ScriptError("cannot write \"" + path + "\"");
}

void write_text(const std::string& path, const std::string& text) {
    if (path != "-") return write_file(path, text.data(), text.size());
    std::cout << text << std::flush;
    if (!std::cout) {
        std::cout.clear();
        throw ScriptError("cannot write the text to standard output");
    }
}

int quit_machine(Emulator& emulator) {
    if (emulator.ended()) return emulator.shutdown(EXIT_NORMAL);
    // Inside a panel the quit event waits for the panel to be left; the shutdown runs at once.
    if (!emulator.panel_open()) {
        emulator.quit();
        if (const RunResult r = emulator.run_milliseconds(QUIT_GRACE_MS);
            r.reason == StopReason::quit)
            return r.exit_code;
    }
    return emulator.shutdown(EXIT_NORMAL);
}

void let_time_pass(ScriptContext& c, uint64_t milliseconds) {
    if (milliseconds > c.time_left_ms) throw ScriptError("the script's emulated time is used up");
    c.time_left_ms -= milliseconds;
    // Time passes again from a stop of the debugger; a new stop ends the span early.
    if (c.emulator.debugger().stopped()) c.emulator.debugger().go();
    if (const RunResult r = c.emulator.run_milliseconds(milliseconds); r.reason == StopReason::quit)
        throw MachineQuit{r.exit_code};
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
        const std::vector<uint8_t> memory = c.emulator.memory();
        write_file(argument, memory.data(), memory.size());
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
    add_debug_commands(commands);
    return commands;
}

namespace {

class ScriptRunner {
  public:
    ScriptRunner(ScriptContext context, std::istream& script, const ScriptCommands& commands)
        : commands_(commands), context_(context), script_(script) {}

    int line_number() const { return number_; }

    // Runs the next command line; false at the end of the script or at quit.
    bool run_next_line() {
        std::string line;
        while (read_line(line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string_view text = trimmed(line);
            if (text.empty() || text.front() == '#') continue;
            const auto blank = text.find_first_of(BLANKS);
            const std::string_view name = text.substr(0, blank);
            if (name == "quit") return false;
            const auto found = commands_.find(name);
            if (found == commands_.end())
                throw ScriptError("unknown command \"" + std::string(name) + "\"");
            // The argument starts after the blank that ends the name; a text command keeps the
            // rest of the line as written, blanks at its end included.
            const std::size_t start = line.find_first_not_of(BLANKS) + name.size();
            const std::string_view rest =
                std::string_view(line).substr(std::min(start + 1, line.size()));
            found->second(context_, std::string(takes_text(name) ? rest : trimmed(rest)));
            // The lines have gone to standard error already; nothing here shows them again.
            context_.emulator.take_notifications();
            return true;
        }
        return false;
    }

  private:
    // The next line, without its line feed; false at the end of the script. The limits keep
    // an endless stream from being read without end.
    bool read_line(std::string& line) {
        line.clear();
        ++number_;
        std::streambuf& in = *script_.rdbuf();
        for (;;) {
            const int c = in.sbumpc();
            if (c == std::char_traits<char>::eof()) return !line.empty();
            if (++bytes_read_ > MAX_SCRIPT_BYTES)
                throw ScriptError("the script is longer than " + std::to_string(MAX_SCRIPT_BYTES) +
                                  " bytes");
            if (c == '\n') return true;
            if (line.size() == MAX_SCRIPT_LINE_BYTES)
                throw ScriptError("a line longer than " + std::to_string(MAX_SCRIPT_LINE_BYTES) +
                                  " bytes");
            line.push_back(static_cast<char>(c));
        }
    }

    const ScriptCommands& commands_;
    ScriptContext context_;
    std::istream& script_;
    int number_ = 0;
    std::size_t bytes_read_ = 0;
};

} // namespace

int run_script(Emulator& emulator, HeadlessPlatform& host, std::istream& script,
               const ScriptCommands& commands, uint64_t time_budget_ms) {
    ScriptRunner runner({emulator, host, time_budget_ms}, script, commands);
    // Every way out runs the orderly shutdown (the disks written back) before the script's
    // own exit code.
    int failure = 0;
    try {
        while (runner.run_next_line()) {
        }
    } catch (const ScriptError& error) {
        host.write_stderr("script line " + std::to_string(runner.line_number()) + ": " +
                          error.what() + "\n");
        failure = EXIT_SCRIPT_ERROR;
    } catch (const ExpectationFailed& failed) {
        host.write_stderr("script line " + std::to_string(runner.line_number()) + ": " +
                          failed.what() + "\n");
        failure = EXIT_EXPECTATION_FAILED;
    } catch (const MachineQuit& quit) {
        return quit.code;
    } catch (const std::exception& unexpected) {
        // Not the script's fault (memory ran out, say); the disks are written back all the same.
        host.write_stderr("script line " + std::to_string(runner.line_number()) + ": " +
                          unexpected.what() + "\n");
        failure = EXIT_FATAL_ERROR;
    }
    const int code = quit_machine(emulator);
    return failure != 0 ? failure : code;
}

int run_script(Emulator& emulator, HeadlessPlatform& host, std::istream& script) {
    return run_script(emulator, host, script, all_script_commands(), UINT64_MAX);
}

} // namespace kelvaron
