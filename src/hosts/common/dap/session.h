// What the debug adapter asks of a debugger session, in the session's own terms: the adapter
// turns requests into these calls and their answers into responses, so that the session never
// sees JSON; and what the session tells the editor, through Events. Like every host file it
// knows nothing of the core's debugger: the session, on the emulator's side, translates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron::dap {

enum Access : uint8_t { ACCESS_READ = 1, ACCESS_WRITE = 2 };
enum ExceptionFilter : uint8_t { BREAK_ON_BRK = 1, BREAK_ON_UNDEFINED = 2 };

struct SourceLocation {
    std::string file;
    int line = 0;
};

struct LaunchArguments {
    std::string cwd;     // the run folder; empty: the adapter's own
    std::string letters; // the command line, e.g. "I"
    std::string disk1, disk2;
    std::vector<std::string> symbols; // .dbg and .lbl files
    bool stop_on_entry = false;
    // An attach request: the machine runs already; only the symbols and stopOnEntry count.
    bool attach = false;
};

struct SourceBreakpointRequest {
    int line = 0;
    std::string condition, hit_condition; // empty: none
};

struct InstructionBreakpointRequest {
    uint16_t address = 0;
    std::string condition, hit_condition;
};

struct DataBreakpointRequest {
    uint16_t address = 0;
    uint16_t length = 1;
    uint8_t access = ACCESS_WRITE;
    std::string condition, hit_condition;
};

// The answer for each breakpoint asked for, in the same order.
struct BreakpointResult {
    int id = 0;
    bool verified = false;
    std::string message;     // why not verified
    std::optional<int> line; // where a source breakpoint landed
    std::optional<uint16_t> address;
};

struct Frame {
    int id = 0;
    std::string name;
    uint16_t pc = 0;
    std::optional<SourceLocation> source;
};

struct Scope {
    std::string name;
    int variables_reference = 0;
};

struct Variable {
    std::string name;
    std::string value;
    int variables_reference = 0; // > 0: it has children
    std::optional<uint16_t> memory_reference;
};

struct MemoryRead {
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
    uint32_t unreadable = 0; // bytes after these that cannot be read
};

struct DisassembledLine {
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
    std::string text;
    std::optional<std::string> symbol;
    std::optional<SourceLocation> source;
};

enum class Step : uint8_t { continue_, over, in, out };
enum class Granularity : uint8_t { statement, line, instruction };

// A failed request's message.
using Failure = std::string;

struct SetVariableResult {
    bool ok = false;
    std::string text; // the value shown after the change, or why there was none
};

class Session {
  public:
    virtual ~Session() = default;

    virtual std::optional<Failure> launch(const LaunchArguments& arguments) = 0;
    // Replaces the breakpoints of the source file.
    virtual std::vector<BreakpointResult>
    set_breakpoints(const std::string& path, const std::vector<SourceBreakpointRequest>& list) = 0;
    virtual std::vector<BreakpointResult>
    set_instruction_breakpoints(const std::vector<InstructionBreakpointRequest>& list) = 0;
    virtual std::vector<BreakpointResult>
    set_data_breakpoints(const std::vector<DataBreakpointRequest>& list) = 0;
    virtual void set_exception_breakpoints(uint8_t filters) = 0; // ExceptionFilter bits
    virtual void configuration_done() = 0;
    // A label's address, for data breakpoints asked for by name.
    virtual std::optional<uint16_t> address_of(const std::string& name) = 0;

    virtual std::vector<Frame> stack_trace() = 0;
    virtual std::vector<Scope> scopes(int frame_id) = 0;
    virtual std::vector<Variable> variables(int variables_reference) = 0;
    virtual SetVariableResult set_variable(int variables_reference, const std::string& name,
                                           const std::string& value) = 0;

    virtual MemoryRead read_memory(uint16_t address, uint32_t count) = 0;
    // The number of bytes written.
    virtual uint32_t write_memory(uint16_t address, const std::vector<uint8_t>& bytes) = 0;
    // count instructions, the first instruction_offset instructions away from the one at
    // address (negative: before it).
    virtual std::vector<DisassembledLine> disassemble(uint16_t address, int instruction_offset,
                                                      int count) = 0;

    // Runs on; the stop (or the end) comes later as an event.
    virtual void resume(Step step, Granularity granularity) = 0;
    virtual void pause() = 0;
    // The orderly shutdown: the disks written back.
    virtual void disconnect() = 0;
};

enum class StopReason : uint8_t {
    breakpoint,             // a source line's
    instruction_breakpoint, // an address's
    data_breakpoint,
    step,
    pause,
    exception, // BRK or an undefined opcode
    entry,     // at the start, as launch asked
};

// Why the machine stopped, as the editor shows it.
struct Stop {
    StopReason reason = StopReason::pause;
    std::string description;
    std::vector<int> breakpoint_ids;
};

// What a session tells the editor; the adapter writes them as events.
class Events {
  public:
    virtual ~Events() = default;
    virtual void stopped(const Stop& stop) = 0;
    // category "console", "stdout" or "stderr"
    virtual void output(const std::string& category, const std::string& text) = 0;
    virtual void terminated() = 0;
    virtual void exited(int exit_code) = 0;
};

} // namespace kelvaron::dap
