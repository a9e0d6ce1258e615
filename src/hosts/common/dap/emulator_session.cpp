/*
 * Carries out the editor's debugging requests on the emulator's debugger and reports stops and the
 * end of the run through Events. A successful launch() supplies the emulator that debugger()
 * dereferences, and configuration_done() then lets running() become true. From there resume() sets
 * the debugger going, the host runs the machine, and after_run() either continues a source line
 * step or reports the stop. The end is reported once, whether the machine quits or the client
 * disconnects.
 */
#include "hosts/common/dap/emulator_session.h"

#include <algorithm>
#include <cstdio>

namespace kelvaron::dap {
namespace {

// The numbers start at 1 because the protocol takes a variables reference of 0 to mean that there
// is nothing to expand.
enum VariablesReference : int { REGISTERS = 1, FLAGS = 2, MACHINE = 3 };

// A step by source line gives up after this many instructions and stops where it is.
constexpr uint32_t MAX_LINE_STEP_INSTRUCTIONS = 1'000'000;

// The digits are a minimum width, zero-filled: hex(0x801, 4) gives "$0801". The buffer holds the
// dollar sign, up to six digits and the terminating null.
std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

BreakpointResult result_of(const BreakpointSet& set) {
    return {set.id, set.ok, set.message, set.line, set.address};
}

std::vector<BreakpointResult> results_of(const std::vector<BreakpointSet>& sets) {
    std::vector<BreakpointResult> results;
    for (const BreakpointSet& set : sets)
        results.push_back(result_of(set));
    return results;
}

// The switch has no default, so a compiler can warn when a new kind is not handled. A stop of kind
// none is reported as a pause.
StopReason reason_of(DebugStopKind kind) {
    switch (kind) {
    case DebugStopKind::source_breakpoint: return StopReason::breakpoint;
    case DebugStopKind::instruction_breakpoint: return StopReason::instruction_breakpoint;
    case DebugStopKind::data_breakpoint: return StopReason::data_breakpoint;
    case DebugStopKind::step: return StopReason::step;
    case DebugStopKind::exception: return StopReason::exception;
    case DebugStopKind::pause:
    case DebugStopKind::none: break;
    }
    return StopReason::pause;
}

// Only exceptions and data breakpoints get a text, for example "write of $07 to $D020"; other
// stops give an empty one. When several accesses were recorded, the first is the one described.
std::string description_of(const DebugStop& stop) {
    if (stop.kind == DebugStopKind::exception)
        return stop.opcode == 0x00 ? "BRK" : "undefined opcode " + hex(stop.opcode, 2);
    if (stop.kind != DebugStopKind::data_breakpoint || stop.accesses.empty()) return {};
    const DataAccess& access = stop.accesses.front();
    return std::string(access.write ? "write of " : "read of ") + hex(access.value, 2) +
           (access.write ? " to " : " from ") + hex(access.address, 4);
}

} // namespace

std::optional<dap::SourceLocation>
EmulatorSession::location_of(const std::optional<SourceLine>& line) const {
    if (!line) return std::nullopt;
    // The slash in the suffix test keeps "main.s" from matching "/work/domain.s". The first
    // matching path wins, in the order the editor first named them.
    for (const std::string& path : editor_paths_)
        if (path == line->file || path.ends_with("/" + line->file)) return {{path, line->line}};
    if (line->file.starts_with("/") || folder_.empty()) return {{line->file, line->line}};
    // With the folder "/work", "src/main.s" becomes "/work/src/main.s".
    return {{folder_ + "/" + line->file, line->line}};
}

EmulatorSession::EmulatorSession(Events& events, Launcher launcher, Shutdown shutdown)
    : events_(events), launcher_(std::move(launcher)), shutdown_(std::move(shutdown)) {}

// Waiting for configured_ holds the machine back until the client has sent its breakpoints, so
// that early code cannot run past them.
bool EmulatorSession::running() const {
    return emulator_ && configured_ && !over_ && !emulator_->debugger().stopped();
}

// A finished step arrives here as a breakpoint result too, so the line step is asked first and may
// swallow the stop. Results other than quit and breakpoint tell the editor nothing, and the host
// can simply run on.
void EmulatorSession::after_run(const RunResult& result) {
    if (result.reason == kelvaron::StopReason::quit) return end(result.exit_code);
    if (result.reason != kelvaron::StopReason::breakpoint) return;
    if (line_step_goes_on()) return;
    report_stop();
}

// A line step is made of single instruction steps. After each one this either issues the next and
// returns true, or drops the line step and returns false so that the stop is reported.
bool EmulatorSession::line_step_goes_on() {
    if (!line_step_) return false;
    const DebugStop stop = debugger().stop();
    const std::optional<SourceLine> here = debugger().source_of(debugger().registers().pc);
    // Code without source information counts as the same line, so the step passes through it
    // instead of stopping where the editor has nothing to show.
    const bool same_line =
        !here || (here->file == line_step_->from.file && here->line == line_step_->from.line);
    // A stop of another kind, such as a breakpoint inside the line, ends the step early and keeps
    // its own reason. The counter goes up once per step, so a subroutine stepped over counts as
    // one.
    if (stop.kind != DebugStopKind::step || !same_line ||
        ++line_step_->instructions >= MAX_LINE_STEP_INSTRUCTIONS) {
        line_step_.reset();
        return false;
    }
    // The debugger is called directly, since resume() would discard the line step with its
    // starting line and count.
    if (line_step_->step == Step::in)
        debugger().step_in();
    else
        debugger().step_over();
    return true;
}

void EmulatorSession::report_stop() {
    const DebugStop stop = debugger().stop();
    events_.stopped({reason_of(stop.kind), description_of(stop), stop.breakpoint_ids});
}

// Both a quit and a disconnect lead here. The flag is set before the events go out, so a second
// call sends nothing.
void EmulatorSession::end(int exit_code) {
    if (over_) return;
    over_ = true;
    events_.terminated();
    events_.exited(exit_code);
}

// A failed start leaves emulator_ null, so launch can be tried again; after a success further
// launches are refused.
std::optional<Failure> EmulatorSession::launch(const LaunchArguments& arguments) {
    if (emulator_) return Failure("the machine runs already");
    std::variant<Emulator*, std::string> launched = launcher_(arguments);
    if (auto* problem = std::get_if<std::string>(&launched)) return *problem;
    emulator_ = std::get<Emulator*>(launched);
    folder_ = arguments.cwd;
    // A symbol file that does not load is reported as output and the launch still succeeds.
    for (const std::string& path : arguments.symbols)
        if (std::optional<std::string> problem = debugger().load_symbols(path))
            events_.output("stderr", *problem + "\n");
    stop_on_entry_ = arguments.stop_on_entry;
    return std::nullopt;
}

std::vector<BreakpointResult>
EmulatorSession::set_breakpoints(const std::string& path,
                                 const std::vector<SourceBreakpointRequest>& list) {
    // Each path is kept once, even when its breakpoints are replaced or cleared, because
    // location_of() matches against this list.
    if (std::find(editor_paths_.begin(), editor_paths_.end(), path) == editor_paths_.end())
        editor_paths_.push_back(path);
    std::vector<LineBreakpointRequest> requests;
    for (const SourceBreakpointRequest& b : list)
        requests.push_back({b.line, b.condition, b.hit_condition});
    return results_of(debugger().set_line_breakpoints(path, requests));
}

std::vector<BreakpointResult> EmulatorSession::set_instruction_breakpoints(
    const std::vector<InstructionBreakpointRequest>& list) {
    std::vector<BreakpointRequest> requests;
    for (const InstructionBreakpointRequest& b : list)
        requests.push_back({b.address, b.condition, b.hit_condition});
    return results_of(debugger().set_breakpoints(requests));
}

std::vector<BreakpointResult>
EmulatorSession::set_data_breakpoints(const std::vector<DataBreakpointRequest>& list) {
    std::vector<WatchRequest> requests;
    for (const DataBreakpointRequest& b : list)
        requests.push_back({b.address, b.length, (b.access & ACCESS_READ) != 0,
                            (b.access & ACCESS_WRITE) != 0, b.condition, b.hit_condition});
    return results_of(debugger().set_watchpoints(requests));
}

void EmulatorSession::set_exception_breakpoints(uint8_t filters) {
    debugger().set_exception_breaks((filters & BREAK_ON_BRK) != 0,
                                    (filters & BREAK_ON_UNDEFINED) != 0);
}

// The host has not run the machine yet, as running() was false until now. The entry stop is sent
// directly because report_stop() would take its reason from the debugger's own stop.
void EmulatorSession::configuration_done() {
    configured_ = true;
    if (!stop_on_entry_ || !emulator_) return;
    debugger().pause();
    events_.stopped({StopReason::entry, "", {}});
}

std::optional<uint16_t> EmulatorSession::address_of(const std::string& name) {
    return emulator_ ? debugger().address_of(name) : std::nullopt;
}

// Frame 0 is the current PC and the return addresses follow in the debugger's order. A frame's id
// is its index, and an address without a label is named by its hex form.
std::vector<Frame> EmulatorSession::stack_trace() {
    std::vector<Frame> frames;
    if (!emulator_) return frames;
    std::vector<uint16_t> addresses{debugger().registers().pc};
    for (const uint16_t address : debugger().return_addresses())
        addresses.push_back(address);
    for (const uint16_t address : addresses) {
        const std::optional<std::string> label = debugger().label_at(address);
        frames.push_back({static_cast<int>(frames.size()), label.value_or(hex(address, 4)), address,
                          location_of(debugger().source_of(address))});
    }
    return frames;
}

// The frame id is ignored: there is one set of registers, so every frame shows the same scopes.
std::vector<Scope> EmulatorSession::scopes(int) {
    return {{"Registers", REGISTERS}, {"Flags", FLAGS}, {"Machine", MACHINE}};
}

// An unknown reference gives an empty list, as does a machine not launched.
std::vector<Variable> EmulatorSession::variables(int variables_reference) {
    std::vector<Variable> list;
    if (!emulator_) return list;
    const Registers r = debugger().registers();
    switch (variables_reference) {
    case REGISTERS:
        for (const auto& [name, value] :
             {std::pair{"A", r.a}, std::pair{"X", r.x}, std::pair{"Y", r.y}, std::pair{"S", r.s},
              std::pair{"P", r.p}})
            list.push_back({name, hex(value, 2), 0, std::nullopt});
        list.push_back({"PC", hex(r.pc, 4), 0, r.pc});
        break;
    case FLAGS:
        for (const MachineVariable& v : debugger().flags())
            list.push_back({v.name, v.value, 0, std::nullopt});
        break;
    case MACHINE:
        for (const MachineVariable& v : debugger().switches())
            list.push_back({v.name, v.value, 0, std::nullopt});
        break;
    default: break;
    }
    return list;
}

// The answer is formatted from the parsed number, not echoed: a value that parses to 10 comes back
// for A as "$0A".
SetVariableResult EmulatorSession::set_variable(int variables_reference, const std::string& name,
                                                const std::string& value) {
    if (!emulator_ || variables_reference != REGISTERS)
        return {false, "only the registers can be changed"};
    const std::optional<uint16_t> number = debugger().parse_address(value);
    if (!number || !debugger().set_register(name, *number))
        return {false, "not a value for " + name + ": " + value};
    return {true, hex(*number, name == "PC" ? 4 : 2)};
}

// Without a machine the whole count is returned as the part that could not be read.
MemoryRead EmulatorSession::read_memory(uint16_t address, uint32_t count) {
    if (!emulator_) return {address, {}, count};
    return {address, debugger().read_memory(address, count), 0};
}

uint32_t EmulatorSession::write_memory(uint16_t address, const std::vector<uint8_t>& bytes) {
    return emulator_ ? debugger().write_memory(address, bytes) : 0;
}

std::vector<DisassembledLine> EmulatorSession::disassemble(uint16_t address, int instruction_offset,
                                                           int count) {
    std::vector<DisassembledLine> lines;
    if (!emulator_) return lines;
    for (DisassemblyLine& line : debugger().disassemble(address, instruction_offset, count))
        lines.push_back({line.address, std::move(line.bytes), std::move(line.text),
                         std::move(line.label), location_of(line.source)});
    return lines;
}

void EmulatorSession::resume(Step step, Granularity granularity) {
    if (!emulator_) return;
    // A line step left from an earlier resume must not swallow the stop of this one.
    line_step_.reset();
    // The starting line has to be read before the debugger is told to step. Without a known line,
    // over and in stay single instruction steps.
    const std::optional<SourceLine> here = debugger().source_of(debugger().registers().pc);
    if ((step == Step::over || step == Step::in) && granularity != Granularity::instruction && here)
        line_step_ = LineStep{step, *here};
    switch (step) {
    case Step::continue_: debugger().go(); break;
    case Step::over: debugger().step_over(); break;
    case Step::in: debugger().step_in(); break;
    case Step::out: debugger().step_out(); break;
    }
}

// A machine already stopped is left alone, so the editor gets no second stop event.
void EmulatorSession::pause() {
    if (!emulator_ || debugger().stopped()) return;
    debugger().pause();
    report_stop();
}

// Before a launch there is nothing to shut down and no event is sent. If the machine has already
// ended, the shutdown is not run again.
void EmulatorSession::disconnect() {
    if (!emulator_) {
        over_ = true;
        return;
    }
    if (!over_) end(shutdown_(*emulator_));
}

} // namespace kelvaron::dap
