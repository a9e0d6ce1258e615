/*
 * Decides before an instruction whether the debugged machine stops there, and carries out the
 * commands that set it going again. Commands edit the lists and step fields of DebugState, then
 * call rearm() to derive the lookup tables that the loop's quick tests read. When those tests
 * fire, stop_before_instruction() weighs noted accesses, steps, breakpoints and exceptions in that
 * order. A stop leaves its reason in d.stop and ends any step; resume() clears it and comes first
 * in each stepping command.
 */
#include "debug/debugger.h"

#include "debug/disassembler.h"

#include <algorithm>

namespace kelvaron::debug {
namespace {

constexpr uint8_t JSR = 0x20;
constexpr uint8_t BRK = 0x00;
constexpr uint8_t RTS = 0x60;
constexpr uint8_t RTI = 0x40;

// Low byte first; the high byte's address wraps, so a word at $FFFF takes it from $0000.
uint16_t word_at(const uint8_t* memory_image, uint16_t address) {
    return static_cast<uint16_t>(memory_image[address] |
                                 memory_image[static_cast<uint16_t>(address + 1)] << 8);
}

// Leaves the derived tables stale, so the caller must follow with rearm() or refresh().
void end_step(DebugState& d) {
    d.stepping_in = false;
    d.steps_left = 0;
    d.return_target.reset();
    d.after_return = false;
}

bool exception_opcode(uint8_t exceptions, int op) {
    return ((exceptions & BREAK_ON_BRK) && op == BRK) ||
           ((exceptions & BREAK_ON_UNDEFINED) && OPCODES[op].mode == Mode::undefined);
}

// The flags that change from one instruction to the next; rearm() rebuilds the rest.
void refresh(DebugState& d) {
    // While a return target is set, RTS and RTI must reach stop_before_instruction(), or
    // after_return would not be set for them.
    for (const uint8_t op : {RTS, RTI})
        d.opcode_stops[op] = exception_opcode(d.exceptions, op) || d.return_target.has_value();
    // resuming counts so that the very next instruction consumes it; left standing, it would skip
    // the checks at some later breakpoint.
    d.every_instruction = d.resuming || d.stepping_in || d.after_return ||
                          !d.pending_accesses.empty() || d.record_history;
}

// Replaces d.stop whole, so callers add ids, accesses or the opcode afterwards. The constant true
// lets them return the call directly.
bool stop(DebugState& d, StopReason reason) {
    d.stop = StopInfo{};
    d.stop.reason = reason;
    const bool had_target = d.return_target.has_value();
    end_step(d);
    if (had_target)
        rearm(d); // the target's address leaves the stop addresses
    else
        refresh(d);
    return true;
}

// Each pushed word on the stack that a JSR could have pushed (the byte two before it is a
// JSR opcode): where its low byte sits, from $0100, and the address it returns to.
struct PushedReturn {
    unsigned slot;
    uint16_t address;
};

// Innermost first. A JSR at $1000 pushes $1002; the byte at $1002 - 2 is $20, so the word counts
// and returns to $1003. With S at $FF the unsigned sum is $100 and the loop does not run.
std::vector<PushedReturn> pushed_returns(const ProcessorState& cpu, const uint8_t* memory_image) {
    std::vector<PushedReturn> found;
    for (unsigned k = cpu.s + 1u; k < 0xFF; ++k) {
        const uint16_t pushed = word_at(memory_image, static_cast<uint16_t>(0x100 + k));
        if (memory_image[static_cast<uint16_t>(pushed - 2)] != JSR) continue;
        found.push_back({k, static_cast<uint16_t>(pushed + 1)});
        ++k; // the pair's high byte
    }
    return found;
}

// Call once per arrival, since it counts: hits rises only when the condition holds, and before the
// hit condition is judged. With a hit count of 3, the first two calls return false.
bool counts_as_hit(const std::optional<Condition>& condition,
                   const std::optional<HitCondition>& hit_condition, uint32_t& hits,
                   const ProcessorState& cpu, const uint8_t* memory_image,
                   std::optional<uint8_t> value) {
    if (condition && !holds(*condition, cpu, memory_image, value)) return false;
    ++hits;
    return !hit_condition || holds(*hit_condition, hits);
}

} // namespace

bool needs_checks(const DebugState& d) {
    return !d.breakpoints.empty() || !d.watchpoints.empty() || d.exceptions != 0 || d.stepping_in ||
           d.return_target || d.resuming || d.record_history || !d.pending_accesses.empty() ||
           d.noted_count != 0;
}

// Needed after a change to the breakpoints, watchpoints, exceptions, return target or
// record_history. The sets are rebuilt from nothing because several entries may share an address,
// so one entry's removal cannot simply clear its bit.
void rearm(DebugState& d) {
    d.stop_addresses.clear();
    for (const Breakpoint& b : d.breakpoints)
        d.stop_addresses.add(b.address);
    if (d.return_target && d.return_target->address)
        d.stop_addresses.add(*d.return_target->address);

    d.watched_reads.clear();
    d.watched_writes.clear();
    for (const Watchpoint& w : d.watchpoints)
        for (uint32_t i = 0; i < w.length; ++i) {
            const auto address = static_cast<uint16_t>(w.address + i);
            if (w.access & ACCESS_READ) d.watched_reads.add(address);
            if (w.access & ACCESS_WRITE) d.watched_writes.add(address);
        }

    for (int op = 0; op < 256; ++op)
        d.opcode_stops[op] = exception_opcode(d.exceptions, op);
    // Last, because it overrides the RTS and RTI entries just written.
    refresh(d);
}

bool stop_before_instruction(DebugState& d, const ProcessorState& cpu,
                             const uint8_t* memory_image) {
    for (uint8_t i = 0; i < d.noted_count; ++i)
        access_hit(d, cpu, memory_image, d.noted[i].address, d.noted[i].value, d.noted[i].access);
    d.noted_count = 0;
    if (!d.pending_accesses.empty()) {
        // Moved out before stop(), whose refresh() would otherwise keep every_instruction set for
        // them and whose new StopInfo would drop accesses stored earlier.
        std::vector<AccessHit> accesses = std::move(d.pending_accesses);
        d.pending_accesses.clear();
        stop(d, StopReason::data_breakpoint);
        d.stop.accesses = std::move(accesses);
        return true;
    }
    // Going on from a stop skips the breakpoint, target address and exception checks once;
    // otherwise the same instruction would stop the machine again without having run.
    const bool resumed_here = d.resuming;
    d.resuming = false;
    if (d.stepping_in) {
        // step_in() sets one step: the first call lowers it to 0 and lets the instruction run, the
        // second finds 0 and stops.
        if (d.steps_left == 0) return stop(d, StopReason::step);
        --d.steps_left;
    }
    if (d.return_target && d.after_return && cpu.s >= d.return_target->stack_level)
        return stop(d, StopReason::step);
    d.after_return = false;

    const uint8_t opcode = memory_image[cpu.pc];
    if (!resumed_here) {
        std::vector<int> hit_ids;
        bool source = false;
        // No early exit: each breakpoint at this address gets its hit counted and its id reported.
        for (Breakpoint& b : d.breakpoints) {
            if (b.address != cpu.pc ||
                !counts_as_hit(b.condition, b.hit_condition, b.hits, cpu, memory_image, {}))
                continue;
            hit_ids.push_back(b.id);
            source |= b.kind == BreakpointKind::source;
        }
        if (!hit_ids.empty()) {
            stop(d, source ? StopReason::breakpoint : StopReason::instruction_breakpoint);
            d.stop.breakpoint_ids = std::move(hit_ids);
            return true;
        }
        // For a JSR stepped over with S at $FD, a recursive pass through the same address has S
        // lower, fails the level and runs on.
        if (d.return_target && d.return_target->address == cpu.pc &&
            cpu.s >= d.return_target->stack_level)
            return stop(d, StopReason::step);
        const bool exception =
            (opcode == BRK && (d.exceptions & BREAK_ON_BRK)) ||
            (OPCODES[opcode].mode == Mode::undefined && (d.exceptions & BREAK_ON_UNDEFINED));
        if (exception) {
            stop(d, StopReason::exception);
            d.stop.opcode = opcode;
            return true;
        }
    }
    // A return during a step over or out: the level is looked at before the next instruction.
    d.after_return = d.return_target && (opcode == RTS || opcode == RTI);
    refresh(d);
    return false;
}

void access_hit(DebugState& d, const ProcessorState& cpu, const uint8_t* memory_image,
                uint16_t address, uint8_t value, Access access) {
    // The address sets say only that some watchpoint covers the address, so each is tried, and one
    // access can hit several. The 16-bit difference handles wrapping: for 4 bytes from $FFFE,
    // $0001 gives 3 and is inside, $0002 gives 4 and is not.
    for (Watchpoint& w : d.watchpoints) {
        if (!(w.access & access) || static_cast<uint16_t>(address - w.address) >= w.length ||
            !counts_as_hit(w.condition, w.hit_condition, w.hits, cpu, memory_image, value))
            continue;
        d.pending_accesses.push_back({w.id, address, value, access});
    }
    d.every_instruction |= !d.pending_accesses.empty();
}

// Replaces the breakpoints of one kind; those of the other kind keep their hit counts. An empty
// list removes the kind.
void set_breakpoints(DebugState& d, BreakpointKind kind, std::vector<Breakpoint> breakpoints) {
    std::erase_if(d.breakpoints, [kind](const Breakpoint& b) { return b.kind == kind; });
    for (Breakpoint& b : breakpoints) {
        b.kind = kind;
        d.breakpoints.push_back(std::move(b));
    }
    rearm(d);
}

void set_watchpoints(DebugState& d, std::vector<Watchpoint> watchpoints) {
    d.watchpoints = std::move(watchpoints);
    rearm(d);
}

void set_exceptions(DebugState& d, uint8_t filters) {
    d.exceptions = filters;
    rearm(d);
}

// Drops accesses not yet reported, so that they cannot stop the machine after it goes on.
void resume(DebugState& d) {
    d.stop = StopInfo{};
    d.pending_accesses.clear();
    d.noted_count = 0;
    d.resuming = true;
    rearm(d);
}

void step_in(DebugState& d) {
    resume(d);
    d.stepping_in = true;
    d.steps_left = 1;
    rearm(d);
}

void step_over(DebugState& d, const ProcessorState& cpu, const uint8_t* memory_image) {
    const uint8_t opcode = memory_image[cpu.pc];
    // Only these two enter a routine that is expected to come back; for other opcodes stepping
    // over is a single step.
    if (opcode != JSR && opcode != BRK) return step_in(d);
    resume(d);
    // BRK's return address skips its second byte.
    d.return_target = ReturnTarget{static_cast<uint16_t>(cpu.pc + (opcode == JSR ? 3 : 2)), cpu.s};
    rearm(d);
}

void step_out(DebugState& d, const ProcessorState& cpu, const uint8_t* memory_image) {
    resume(d);
    // The innermost JSR's return takes S to just above its pushed word.
    const std::vector<PushedReturn> returns = pushed_returns(cpu, memory_image);
    // With the word's low byte at $01FC, RTS leaves S at $FD, which is slot + 1. If no such word
    // is found there is no address to wait for, only a return that raises S by at least two.
    const ReturnTarget target =
        returns.empty()
            ? ReturnTarget{std::nullopt, static_cast<uint8_t>(cpu.s + 2)}
            : ReturnTarget{returns[0].address, static_cast<uint8_t>(returns[0].slot + 1)};
    d.return_target = target;
    rearm(d);
}

void run_to(DebugState& d, uint16_t address) {
    resume(d);
    d.return_target = ReturnTarget{address, 0};
    rearm(d);
}

std::vector<uint16_t> return_addresses(const ProcessorState& cpu, const uint8_t* memory_image) {
    std::vector<uint16_t> addresses;
    for (const PushedReturn& r : pushed_returns(cpu, memory_image))
        addresses.push_back(r.address);
    return addresses;
}

// Oldest first. After 5,000 records, i runs from 904 to 4999, reading slots 904 to 4095 and then 0
// to 903, with the same mask that record_instruction() writes by.
std::vector<HistoryEntry> history(const DebugState& d) {
    const uint64_t count = std::min<uint64_t>(d.history_count, HISTORY_SIZE);
    std::vector<HistoryEntry> entries;
    entries.reserve(count);
    for (uint64_t i = d.history_count - count; i < d.history_count; ++i)
        entries.push_back(d.history[i & (HISTORY_SIZE - 1)]);
    return entries;
}

} // namespace kelvaron::debug
