// The debugger's state: breakpoints, watchpoints, the exceptions to stop at, a step under way,
// the history of the last instructions and why the machine stopped, as plain data; and the
// hooks that the checked instantiation of the dispatch loop calls. The loop runs that
// instantiation only while needs_checks() says so; the ordinary one never looks here.
//
// The hooks, and where the loop calls them:
// - before fetching each instruction, with PC on its opcode (the reset's first instruction
//   included): if wants_instruction(), store the registers and call stop_before_instruction();
//   when that answers true, end the slice there, nothing of the instruction done or charged
//   (the reset's instruction keeps its uncharged resume). Then, when record_history is set,
//   record_instruction(). An instruction resumed after the event marker, its opcode already
//   fetched and charged, was checked before that fetch and is not checked again.
// - at each data access, the zero page, the stack and pointers included, with the byte read
//   or written: if watch_read() / watch_write(), note_access(). A note is only a note: before
//   the next instruction, with noted accesses waiting, the loop stores the registers and calls
//   stop_before_instruction() as above, which weighs them (access_hit(), the conditions seeing
//   the registers the instruction left) and stops there for a hit, so the instruction
//   completes as it would have.
#pragma once

#include "cpu/debug_conditions.h"
#include "cpu/inline.h"
#include "cpu/processor_state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron::debug {

// 65,536 addresses, one bit each.
struct AddressSet {
    std::array<uint64_t, 1024> words{};

    KELVARON_ALWAYS_INLINE bool has(uint16_t address) const {
        return (words[address >> 6] >> (address & 63)) & 1;
    }
    void add(uint16_t address) { words[address >> 6] |= uint64_t{1} << (address & 63); }
    void clear() { words.fill(0); }
};

enum class BreakpointKind : uint8_t { source, instruction };

struct Breakpoint {
    int id = 0;
    BreakpointKind kind = BreakpointKind::instruction;
    uint16_t address = 0;
    std::optional<Condition> condition;
    std::optional<HitCondition> hit_condition;
    uint32_t hits = 0; // times reached with its condition holding
};

enum Access : uint8_t { ACCESS_READ = 1, ACCESS_WRITE = 2 };

struct Watchpoint {
    int id = 0;
    uint16_t address = 0;
    uint16_t length = 1; // bytes from address, wrapping at $FFFF
    uint8_t access = ACCESS_WRITE;
    std::optional<Condition> condition; // may name the access's value
    std::optional<HitCondition> hit_condition;
    uint32_t hits = 0;
};

// Where a step over or step out ends: at an address (the byte after a JSR, the return
// address of the current subroutine), or after a return (RTS, RTI) that brings the stack
// up to the level, as a subroutine that returns past its caller's bytes does; either only
// with S at the level or above, so that a recursive call of the same routine runs on.
struct ReturnTarget {
    std::optional<uint16_t> address;
    uint8_t stack_level = 0;
};

enum class StopReason : uint8_t {
    none,
    breakpoint,             // a source line's
    instruction_breakpoint, // an address's
    data_breakpoint,
    step,
    pause,
    exception, // BRK or an undefined opcode, when asked for
};

enum ExceptionFilter : uint8_t { BREAK_ON_BRK = 1, BREAK_ON_UNDEFINED = 2 };

struct AccessHit {
    int watchpoint_id;
    uint16_t address;
    uint8_t value;
    Access access;
};

struct HistoryEntry {
    uint64_t cycle; // emulated_cycles before the instruction
    uint16_t pc;
    uint8_t a, x, y, s;
    uint8_t status; // internal order
};

constexpr std::size_t HISTORY_SIZE = 4096; // a power of two

// A watched access as the loop notes it, before its conditions are looked at.
struct NotedAccess {
    uint16_t address;
    uint8_t value;
    Access access;
};

// More than any one instruction makes (BRK: three pushes and the vector's two bytes).
constexpr std::size_t MAX_NOTED_ACCESSES = 8;

struct StopInfo {
    StopReason reason = StopReason::none;
    std::vector<int> breakpoint_ids;
    std::vector<AccessHit> accesses;
    uint8_t opcode = 0; // the exception's
};

struct DebugState {
    std::vector<Breakpoint> breakpoints;
    std::vector<Watchpoint> watchpoints;
    uint8_t exceptions = 0;

    // What the loop's fast tests look at, made from the above by rearm().
    AddressSet stop_addresses; // breakpoints and a step's target address
    AddressSet watched_reads;
    AddressSet watched_writes;
    std::array<bool, 256> opcode_stops{}; // BRK, undefined opcodes, returns during a step
    // Look at every instruction: a single step under way, a watchpoint hit waiting, or the
    // history being recorded.
    bool every_instruction = false;

    // A step.
    bool stepping_in = false;
    uint32_t steps_left = 0; // instructions still to run on a step in
    std::optional<ReturnTarget> return_target;
    bool after_return = false; // the instruction just run was a return

    // The instruction the machine stopped at runs without a check when it goes on.
    bool resuming = false;
    StopInfo stop;
    std::vector<AccessHit> pending_accesses;
    std::array<NotedAccess, MAX_NOTED_ACCESSES> noted{};
    uint8_t noted_count = 0;

    bool record_history = false; // rearm() after a change
    std::array<HistoryEntry, HISTORY_SIZE> history{};
    uint64_t history_count = 0; // entries ever recorded
};

// Whether the loop must run its checked instantiation.
bool needs_checks(const DebugState& d);

// --- hooks of the checked loop -------------------------------------------------------------
KELVARON_ALWAYS_INLINE bool wants_instruction(const DebugState& d, uint16_t pc, uint8_t opcode) {
    // One test of the three, no branch between them.
    const unsigned any = unsigned{d.every_instruction} | unsigned{d.stop_addresses.has(pc)} |
                         unsigned{d.opcode_stops[opcode]};
    return any != 0;
}

// True: stop before this instruction; d.stop says why. cpu holds the registers with PC on
// the opcode.
bool stop_before_instruction(DebugState& d, const ProcessorState& cpu, const uint8_t* memory_image);

KELVARON_ALWAYS_INLINE void record_instruction(DebugState& d, const HistoryEntry& entry) {
    d.history[d.history_count++ & (HISTORY_SIZE - 1)] = entry;
}

void access_hit(DebugState& d, const ProcessorState& cpu, const uint8_t* memory_image,
                uint16_t address, uint8_t value, Access access);

KELVARON_ALWAYS_INLINE void note_access(DebugState& d, uint16_t address, uint8_t value,
                                        Access access) {
    if (d.noted_count < MAX_NOTED_ACCESSES) d.noted[d.noted_count++] = {address, value, access};
    d.every_instruction = true; // weighed before the next instruction
}

KELVARON_ALWAYS_INLINE bool watch_read(const DebugState& d, uint16_t address) {
    return d.watched_reads.has(address);
}
KELVARON_ALWAYS_INLINE bool watch_write(const DebugState& d, uint16_t address) {
    return d.watched_writes.has(address);
}

} // namespace kelvaron::debug
