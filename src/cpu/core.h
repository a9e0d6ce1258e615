// The processor's working copy of its registers, cycle counter and instruction count, held in
// one local object of the dispatching function so that the compiler keeps them in host
// registers. Everything here is forced inline: the object must never escape, or the copy would
// live in memory and the loop would run at a third of its speed.
//
// Access paths: opcode and operand fetches, zero page, the stack, pointers and vectors go
// straight to the memory image; absolute, indexed and indirect data go through the page tables.
// A page whose handler is the plain memory one is read or written directly; any other handler
// is called with the processor state brought up to date first (the speaker stamps its clicks
// with emulated_cycles), and the copy is reloaded from it after the call. No bus handler changes
// m.cpu's registers today; the reload frees the compiler from keeping them alive across the
// call, which is worth a tenth of the loop's speed, and it sets the budget again, so that a
// handler that sets the event marker stops the loop before the next instruction.
//
// While the debugger has something armed the loop runs with checks (cpu/debug_hooks.h): poll
// loops then run turn by turn, so that every instruction is looked at; and in the watching core
// (Watching = true) every data access, the zero page, the stack and pointers included, is
// looked up in the watched addresses. Opcode and operand fetches are not data.
#pragma once

#include "bus/bus_state.h"
#include "bus/memory.h"
#include "bus/page_map.h"
#include "cpu/alu.h"
#include "cpu/debug_hooks.h"
#include "cpu/inline.h"
#include "cpu/opcode_cycles.h"
#include "cpu/poll_loops.h"
#include "cpu/processor.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvaron {

// A byte of the memory image whose reads and writes the debugger may be watching.
struct WatchedByte {
    uint8_t* const image;
    debug::DebugState& d;
    const uint16_t address;

    KELVARON_ALWAYS_INLINE operator uint8_t() const {
        const uint8_t value = image[address];
        if (debug::watch_read(d, address)) [[unlikely]]
            debug::note_access(d, address, value, debug::ACCESS_READ);
        return value;
    }
    KELVARON_ALWAYS_INLINE WatchedByte& operator=(uint8_t value) {
        image[address] = value;
        if (debug::watch_write(d, address)) [[unlikely]]
            debug::note_access(d, address, value, debug::ACCESS_WRITE);
        return *this;
    }
    KELVARON_ALWAYS_INLINE WatchedByte& operator|=(uint8_t bits) {
        return *this = static_cast<uint8_t>(static_cast<uint8_t>(*this) | bits);
    }
    KELVARON_ALWAYS_INLINE WatchedByte& operator&=(uint8_t bits) {
        return *this = static_cast<uint8_t>(static_cast<uint8_t>(*this) & bits);
    }
};

struct WatchedMemory {
    uint8_t* const image;
    debug::DebugState& d;
    KELVARON_ALWAYS_INLINE WatchedByte operator[](std::size_t address) const {
        return {image, d, static_cast<uint16_t>(address)};
    }
};

// How the tally of Core packs its counts. Usually the high half counts the cycles still to run,
// negative while the budget lasts, and the low half the instructions run. While the slow disk
// counts nibble times, its count shares the register: the bottom byte counts down the cycles
// to the next nibble time (the disk's accumulator, DISK_COUNTDOWN_FULL less it), the next 12
// bits count the nibble times passed, then 20 bits the instructions and the top 24 the cycles.
// A shorter budget keeps each field within its bits.
template <bool DiskSlow> struct TallyLayout {
    static constexpr unsigned CYCLE_SHIFT = 32;
    static constexpr unsigned INSTRUCTION_SHIFT = 0;
    static constexpr uint64_t INSTRUCTION_MASK = 0xFFFF'FFFF;
    static constexpr uint64_t DISK_FIELDS = 0;
    static constexpr uint64_t MAX_BUDGET = uint64_t{1} << 31;
};

template <> struct TallyLayout<true> {
    static constexpr unsigned CYCLE_SHIFT = 40;
    static constexpr unsigned INSTRUCTION_SHIFT = 20;
    static constexpr uint64_t INSTRUCTION_MASK = 0xF'FFFF;
    static constexpr unsigned PASSES_SHIFT = 8;
    static constexpr uint64_t PASSES_MASK = 0xFFF;
    static constexpr uint64_t DISK_FIELDS = 0xF'FFFF;
    static constexpr uint64_t MAX_BUDGET = uint64_t{1} << 16;
    static_assert(MAX_BUDGET / NIBBLE_PERIOD_CYCLES + 1 <= PASSES_MASK);
    static_assert(MAX_BUDGET + MAX_OPCODE_CYCLES <= INSTRUCTION_MASK);
};

template <bool Watching = false, bool DiskSlow = false> struct Core {
    using Layout = TallyLayout<DiskSlow>;
    ProcessorState& cpu;
    Bus& bus;
    // Data goes through mem; opcodes and operands are fetched from image().
    const std::conditional_t<Watching, WatchedMemory, uint8_t*> mem;
    uint8_t a, x, y, s;
    Flags f;
    uint16_t pc;
    // The slice's cycles and instructions (and the slow disk's count) in one register, so
    // that charging an instruction is one addition and the deadline test one sign test.
    uint64_t tally = 0;
    const uint64_t deadline;
    // Whether taken branches and jumps look for a self-loop (stop_at_self_loop).
    const bool self_loops;
    // Whether the debugger looks at every instruction, so that none may be skipped.
    const bool checked;

    static constexpr uint64_t ONE_INSTRUCTION = uint64_t{1} << Layout::INSTRUCTION_SHIFT;
    // The countdown stays above 0 (the accumulator stays below the period plus the longest
    // instruction), so that "a nibble time has passed" is an unsigned compare, a carry.
    static constexpr unsigned DISK_COUNTDOWN_FULL = NIBBLE_PERIOD_CYCLES + MAX_OPCODE_CYCLES;
    static constexpr unsigned DISK_PASSED_BELOW = MAX_OPCODE_CYCLES + 1;

    // What an instruction of so many cycles adds to the tally; the slow disk's countdown
    // never goes below 1, so that its subtraction borrows nothing from the fields above.
    static constexpr uint64_t charge_of(uint64_t cycles) {
        return (cycles << Layout::CYCLE_SHIFT) + ONE_INSTRUCTION - (DiskSlow ? cycles : 0);
    }

    KELVARON_ALWAYS_INLINE Core(const Processor& p, uint64_t slice_deadline,
                                bool watching_self_loops = true, bool debugger_checks = false)
        : cpu(p.state), bus(p.bus), mem(memory_view(p)), deadline(slice_deadline),
          self_loops(watching_self_loops), checked(debugger_checks || Watching) {
        load();
    }

    KELVARON_ALWAYS_INLINE uint8_t* image() const {
        if constexpr (Watching)
            return mem.image;
        else
            return mem;
    }

    KELVARON_ALWAYS_INLINE static auto memory_view(const Processor& p) {
        if constexpr (Watching)
            return WatchedMemory{p.bus.memory_image, *p.debug};
        else
            return p.bus.memory_image;
    }

    // A data access the loop makes outside mem (the page tables, pointers): looked up in the
    // watched addresses by the watching core.
    KELVARON_ALWAYS_INLINE void watch_read(uint16_t address, uint8_t value) const {
        if constexpr (Watching)
            if (debug::watch_read(mem.d, address)) [[unlikely]]
                debug::note_access(mem.d, address, value, debug::ACCESS_READ);
    }
    KELVARON_ALWAYS_INLINE void watch_write(uint16_t address, uint8_t value) const {
        if constexpr (Watching)
            if (debug::watch_write(mem.d, address)) [[unlikely]]
                debug::note_access(mem.d, address, value, debug::ACCESS_WRITE);
    }
    // Both bytes of a pointer or vector.
    KELVARON_ALWAYS_INLINE void watch_word(uint16_t low, uint16_t high, uint16_t word) const {
        watch_read(low, static_cast<uint8_t>(word));
        watch_read(high, static_cast<uint8_t>(word >> 8));
    }

    KELVARON_ALWAYS_INLINE void charge(uint64_t charge) { tally += charge; }

    // At each fetch, before the charge: a nibble time has passed once the cycles before it
    // reach the period; the cycles beyond it are dropped. Without a branch, which the host
    // could not predict.
    KELVARON_ALWAYS_INLINE void count_nibble_time() {
        static_assert(DiskSlow);
        const uint64_t passing = (tally | 0xFF) + 1 + DISK_COUNTDOWN_FULL;
        const bool passed = static_cast<uint8_t>(tally) < DISK_PASSED_BELOW;
        tally = passed ? passing : tally;
    }

    // Hands the nibble times passed to the disk.
    KELVARON_ALWAYS_INLINE void pass_nibble_times() {
        if constexpr (DiskSlow) {
            const uint64_t passes = tally >> Layout::PASSES_SHIFT & Layout::PASSES_MASK;
            if (passes != 0) {
                DiskTiming& timing = *bus.disk_timing;
                timing.disk_nibble_due = 1;
                timing.disk_nibble_periods =
                    static_cast<uint16_t>(timing.disk_nibble_periods + passes);
                tally -= passes << Layout::PASSES_SHIFT;
            }
        }
    }
    KELVARON_ALWAYS_INLINE bool budget_spent() const { return static_cast<int64_t>(tally) >= 0; }

    // While the registers are in the copy, the state's counters hold where the tally starts:
    // emulated_cycles the cycle count at which its cycle field reaches 0, instructions the
    // count at which its instruction field was 0. Keeping them there leaves the host registers
    // to the hot values.
    KELVARON_ALWAYS_INLINE uint64_t cycles() const {
        return cpu.emulated_cycles +
               static_cast<uint64_t>(static_cast<int64_t>(tally) >> Layout::CYCLE_SHIFT);
    }

    KELVARON_ALWAYS_INLINE uint64_t instructions() const {
        return cpu.instructions + (tally >> Layout::INSTRUCTION_SHIFT & Layout::INSTRUCTION_MASK);
    }

    // The budget runs to the deadline, or no further than the next instruction boundary while
    // the event marker is set: whatever sets the marker pulls the slice's end in, so the one
    // budget test per instruction is also the event test. The loop looks at the marker and the
    // real deadline only when the budget is spent. The slow disk's nibble times are handed on
    // at each budget, so that their field cannot fill.
    KELVARON_ALWAYS_INLINE void set_budget(uint64_t now, uint64_t instructions_now) {
        const uint64_t budget =
            cpu.event_marker || deadline <= now ? 0 : std::min(deadline - now, Layout::MAX_BUDGET);
        cpu.emulated_cycles = now + budget;
        cpu.instructions = instructions_now;
        pass_nibble_times();
        tally = (tally & Layout::DISK_FIELDS) - (budget << Layout::CYCLE_SHIFT);
    }

    // Ends the slice after the instruction under way, keeping the counts.
    KELVARON_ALWAYS_INLINE void end_slice_early() {
        cpu.emulated_cycles = cycles();
        cpu.instructions = instructions();
        tally &= Layout::DISK_FIELDS;
    }

    KELVARON_ALWAYS_INLINE void load() {
        a = cpu.a;
        x = cpu.x;
        y = cpu.y;
        s = cpu.s;
        f.set_status(cpu.internal_status);
        pc = cpu.pc;
        set_budget(cpu.emulated_cycles, cpu.instructions);
        if constexpr (DiskSlow) {
            tally = (tally & ~uint64_t{0xFF}) |
                    (DISK_COUNTDOWN_FULL - bus.disk_timing->disk_cycle_accumulator);
        }
    }

    // Writes the copy back with the true counts; the tally starts again from them.
    KELVARON_ALWAYS_INLINE void store() {
        cpu.a = a;
        cpu.x = x;
        cpu.y = y;
        cpu.s = s;
        cpu.internal_status = f.status();
        cpu.pc = pc;
        cpu.emulated_cycles = cycles();
        cpu.instructions = instructions();
        if constexpr (DiskSlow) {
            bus.disk_timing->disk_cycle_accumulator =
                static_cast<int8_t>(DISK_COUNTDOWN_FULL - static_cast<uint8_t>(tally));
            pass_nibble_times();
        }
        tally &= Layout::DISK_FIELDS;
    }

    // --- fetches and addressing modes -----------------------------------------------------
    KELVARON_ALWAYS_INLINE uint8_t fetch() { return image()[pc++]; }

    // A little-endian word from the image, one host load where the two bytes are adjacent.
    KELVARON_ALWAYS_INLINE uint16_t load_word(std::size_t at) const {
        if constexpr (std::endian::native == std::endian::little) {
            uint16_t word;
            std::memcpy(&word, image() + at, sizeof word);
            return word;
        }
        return static_cast<uint16_t>(image()[at] | image()[at + 1] << 8);
    }

    KELVARON_ALWAYS_INLINE void store_word(std::size_t at, uint16_t word) const {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(image() + at, &word, sizeof word);
            return;
        }
        image()[at] = static_cast<uint8_t>(word);
        image()[at + 1] = static_cast<uint8_t>(word >> 8);
    }

    // PC wraps at $FFFF between the two operand bytes.
    KELVARON_ALWAYS_INLINE uint16_t fetch_word() {
        const uint16_t at = pc;
        pc = static_cast<uint16_t>(pc + 2);
        if (at != 0xFFFF) [[likely]]
            return load_word(at);
        return static_cast<uint16_t>(image()[0xFFFF] | image()[0] << 8);
    }

    // The two bytes of a zero-page pointer both come from page 0.
    KELVARON_ALWAYS_INLINE uint16_t zero_page_word(uint8_t at) const {
        if constexpr (Watching) {
            const uint16_t word = unwatched_zero_page_word(at);
            watch_word(at, static_cast<uint8_t>(at + 1), word);
            return word;
        }
        return unwatched_zero_page_word(at);
    }

    KELVARON_ALWAYS_INLINE uint16_t unwatched_zero_page_word(uint8_t at) const {
        if (at != 0xFF) [[likely]]
            return load_word(at);
        return static_cast<uint16_t>(image()[0xFF] | image()[0] << 8);
    }

    KELVARON_ALWAYS_INLINE uint16_t word_at(uint16_t at) const {
        if constexpr (Watching) {
            const uint16_t word = unwatched_word_at(at);
            watch_word(at, static_cast<uint16_t>(at + 1), word);
            return word;
        }
        return unwatched_word_at(at);
    }

    KELVARON_ALWAYS_INLINE uint16_t unwatched_word_at(uint16_t at) const {
        if (at != 0xFFFF) [[likely]]
            return load_word(at);
        return static_cast<uint16_t>(image()[0xFFFF] | image()[0] << 8);
    }

    KELVARON_ALWAYS_INLINE uint8_t zp() { return fetch(); }
    KELVARON_ALWAYS_INLINE uint8_t zpx() { return static_cast<uint8_t>(fetch() + x); }
    KELVARON_ALWAYS_INLINE uint8_t zpy() { return static_cast<uint8_t>(fetch() + y); }
    KELVARON_ALWAYS_INLINE uint16_t abs() { return fetch_word(); }
    KELVARON_ALWAYS_INLINE uint16_t absx() { return static_cast<uint16_t>(fetch_word() + x); }
    KELVARON_ALWAYS_INLINE uint16_t absy() { return static_cast<uint16_t>(fetch_word() + y); }
    KELVARON_ALWAYS_INLINE uint16_t izx() {
        return zero_page_word(static_cast<uint8_t>(fetch() + x));
    }
    KELVARON_ALWAYS_INLINE uint16_t izy() {
        return static_cast<uint16_t>(zero_page_word(fetch()) + y);
    }
    KELVARON_ALWAYS_INLINE uint16_t izp() { return zero_page_word(fetch()); }

    // --- data through the page tables ------------------------------------------------------
    // Nearly every access is to plain memory. Told so more strongly than [[likely]] does (90 %
    // to GCC), the compiler lays a handler's call out of the plain path's way.
    template <class Tables>
    KELVARON_ALWAYS_INLINE static bool is_plain(const Tables& tables, uint16_t address) {
        return __builtin_expect_with_probability(tables.plain(address >> 8), true, 0.9999);
    }

    KELVARON_ALWAYS_INLINE uint8_t read(uint16_t address) {
        if (is_plain(bus.page_read_handlers, address)) return mem[address];
        const ReadHandler handler = bus.page_read_handlers[address >> 8];
        store();
        const uint8_t value = handler(*bus.machine, address);
        load();
        watch_read(address, value);
        return value;
    }

    KELVARON_ALWAYS_INLINE void write(uint16_t address, uint8_t value) {
        if (is_plain(bus.page_write_handlers, address)) {
            mem[address] = value;
            return;
        }
        const WriteHandler handler = bus.page_write_handlers[address >> 8];
        store();
        handler(*bus.machine, address, value);
        load();
        watch_write(address, value);
    }

    // An absolute read by LDA, LDX, LDY or BIT: a poll loop on a steady switch charges its
    // whole turns to the budget's end at once, and this instruction goes on as the last one's.
    template <uint8_t opcode> KELVARON_ALWAYS_INLINE uint8_t read_polled(uint16_t address) {
        if (is_plain(bus.page_read_handlers, address)) return mem[address];
        const ReadHandler handler = bus.page_read_handlers[address >> 8];
        store();
        const uint8_t value = handler(*bus.machine, address);
        load();
        watch_read(address, value);
        if (!DiskSlow && !checked && steady_read(bus, address))
            tally += poll_turns_charge(image(), pc, opcode, value, a, f, tally);
        return value;
    }

    // One read and one write of the result, for the read-modify-write instructions.
    using Modification = uint8_t (*)(Flags& f, uint8_t value);

    template <Modification operation> KELVARON_ALWAYS_INLINE void modify(uint16_t address) {
        write(address, operation(f, read(address)));
    }

    template <Modification operation>
    KELVARON_ALWAYS_INLINE void modify_zero_page(uint8_t address) {
        mem[address] = operation(f, mem[address]);
    }

    // --- stack ----------------------------------------------------------------------------
    KELVARON_ALWAYS_INLINE void push(uint8_t value) {
        mem[0x100 + s] = value;
        --s;
    }

    KELVARON_ALWAYS_INLINE uint8_t pull() {
        ++s;
        return mem[0x100 + s];
    }

    // A word on the stack is one host access unless it wraps round the stack page; the
    // watching core looks at each byte.
    KELVARON_ALWAYS_INLINE void push_word(uint16_t value) {
        if (!Watching && s != 0x00) [[likely]] {
            store_word(0xFF + s, value);
            s = static_cast<uint8_t>(s - 2);
            return;
        }
        push(static_cast<uint8_t>(value >> 8));
        push(static_cast<uint8_t>(value));
    }

    KELVARON_ALWAYS_INLINE uint16_t pull_word() {
        if (!Watching && s < 0xFE) [[likely]] {
            const uint16_t word = load_word(0x101 + s);
            s = static_cast<uint8_t>(s + 2);
            return word;
        }
        const uint8_t low = pull();
        return static_cast<uint16_t>(low | pull() << 8);
    }

    // --- branches -------------------------------------------------------------------------
    // instruction_length: how far back the branch's own opcode is from the next instruction,
    // so that a branch to itself can end the run when asked to.
    KELVARON_ALWAYS_INLINE void branch(bool taken, int instruction_length = 2) {
        const auto offset = static_cast<int8_t>(fetch());
        if (!taken) return;
        pc = static_cast<uint16_t>(pc + offset);
        if (self_loops && offset == -instruction_length) [[unlikely]]
            stop_if_looping();
    }

    // With PC on the DEY, DEX or NOP a taken BNE landed on: a counted delay loop there runs
    // down all its whole turns to the budget's end at once (cpu/poll_loops.h). Only the
    // ordinary loops come here (cpu/dispatch_loop.h). Out of line with the state written back,
    // as a bus handler is called, so that it costs the loop no registers; a DEY or DEX not
    // followed by the branch back is left at once.
    KELVARON_ALWAYS_INLINE void skip_delay_turns() {
        if (image()[pc] != 0xEA && (image()[static_cast<uint16_t>(pc + 1)] != 0xD0 ||
                                    image()[static_cast<uint16_t>(pc + 2)] != 0xFD))
            return;
        const int64_t remaining = -(static_cast<int64_t>(tally) >> 32);
        store();
        run_down_delay_loop(cpu, image(), remaining);
        load();
    }

    // A jump whose target is its own opcode.
    KELVARON_ALWAYS_INLINE void jump(uint16_t target, int instruction_length) {
        const auto own = static_cast<uint16_t>(pc - instruction_length);
        pc = target;
        if (self_loops && target == own) [[unlikely]]
            stop_if_looping();
    }

    // The bare processor can stop at the first instruction that jumps or branches to itself;
    // the slice ends after it with PC on that instruction.
    KELVARON_ALWAYS_INLINE void stop_if_looping() {
        if (!self_loops || !cpu.stop_at_self_loop) return;
        cpu.self_loop_reached = true;
        end_slice_early();
    }
};

} // namespace kelvaron
