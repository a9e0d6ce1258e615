// The 65C02's arithmetic and logic. Each function computes a result and changes exactly the
// flags its instruction defines. ADC and SBC in decimal mode adjust the binary result digit by
// digit (the same rule serves operands that are not valid BCD) and set V as in binary mode.
//
// While instructions run, N and Z are not kept as bits: most instructions set both from their
// result, so the result itself is kept (nz) and the two flags are derived when something looks
// at them. That saves the loop a quarter of its work.
#pragma once

#include "cpu/inline.h"
#include "cpu/processor_state.h"

#include <cstdint>

namespace kelvaron {

struct Flags {
    // C, D, I, B and V in their internal bits; the N and Z bits here are not used.
    uint8_t p;
    // N is set when bit 7 or bit 8 is; Z when the low byte is 0. Bit 8 lets BIT set N from
    // the operand and Z from A AND M in one value.
    uint16_t nz;

    KELVARON_ALWAYS_INLINE constexpr bool n() const { return (nz & 0x180) != 0; }
    KELVARON_ALWAYS_INLINE constexpr bool z() const { return (nz & 0xFF) == 0; }
    KELVARON_ALWAYS_INLINE constexpr bool has(uint8_t flag) const { return (p & flag) != 0; }

    KELVARON_ALWAYS_INLINE constexpr void set(uint8_t flag, bool on) {
        p = static_cast<uint8_t>((p & ~flag) | (on ? flag : 0));
    }

    KELVARON_ALWAYS_INLINE constexpr void set_nz(uint8_t result) { nz = result; }

    // Z alone (BIT #, TSB, TRB), N kept.
    KELVARON_ALWAYS_INLINE constexpr void set_z(bool zero) {
        nz = static_cast<uint16_t>((n() ? 0x100 : 0) | (zero ? 0 : 1));
    }

    // The internal status byte, as stored in ProcessorState and converted for the stack.
    KELVARON_ALWAYS_INLINE constexpr uint8_t status() const {
        return static_cast<uint8_t>((p & ~(ST_N | ST_Z)) | (n() ? ST_N : 0) | (z() ? ST_Z : 0));
    }

    KELVARON_ALWAYS_INLINE constexpr void set_status(uint8_t status) {
        p = status;
        nz = static_cast<uint16_t>(((status & ST_N) ? 0x100 : 0) | ((status & ST_Z) ? 0 : 1));
    }
};

// Binary ADC: V where the sum's sign differs from both operands', C from bit 8 of the sum, both
// shifted into their internal bits without a branch.
KELVARON_ALWAYS_INLINE constexpr uint8_t binary_add(Flags& f, uint8_t a, uint8_t m) {
    static_assert(ST_V == 0x80 >> 4 && ST_C == 0x100 >> 8);
    const unsigned sum = a + m + (f.p & ST_C);
    const unsigned overflow = (a ^ sum) & (m ^ sum) & 0x80;
    f.p = static_cast<uint8_t>((f.p & ~(ST_V | ST_C)) | overflow >> 4 | sum >> 8);
    f.set_nz(static_cast<uint8_t>(sum));
    return static_cast<uint8_t>(sum);
}

KELVARON_ALWAYS_INLINE constexpr uint8_t decimal_add(Flags& f, uint8_t a, uint8_t m) {
    const unsigned carry_in = f.p & ST_C;
    const unsigned sum = a + m + carry_in;
    const bool overflow = (~(a ^ m) & (a ^ sum) & 0x80) != 0;
    unsigned result = sum & 0xFF;
    const bool half = (a & 0x0F) + (m & 0x0F) + carry_in > 0x0F;
    if ((result & 0x0F) > 9 || half) result = (result + 0x06) & 0xFF;
    const bool carry = (sum & 0xFF) > 0x99 || sum > 0xFF;
    if (carry) result = (result + 0x60) & 0xFF;
    f.p = static_cast<uint8_t>((f.p & ~(ST_V | ST_C)) | (overflow ? ST_V : 0) | (carry ? ST_C : 0));
    f.set_nz(static_cast<uint8_t>(result));
    return static_cast<uint8_t>(result);
}

KELVARON_ALWAYS_INLINE constexpr uint8_t decimal_subtract(Flags& f, uint8_t a, uint8_t m) {
    const int borrow_in = 1 - (f.p & ST_C);
    const int difference = a - m - borrow_in;
    const bool overflow = ((a ^ m) & (a ^ difference) & 0x80) != 0;
    int result = difference & 0xFF;
    const bool half = (a & 0x0F) < (m & 0x0F) + borrow_in;
    if ((result & 0x0F) > 9 || half) result = (result - 0x06) & 0xFF;
    const bool borrow = (difference & 0xFF) > 0x99 || difference < 0;
    if (borrow) result = (result - 0x60) & 0xFF;
    f.p =
        static_cast<uint8_t>((f.p & ~(ST_V | ST_C)) | (overflow ? ST_V : 0) | (borrow ? 0 : ST_C));
    f.set_nz(static_cast<uint8_t>(result));
    return static_cast<uint8_t>(result);
}

// Decimal mode is rare: its adjustment stays off the binary path.
KELVARON_ALWAYS_INLINE constexpr uint8_t add_with_carry(Flags& f, uint8_t a, uint8_t m) {
    if (f.p & ST_D) [[unlikely]]
        return decimal_add(f, a, m);
    return binary_add(f, a, m);
}

// Binary SBC is ADC of the operand's complement, flags and all.
KELVARON_ALWAYS_INLINE constexpr uint8_t subtract_with_borrow(Flags& f, uint8_t a, uint8_t m) {
    if (f.p & ST_D) [[unlikely]]
        return decimal_subtract(f, a, m);
    return binary_add(f, a, static_cast<uint8_t>(~m));
}

KELVARON_ALWAYS_INLINE constexpr void compare(Flags& f, uint8_t reg, uint8_t m) {
    f.set(ST_C, reg >= m);
    f.set_nz(static_cast<uint8_t>(reg - m));
}

KELVARON_ALWAYS_INLINE constexpr uint8_t shift_left(Flags& f, uint8_t v) {
    const auto r = static_cast<uint8_t>(v << 1);
    f.p = static_cast<uint8_t>((f.p & ~ST_C) | (v >> 7));
    f.set_nz(r);
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t shift_right(Flags& f, uint8_t v) {
    const auto r = static_cast<uint8_t>(v >> 1);
    f.p = static_cast<uint8_t>((f.p & ~ST_C) | (v & 1));
    f.set_nz(r);
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t rotate_left(Flags& f, uint8_t v) {
    const auto r = static_cast<uint8_t>((v << 1) | (f.p & ST_C));
    f.p = static_cast<uint8_t>((f.p & ~ST_C) | (v >> 7));
    f.set_nz(r);
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t rotate_right(Flags& f, uint8_t v) {
    const auto r = static_cast<uint8_t>((v >> 1) | ((f.p & ST_C) << 7));
    f.p = static_cast<uint8_t>((f.p & ~ST_C) | (v & 1));
    f.set_nz(r);
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t increment(Flags& f, uint8_t v) {
    const auto r = static_cast<uint8_t>(v + 1);
    f.set_nz(r);
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t decrement(Flags& f, uint8_t v) {
    const auto r = static_cast<uint8_t>(v - 1);
    f.set_nz(r);
    return r;
}

// BIT on memory: N and V from the operand, Z from A AND M.
KELVARON_ALWAYS_INLINE constexpr void bit_test(Flags& f, uint8_t a, uint8_t m) {
    f.set(ST_V, (m & 0x40) != 0);
    f.nz = static_cast<uint16_t>((a & m) | (m & 0x80) << 1);
}

} // namespace kelvaron
