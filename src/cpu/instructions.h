// The 256 instruction handlers of the 65C02, as one switch on the opcode that the dispatching
// function inlines, so the compiler can thread the dispatch and keep the registers in host
// registers. Each case is entered with PC on the first operand byte and leaves PC on the next
// instruction. The 46 undefined opcodes change nothing but PC: one byte each, except $63 (two),
// $DC (three) and $5C (four).
#pragma once

#include "cpu/alu.h"
#include "cpu/core.h"
#include "cpu/inline.h"
#include "cpu/status_tables.h"

#include <atomic>

namespace kelvaron {
namespace instructions {

KELVARON_ALWAYS_INLINE void ora(Core& c, uint8_t v) {
    c.a |= v;
    set_nz(c.p, c.a);
}

KELVARON_ALWAYS_INLINE void and_(Core& c, uint8_t v) {
    c.a &= v;
    set_nz(c.p, c.a);
}

KELVARON_ALWAYS_INLINE void eor(Core& c, uint8_t v) {
    c.a ^= v;
    set_nz(c.p, c.a);
}

KELVARON_ALWAYS_INLINE void adc(Core& c, uint8_t v) {
    c.a = add_with_carry(c.p, c.a, v);
}

KELVARON_ALWAYS_INLINE void sbc(Core& c, uint8_t v) {
    c.a = subtract_with_borrow(c.p, c.a, v);
}

KELVARON_ALWAYS_INLINE void cmp(Core& c, uint8_t v) {
    compare(c.p, c.a, v);
}

KELVARON_ALWAYS_INLINE void lda(Core& c, uint8_t v) {
    c.a = v;
    set_nz(c.p, v);
}

KELVARON_ALWAYS_INLINE uint8_t load_register(Core& c, uint8_t v) {
    set_nz(c.p, v);
    return v;
}

// PLP and RTI replace the whole status byte, and with it a pending event marker.
KELVARON_ALWAYS_INLINE void pull_status(Core& c) {
    c.p = STATUS_FROM_6502[c.pull() & 0xDF];
    c.m.events.event_marker.store(false, std::memory_order_relaxed);
}

KELVARON_ALWAYS_INLINE uint8_t stack_form_of_status(uint8_t p, uint8_t forced_bits) {
    return STATUS_TO_6502[p | forced_bits];
}

} // namespace instructions

// The eight-mode family of ORA, AND, EOR, ADC, LDA, CMP and SBC, at base + $01 ... base + $1D.
#define KELVARON_READ_MODES(base, operation)                                                       \
    case base + 0x01: operation(c, c.read(c.izx())); break;                                        \
    case base + 0x05: operation(c, c.mem[c.zp()]); break;                                          \
    case base + 0x09: operation(c, c.fetch()); break;                                              \
    case base + 0x0D: operation(c, c.read(c.abs())); break;                                        \
    case base + 0x11: operation(c, c.read(c.izy())); break;                                        \
    case base + 0x12: operation(c, c.read(c.izp())); break;                                        \
    case base + 0x15: operation(c, c.mem[c.zpx()]); break;                                         \
    case base + 0x19: operation(c, c.read(c.absy())); break;                                       \
    case base + 0x1D: operation(c, c.read(c.absx())); break;

// ASL, ROL, LSR, ROR: zp, A, abs, zp,X, abs,X at base + $06, $0A, $0E, $16, $1E.
#define KELVARON_SHIFT_MODES(base, operation)                                                      \
    case base + 0x06: c.modify_zero_page<operation>(c.zp()); break;                                \
    case base + 0x0A: c.a = operation(c.p, c.a); break;                                            \
    case base + 0x0E: c.modify<operation>(c.abs()); break;                                         \
    case base + 0x16: c.modify_zero_page<operation>(c.zpx()); break;                               \
    case base + 0x1E: c.modify<operation>(c.absx()); break;

// INC and DEC on memory: zp, abs, zp,X, abs,X at base + $06, $0E, $16, $1E.
#define KELVARON_STEP_MODES(base, operation)                                                       \
    case base + 0x06: c.modify_zero_page<operation>(c.zp()); break;                                \
    case base + 0x0E: c.modify<operation>(c.abs()); break;                                         \
    case base + 0x16: c.modify_zero_page<operation>(c.zpx()); break;                               \
    case base + 0x1E: c.modify<operation>(c.absx()); break;

// RMBn at $n7, SMBn at $(n+8)7, BBRn at $nF, BBSn at $(n+8)F.
#define KELVARON_BIT_INSTRUCTIONS(n)                                                               \
    case 0x07 + 0x10 * n: c.mem[c.zp()] &= static_cast<uint8_t>(~(1u << n)); break;                \
    case 0x87 + 0x10 * n: c.mem[c.zp()] |= static_cast<uint8_t>(1u << n); break;                   \
    case 0x0F + 0x10 * n: c.branch_on_bit(1u << n, false); break;                                  \
    case 0x8F + 0x10 * n: c.branch_on_bit(1u << n, true); break;

KELVARON_ALWAYS_INLINE void execute(Core& c, uint8_t opcode) {
    using namespace instructions;
    switch (opcode) {
        KELVARON_READ_MODES(0x00, ora)
        KELVARON_READ_MODES(0x20, and_)
        KELVARON_READ_MODES(0x40, eor)
        KELVARON_READ_MODES(0x60, adc)
        KELVARON_READ_MODES(0xA0, lda)
        KELVARON_READ_MODES(0xC0, cmp)
        KELVARON_READ_MODES(0xE0, sbc)

        KELVARON_SHIFT_MODES(0x00, shift_left)
        KELVARON_SHIFT_MODES(0x20, rotate_left)
        KELVARON_SHIFT_MODES(0x40, shift_right)
        KELVARON_SHIFT_MODES(0x60, rotate_right)
        KELVARON_STEP_MODES(0xC0, decrement)
        KELVARON_STEP_MODES(0xE0, increment)

        KELVARON_BIT_INSTRUCTIONS(0)
        KELVARON_BIT_INSTRUCTIONS(1)
        KELVARON_BIT_INSTRUCTIONS(2)
        KELVARON_BIT_INSTRUCTIONS(3)
        KELVARON_BIT_INSTRUCTIONS(4)
        KELVARON_BIT_INSTRUCTIONS(5)
        KELVARON_BIT_INSTRUCTIONS(6)
        KELVARON_BIT_INSTRUCTIONS(7)

    // Stores: one write, no read.
    case 0x81: c.write(c.izx(), c.a); break;
    case 0x85: c.mem[c.zp()] = c.a; break;
    case 0x8D: c.write(c.abs(), c.a); break;
    case 0x91: c.write(c.izy(), c.a); break;
    case 0x92: c.write(c.izp(), c.a); break;
    case 0x95: c.mem[c.zpx()] = c.a; break;
    case 0x99: c.write(c.absy(), c.a); break;
    case 0x9D: c.write(c.absx(), c.a); break;
    case 0x86: c.mem[c.zp()] = c.x; break;
    case 0x8E: c.write(c.abs(), c.x); break;
    case 0x96: c.mem[c.zpy()] = c.x; break;
    case 0x84: c.mem[c.zp()] = c.y; break;
    case 0x8C: c.write(c.abs(), c.y); break;
    case 0x94: c.mem[c.zpx()] = c.y; break;
    case 0x64: c.mem[c.zp()] = 0; break;
    case 0x74: c.mem[c.zpx()] = 0; break;
    case 0x9C: c.write(c.abs(), 0); break;
    case 0x9E: c.write(c.absx(), 0); break;

    // Loads of X and Y.
    case 0xA2: c.x = load_register(c, c.fetch()); break;
    case 0xA6: c.x = load_register(c, c.mem[c.zp()]); break;
    case 0xAE: c.x = load_register(c, c.read(c.abs())); break;
    case 0xB6: c.x = load_register(c, c.mem[c.zpy()]); break;
    case 0xBE: c.x = load_register(c, c.read(c.absy())); break;
    case 0xA0: c.y = load_register(c, c.fetch()); break;
    case 0xA4: c.y = load_register(c, c.mem[c.zp()]); break;
    case 0xAC: c.y = load_register(c, c.read(c.abs())); break;
    case 0xB4: c.y = load_register(c, c.mem[c.zpx()]); break;
    case 0xBC: c.y = load_register(c, c.read(c.absx())); break;

    // Compares of X and Y.
    case 0xE0: compare(c.p, c.x, c.fetch()); break;
    case 0xE4: compare(c.p, c.x, c.mem[c.zp()]); break;
    case 0xEC: compare(c.p, c.x, c.read(c.abs())); break;
    case 0xC0: compare(c.p, c.y, c.fetch()); break;
    case 0xC4: compare(c.p, c.y, c.mem[c.zp()]); break;
    case 0xCC: compare(c.p, c.y, c.read(c.abs())); break;

    // BIT, TSB, TRB.
    case 0x24: bit_test(c.p, c.a, c.mem[c.zp()]); break;
    case 0x2C: bit_test(c.p, c.a, c.read(c.abs())); break;
    case 0x34: bit_test(c.p, c.a, c.mem[c.zpx()]); break;
    case 0x3C: bit_test(c.p, c.a, c.read(c.absx())); break;
    case 0x89: bit_test_zero(c.p, c.a, c.fetch()); break;
    case 0x04: {
        const uint8_t address = c.zp();
        bit_test_zero(c.p, c.a, c.mem[address]);
        c.mem[address] |= c.a;
        break;
    }
    case 0x0C: {
        const uint16_t address = c.abs();
        const uint8_t value = c.read(address);
        bit_test_zero(c.p, c.a, value);
        c.write(address, value | c.a);
        break;
    }
    case 0x14: {
        const uint8_t address = c.zp();
        bit_test_zero(c.p, c.a, c.mem[address]);
        c.mem[address] &= static_cast<uint8_t>(~c.a);
        break;
    }
    case 0x1C: {
        const uint16_t address = c.abs();
        const uint8_t value = c.read(address);
        bit_test_zero(c.p, c.a, value);
        c.write(address, value & static_cast<uint8_t>(~c.a));
        break;
    }

    // Register increments, decrements and transfers.
    case 0x1A: c.a = increment(c.p, c.a); break;
    case 0x3A: c.a = decrement(c.p, c.a); break;
    case 0xE8: c.x = increment(c.p, c.x); break;
    case 0xCA: c.x = decrement(c.p, c.x); break;
    case 0xC8: c.y = increment(c.p, c.y); break;
    case 0x88: c.y = decrement(c.p, c.y); break;
    case 0xAA: c.x = load_register(c, c.a); break;
    case 0xA8: c.y = load_register(c, c.a); break;
    case 0x8A: c.a = load_register(c, c.x); break;
    case 0x98: c.a = load_register(c, c.y); break;
    case 0xBA: c.x = load_register(c, c.s); break;
    case 0x9A: c.s = c.x; break;

    // Stack.
    case 0x48: c.push(c.a); break;
    case 0xDA: c.push(c.x); break;
    case 0x5A: c.push(c.y); break;
    case 0x68: c.a = load_register(c, c.pull()); break;
    case 0xFA: c.x = load_register(c, c.pull()); break;
    case 0x7A: c.y = load_register(c, c.pull()); break;
    case 0x08: c.push(stack_form_of_status(c.p, 0x20)); break;
    case 0x28: pull_status(c); break;

    // Flags.
    case 0x18: c.p &= static_cast<uint8_t>(~ST_C); break;
    case 0x38: c.p |= ST_C; break;
    case 0x58: c.p &= static_cast<uint8_t>(~ST_I); break;
    case 0x78: c.p |= ST_I; break;
    case 0xB8: c.p &= static_cast<uint8_t>(~ST_V); break;
    case 0xD8: c.p &= static_cast<uint8_t>(~ST_D); break;
    case 0xF8: c.p |= ST_D; break;

    // Branches.
    case 0x10: c.branch((c.p & ST_N) == 0); break;
    case 0x30: c.branch((c.p & ST_N) != 0); break;
    case 0x50: c.branch((c.p & ST_V) == 0); break;
    case 0x70: c.branch((c.p & ST_V) != 0); break;
    case 0x90: c.branch((c.p & ST_C) == 0); break;
    case 0xB0: c.branch((c.p & ST_C) != 0); break;
    case 0xD0: c.branch((c.p & ST_Z) == 0); break;
    case 0xF0: c.branch((c.p & ST_Z) != 0); break;
    case 0x80: c.branch(true); break;

    // Jumps, subroutines, BRK and RTI.
    case 0x4C: c.pc = c.fetch_word(); break;
    case 0x6C: c.pc = c.word_at(c.fetch_word()); break;
    case 0x7C: c.pc = c.word_at(static_cast<uint16_t>(c.fetch_word() + c.x)); break;
    case 0x20: {
        const uint16_t target = c.fetch_word();
        c.push_word(static_cast<uint16_t>(c.pc - 1));
        c.pc = target;
        break;
    }
    case 0x60: c.pc = static_cast<uint16_t>(c.pull_word() + 1); break;
    case 0x40:
        pull_status(c);
        c.pc = c.pull_word();
        break;
    case 0x00:
        ++c.pc;
        c.push_word(c.pc);
        c.push(stack_form_of_status(c.p, 0x30));
        c.p |= ST_I;
        c.pc = c.word_at(0xFFFE);
        break;

    // NOP and the undefined opcodes that skip operand bytes; every other undefined opcode is
    // one byte and lands in the default.
    case 0x63: c.pc = static_cast<uint16_t>(c.pc + 1); break;
    case 0xDC: c.pc = static_cast<uint16_t>(c.pc + 2); break;
    case 0x5C: c.pc = static_cast<uint16_t>(c.pc + 3); break;
    default: break;
    }
}

#undef KELVARON_READ_MODES
#undef KELVARON_SHIFT_MODES
#undef KELVARON_STEP_MODES
#undef KELVARON_BIT_INSTRUCTIONS

} // namespace kelvaron
