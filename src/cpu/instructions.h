// Operations that several instruction handlers share, on the processor's register copy.
#pragma once

#include "cpu/alu.h"
#include "cpu/core.h"
#include "cpu/inline.h"
#include "cpu/status_tables.h"

namespace kelvaron {
namespace instructions {

template <class C> KELVARON_ALWAYS_INLINE void ora(C& c, uint8_t v) {
    c.a |= v;
    c.f.set_nz(c.a);
}

template <class C> KELVARON_ALWAYS_INLINE void bitwise_and(C& c, uint8_t v) {
    c.a &= v;
    c.f.set_nz(c.a);
}

template <class C> KELVARON_ALWAYS_INLINE void eor(C& c, uint8_t v) {
    c.a ^= v;
    c.f.set_nz(c.a);
}

template <class C> KELVARON_ALWAYS_INLINE void adc(C& c, uint8_t v) {
    c.a = add_with_carry(c.f, c.a, v);
}

template <class C> KELVARON_ALWAYS_INLINE void sbc(C& c, uint8_t v) {
    c.a = subtract_with_borrow(c.f, c.a, v);
}

template <class C> KELVARON_ALWAYS_INLINE void cmp(C& c, uint8_t v) {
    compare(c.f, c.a, v);
}

template <class C> KELVARON_ALWAYS_INLINE void lda(C& c, uint8_t v) {
    c.a = v;
    c.f.set_nz(v);
}

template <class C> KELVARON_ALWAYS_INLINE uint8_t load_register(C& c, uint8_t v) {
    c.f.set_nz(v);
    return v;
}

// PLP and RTI replace the whole status byte, and with it a pending event marker.
template <class C> KELVARON_ALWAYS_INLINE void pull_status(C& c) {
    c.f.set_status(STATUS_FROM_6502[c.pull() & 0xDF]);
    c.cpu.event_marker = false;
}

KELVARON_ALWAYS_INLINE uint8_t stack_form_of_status(const Flags& f, uint8_t forced_bits) {
    return STATUS_TO_6502[f.status() | forced_bits];
}

} // namespace instructions

} // namespace kelvaron
