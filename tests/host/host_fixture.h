// A started-enough machine for the host device tests: memory reserved, soft switches in, and
// helpers that send scan codes and read the switches as the processor would.
#pragma once

#include "bus/memory.h"
#include "host/keyboard.h"
#include "machine/events.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace kelvaron::host_test {

class HostTest : public ::testing::Test {
  protected:
    Machine& m() { return headless.m(); }

    void bytes(std::initializer_list<uint8_t> list) {
        for (const uint8_t b : list)
            keyboard_byte(m(), b);
    }
    // Make and break of one key.
    void tap(uint8_t scan) { bytes({scan, static_cast<uint8_t>(scan | 0x80)}); }

    uint8_t latch() { return keyboard_latch(m()); }
    void clear_latch() { keyboard_latch(m()) = 0; }
    uint8_t state() { return m().host.keyboard.keyboard_state; }
    uint8_t pending() { return m().events.pending_events; }
    uint8_t prev_scancode() { return m().events.prev_scancode; }
    uint8_t paddle(int p) {
        paddle_value_trigger();
        int count = 0;
        while (read_byte(m(), static_cast<uint16_t>(0xC064 + p)) & 0x80)
            ++count;
        return static_cast<uint8_t>(count);
    }
    void paddle_value_trigger() { read_byte(m(), 0xC070); }

    test::HeadlessMachine headless;
};

// Scan codes used across the tests.
constexpr uint8_t SC_LSHIFT = 0x2A, SC_RSHIFT = 0x36, SC_CTRL = 0x1D, SC_ALT = 0x38;
constexpr uint8_t SC_Q = 0x10, SC_A = 0x1E, SC_1 = 0x02, SC_2 = 0x03, SC_TAB = 0x0F;
constexpr uint8_t SC_F1 = 0x3B, SC_CAPS = 0x3A, SC_NUM = 0x45, SC_SCROLL = 0x46;
constexpr uint8_t SC_KP7 = 0x47, SC_KP8 = 0x48, SC_KP9 = 0x49, SC_KPMINUS = 0x4A;
constexpr uint8_t SC_KP4 = 0x4B, SC_KP5 = 0x4C, SC_KP6 = 0x4D, SC_KPPLUS = 0x4E;
constexpr uint8_t SC_KP1 = 0x4F, SC_KP2 = 0x50, SC_KP3 = 0x51, SC_KP0 = 0x52, SC_KPDOT = 0x53;
constexpr uint8_t SC_GREY = 0xE0;

constexpr uint8_t brk(uint8_t scan) {
    return static_cast<uint8_t>(scan | 0x80);
}

} // namespace kelvaron::host_test
