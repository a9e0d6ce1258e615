// Script commands for the debugger: breakpoints and watchpoints, a run until one stops the
// processor, and what a stop shows (registers, disassembly, the last instructions). The
// instructions are recorded from the first of these commands on.
#include "hosts/headless/script.h"

#include <cstdio>
#include <sstream>

namespace kelvaron {
namespace {

// One emulated day, 86,400,000 ms. run-until-break refuses a longer time before it touches the
// machine.
constexpr uint64_t MAX_RUN_MS = 24ULL * 60 * 60 * 1000;
// 65,536, as many lines as there are 16-bit addresses. The limit also keeps the count within int
// for the cast in disasm.
constexpr uint64_t MAX_DISASSEMBLY_LINES = 0x10000;

// Splits at white space. A run of blanks counts as one and a blank argument gives an empty list,
// so callers check the size before they index it.
std::vector<std::string> words(const std::string& argument) {
    std::istringstream in(argument);
    std::vector<std::string> list;
    for (std::string word; in >> word;)
        list.push_back(word);
    return list;
}

// For the commands that need the instruction history. regs, expect-pc and disasm fetch the
// debugger directly instead, so they do not switch the recording on.
Debugger& debugger_of(ScriptContext& c) {
    Debugger& debugger = c.emulator.debugger();
    debugger.record_history(true);
    return debugger;
}

// Turns a failed parse into a ScriptError, so callers go on only with a valid address.
uint16_t address_argument(const Debugger& debugger, const std::string& text) {
    const std::optional<uint16_t> address = debugger.parse_address(text);
    if (!address)
        throw ScriptError("expected an address ($0803, 0x0803, 2051 or a label), got \"" + text +
                          "\"");
    return *address;
}

// digits is a minimum width: hex(10, 2) gives $0A, and a wider value is not shortened to it. The
// buffer holds the dollar sign, six digits and the final zero.
std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

// The one format for both regs and trace: registers in hex, the cycle count in decimal.
std::string registers_line(const Registers& r) {
    return "PC=" + hex(r.pc, 4) + " A=" + hex(r.a, 2) + " X=" + hex(r.x, 2) + " Y=" + hex(r.y, 2) +
           " S=" + hex(r.s, 2) + " P=" + hex(r.p, 2) + " cycles=" + std::to_string(r.cycles);
}

std::string listing_line(const DisassemblyLine& line) {
    std::string bytes;
    for (const uint8_t byte : line.bytes)
        bytes += hex(byte, 2).substr(1) + " ";
    // Each byte took three characters, so A9 00 fills six and gets six blanks more. This keeps the
    // instruction text in one column whatever the length of the instruction.
    bytes.resize(12, ' ');
    std::string text = hex(line.address, 4) + "  " + bytes + line.text;
    // A label goes on a line of its own above the instruction, so one entry can give two lines of
    // output.
    if (line.label) text = *line.label + ":\n" + text;
    return text + "\n";
}

} // namespace

void add_debug_commands(ScriptCommands& commands) {
    commands["break"] = [](ScriptContext& c, const std::string& argument) {
        Debugger& debugger = debugger_of(c);
        // The address is parsed before the list grows, so a bad one leaves the breakpoints as they
        // were. Nothing here removes an entry, and a repeated address is added again.
        c.breakpoints.push_back({address_argument(debugger, argument), "", ""});
        debugger.set_breakpoints(c.breakpoints);
    };
    commands["watch"] = [](ScriptContext& c, const std::string& argument) {
        Debugger& debugger = debugger_of(c);
        const std::vector<std::string> list = words(argument);
        if (list.empty() || list.size() > 2)
            throw ScriptError("watch takes an address and optionally r or w");
        WatchRequest watch;
        watch.address = address_argument(debugger, list[0]);
        // Without a second word both kinds of access are watched; rw may also be written out.
        const std::string access = list.size() == 2 ? list[1] : "rw";
        if (access != "r" && access != "w" && access != "rw")
            throw ScriptError("expected r or w, got \"" + access + "\"");
        watch.read = access.find('r') != std::string::npos;
        watch.write = access.find('w') != std::string::npos;
        c.watchpoints.push_back(watch);
        debugger.set_watchpoints(c.watchpoints);
    };
    commands["run-until-break"] = [](ScriptContext& c, const std::string& argument) {
        const uint64_t milliseconds = parse_unsigned(argument, "milliseconds");
        if (milliseconds > MAX_RUN_MS)
            throw ScriptError("a run of more than " + std::to_string(MAX_RUN_MS) + " ms");
        // Called only for its effect: the recording must be on before the run, so that a later
        // trace can show what led up to the stop.
        debugger_of(c);
        let_time_pass(c, milliseconds);
        // Reached only when let_time_pass returns without throwing. A missing stop is a failed
        // expectation, exit code 3, not a script error.
        if (!c.emulator.debugger().stopped())
            throw ExpectationFailed("no stop within " + argument + " ms");
    };
    commands["regs"] = [](ScriptContext& c, const std::string& argument) {
        if (argument.empty()) throw ScriptError("missing file name");
        write_text(argument, registers_line(c.emulator.debugger().registers()) + "\n");
    };
    commands["expect-pc"] = [](ScriptContext& c, const std::string& argument) {
        const Debugger& debugger = c.emulator.debugger();
        const uint16_t expected = address_argument(debugger, argument);
        const uint16_t pc = debugger.registers().pc;
        // A wrong PC ends with exit code 3, while an address that does not parse has already ended
        // with 2.
        if (pc != expected)
            throw ExpectationFailed("PC is " + hex(pc, 4) + ", not " + hex(expected, 4));
    };
    commands["disasm"] = [](ScriptContext& c, const std::string& argument) {
        const Debugger& debugger = c.emulator.debugger();
        const std::vector<std::string> list = words(argument);
        // Exactly three words, so this file name cannot contain a blank; regs and trace take their
        // whole argument as the name.
        if (list.size() != 3) throw ScriptError("disasm takes an address, a count and a file");
        const uint16_t address = address_argument(debugger, list[0]);
        const uint64_t count = parse_unsigned(list[1], "a count");
        if (count > MAX_DISASSEMBLY_LINES)
            throw ScriptError("more than " + std::to_string(MAX_DISASSEMBLY_LINES) +
                              " instructions");
        std::string text;
        for (const DisassemblyLine& line :
             debugger.disassemble(address, 0, static_cast<int>(count)))
            text += listing_line(line);
        write_text(list[2], text);
    };
    commands["trace"] = [](ScriptContext& c, const std::string& argument) {
        if (argument.empty()) throw ScriptError("missing file name");
        std::string text;
        for (const HistoryLine& line : debugger_of(c).history())
            text += registers_line(line.registers) + "  " + line.text + "\n";
        write_text(argument, text);
    };
}

} // namespace kelvaron
