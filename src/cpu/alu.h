// The 65C02's arithmetic and logic on the internal status byte: each function computes a
// result and changes exactly the flags its instruction defines, leaving every other bit of the
// status byte alone. ADC and SBC in decimal mode adjust the binary result digit by digit (the
// same rule serves operands that are not valid BCD) and set V as in binary mode.
#pragma once

#include "cpu/inline.h"
#include "cpu/processor_state.h"

#include <cstdint>

namespace kelvaron {

KELVARON_ALWAYS_INLINE constexpr uint8_t nz_flags(uint8_t value) {
    return static_cast<uint8_t>((value & ST_N) | (value == 0 ? ST_Z : 0));
}

KELVARON_ALWAYS_INLINE constexpr void set_nz(uint8_t& p, uint8_t value) {
    p = static_cast<uint8_t>((p & ~(ST_N | ST_Z)) | nz_flags(value));
}

KELVARON_ALWAYS_INLINE constexpr void set_flag(uint8_t& p, uint8_t flag, bool on) {
    p = static_cast<uint8_t>(on ? p | flag : p & ~flag);
}

KELVARON_ALWAYS_INLINE constexpr uint8_t add_with_carry(uint8_t& p, uint8_t a, uint8_t m) {
    const unsigned carry_in = p & ST_C;
    const unsigned sum = a + m + carry_in;
    const bool overflow = (~(a ^ m) & (a ^ sum) & 0x80) != 0;
    unsigned result = sum & 0xFF;
    bool carry = sum > 0xFF;
    if (p & ST_D) {
        const bool half = (a & 0x0F) + (m & 0x0F) + carry_in > 0x0F;
        if ((result & 0x0F) > 9 || half) result = (result + 0x06) & 0xFF;
        carry = (sum & 0xFF) > 0x99 || carry;
        if (carry) result = (result + 0x60) & 0xFF;
    }
    const auto r = static_cast<uint8_t>(result);
    p = static_cast<uint8_t>((p & ~(ST_N | ST_Z | ST_V | ST_C)) | nz_flags(r) |
                             (overflow ? ST_V : 0) | (carry ? ST_C : 0));
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t subtract_with_borrow(uint8_t& p, uint8_t a, uint8_t m) {
    const int borrow_in = 1 - (p & ST_C);
    const int difference = a - m - borrow_in;
    const bool overflow = ((a ^ m) & (a ^ difference) & 0x80) != 0;
    int result = difference & 0xFF;
    bool borrow = difference < 0;
    if (p & ST_D) {
        const bool half = (a & 0x0F) < (m & 0x0F) + borrow_in;
        if ((result & 0x0F) > 9 || half) result = (result - 0x06) & 0xFF;
        borrow = (difference & 0xFF) > 0x99 || borrow;
        if (borrow) result = (result - 0x60) & 0xFF;
    }
    const auto r = static_cast<uint8_t>(result);
    p = static_cast<uint8_t>((p & ~(ST_N | ST_Z | ST_V | ST_C)) | nz_flags(r) |
                             (overflow ? ST_V : 0) | (borrow ? 0 : ST_C));
    return r;
}

KELVARON_ALWAYS_INLINE constexpr void compare(uint8_t& p, uint8_t reg, uint8_t m) {
    const auto difference = static_cast<uint8_t>(reg - m);
    p = static_cast<uint8_t>((p & ~(ST_N | ST_Z | ST_C)) | nz_flags(difference) |
                             (reg >= m ? ST_C : 0));
}

KELVARON_ALWAYS_INLINE constexpr uint8_t shift_left(uint8_t& p, uint8_t v) {
    const auto r = static_cast<uint8_t>(v << 1);
    p = static_cast<uint8_t>((p & ~(ST_N | ST_Z | ST_C)) | nz_flags(r) | (v >> 7));
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t shift_right(uint8_t& p, uint8_t v) {
    const auto r = static_cast<uint8_t>(v >> 1);
    p = static_cast<uint8_t>((p & ~(ST_N | ST_Z | ST_C)) | nz_flags(r) | (v & 1));
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t rotate_left(uint8_t& p, uint8_t v) {
    const auto r = static_cast<uint8_t>((v << 1) | (p & ST_C));
    p = static_cast<uint8_t>((p & ~(ST_N | ST_Z | ST_C)) | nz_flags(r) | (v >> 7));
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t rotate_right(uint8_t& p, uint8_t v) {
    const auto r = static_cast<uint8_t>((v >> 1) | ((p & ST_C) << 7));
    p = static_cast<uint8_t>((p & ~(ST_N | ST_Z | ST_C)) | nz_flags(r) | (v & 1));
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t increment(uint8_t& p, uint8_t v) {
    const auto r = static_cast<uint8_t>(v + 1);
    set_nz(p, r);
    return r;
}

KELVARON_ALWAYS_INLINE constexpr uint8_t decrement(uint8_t& p, uint8_t v) {
    const auto r = static_cast<uint8_t>(v - 1);
    set_nz(p, r);
    return r;
}

// BIT on memory: N and V from the operand, Z from A AND M.
KELVARON_ALWAYS_INLINE constexpr void bit_test(uint8_t& p, uint8_t a, uint8_t m) {
    p = static_cast<uint8_t>((p & ~(ST_N | ST_V | ST_Z)) | (m & ST_N) | ((m & 0x40) ? ST_V : 0) |
                             ((a & m) == 0 ? ST_Z : 0));
}

// BIT #, TSB and TRB: only Z, from A AND M as read.
KELVARON_ALWAYS_INLINE constexpr void bit_test_zero(uint8_t& p, uint8_t a, uint8_t m) {
    set_flag(p, ST_Z, (a & m) == 0);
}

} // namespace kelvaron
