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
// m.cpu today; the reload is there because it frees the compiler from keeping the registers alive
// across the call, which is worth a tenth of the loop's speed.
//
// The checked core (Checked = true) runs while the debugger has something armed: every data
// access, the zero page, the stack and pointers included, is looked up in the watched
// addresses (debug/debug_state.h). Opcode and operand fetches are not data and stay unwatched.
#pragma once

#include "bus/bus_state.h"
#include "bus/memory.h"
#include "cpu/alu.h"
#include "cpu/inline.h"
#include "cpu/processor.h"
#include "debug/debug_state.h"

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

template <bool Checked = false> struct Core {
    ProcessorState& cpu;
    Bus& bus;
    // Data goes through mem; opcodes and operands are fetched from image().
    const std::conditional_t<Checked, WatchedMemory, uint8_t*> mem;
    uint8_t a, x, y, s;
    Flags f;
    uint16_t pc;
    // The slice's cycles and instructions in one register, so that charging an instruction is
    // one addition and the deadline test one sign test: the high half counts the cycles still
    // to run, negative while the slice lasts, the low half the instructions run.
    uint64_t tally;
    const uint64_t deadline;
    uint64_t base_cycles;
    uint64_t base_instructions;
    uint64_t budget;

    // Longest stretch between two reloads; keeps both halves of the tally within 32 bits.
    static constexpr uint64_t MAX_BUDGET = uint64_t{1} << 31;
    static constexpr uint64_t ONE_INSTRUCTION = 1;

    KELVARON_ALWAYS_INLINE Core(const Processor& p, uint64_t slice_deadline)
        : cpu(p.state), bus(p.bus), mem(memory_view(p)), deadline(slice_deadline) {
        load();
    }

    KELVARON_ALWAYS_INLINE uint8_t* image() const {
        if constexpr (Checked)
            return mem.image;
        else
            return mem;
    }

    KELVARON_ALWAYS_INLINE static auto memory_view(const Processor& p) {
        if constexpr (Checked)
            return WatchedMemory{p.bus.memory_image, *p.debug};
        else
            return p.bus.memory_image;
    }

    // A data access the loop makes outside mem (the page tables, pointers): looked up in the
    // watched addresses by the checked core.
    KELVARON_ALWAYS_INLINE void watch_read(uint16_t address, uint8_t value) const {
        if constexpr (Checked)
            if (debug::watch_read(mem.d, address)) [[unlikely]]
                debug::note_access(mem.d, address, value, debug::ACCESS_READ);
    }
    KELVARON_ALWAYS_INLINE void watch_write(uint16_t address, uint8_t value) const {
        if constexpr (Checked)
            if (debug::watch_write(mem.d, address)) [[unlikely]]
                debug::note_access(mem.d, address, value, debug::ACCESS_WRITE);
    }
    // Both bytes of a pointer or vector.
    KELVARON_ALWAYS_INLINE void watch_word(uint16_t low, uint16_t high, uint16_t word) const {
        watch_read(low, static_cast<uint8_t>(word));
        watch_read(high, static_cast<uint8_t>(word >> 8));
    }

    KELVARON_ALWAYS_INLINE void charge(uint64_t charge) { tally += charge; }
    KELVARON_ALWAYS_INLINE bool budget_spent() const { return static_cast<int64_t>(tally) >= 0; }

    KELVARON_ALWAYS_INLINE uint64_t cycles() const {
        return base_cycles + budget + static_cast<uint64_t>(static_cast<int64_t>(tally) >> 32);
    }

    KELVARON_ALWAYS_INLINE uint64_t instructions() const {
        return base_instructions + static_cast<uint32_t>(tally);
    }

    // Ends the slice after the instruction under way, keeping the counts.
    KELVARON_ALWAYS_INLINE void end_slice_early() {
        base_cycles = cycles();
        base_instructions = instructions();
        budget = 0;
        tally = 0;
    }

    KELVARON_ALWAYS_INLINE void load() {
        a = cpu.a;
        x = cpu.x;
        y = cpu.y;
        s = cpu.s;
        f.set_status(cpu.internal_status);
        pc = cpu.pc;
        base_cycles = cpu.emulated_cycles;
        base_instructions = cpu.instructions;
        budget = deadline > base_cycles ? std::min(deadline - base_cycles, MAX_BUDGET) : 0;
        tally = uint64_t{0} - (budget << 32);
    }

    KELVARON_ALWAYS_INLINE void store() const {
        cpu.a = a;
        cpu.x = x;
        cpu.y = y;
        cpu.s = s;
        cpu.internal_status = f.status();
        cpu.pc = pc;
        cpu.emulated_cycles = cycles();
        cpu.instructions = instructions();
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
        if constexpr (Checked) {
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
        if constexpr (Checked) {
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
    KELVARON_ALWAYS_INLINE uint8_t read(uint16_t address) {
        const ReadHandler handler = bus.page_read_handlers[address >> 8];
        if (handler == memory_read) [[likely]]
            return mem[address];
        store();
        const uint8_t value = handler(*bus.machine, address);
        load();
        watch_read(address, value);
        return value;
    }

    KELVARON_ALWAYS_INLINE void write(uint16_t address, uint8_t value) {
        const WriteHandler handler = bus.page_write_handlers[address >> 8];
        if (handler == memory_write) [[likely]] {
            mem[address] = value;
            return;
        }
        store();
        handler(*bus.machine, address, value);
        load();
        watch_write(address, value);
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

    KELVARON_ALWAYS_INLINE void push_word(uint16_t value) {
        push(static_cast<uint8_t>(value >> 8));
        push(static_cast<uint8_t>(value));
    }

    KELVARON_ALWAYS_INLINE uint16_t pull_word() {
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
        if (offset == -instruction_length) [[unlikely]]
            stop_if_looping();
    }

    // BBRn / BBSn: the zero-page byte first, then the offset.
    KELVARON_ALWAYS_INLINE void branch_on_bit(uint8_t mask, bool when_set) {
        const uint8_t value = mem[fetch()];
        branch(((value & mask) != 0) == when_set, 3);
    }

    // A jump whose target is its own opcode.
    KELVARON_ALWAYS_INLINE void jump(uint16_t target, int instruction_length) {
        const auto own = static_cast<uint16_t>(pc - instruction_length);
        pc = target;
        if (target == own) [[unlikely]]
            stop_if_looping();
    }

    // The bare processor can stop at the first instruction that jumps or branches to itself;
    // the slice ends after it with PC on that instruction.
    KELVARON_ALWAYS_INLINE void stop_if_looping() {
        if (!cpu.stop_at_self_loop) return;
        cpu.self_loop_reached = true;
        end_slice_early();
    }
};

} // namespace kelvaron
