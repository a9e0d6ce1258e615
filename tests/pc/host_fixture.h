// A started-enough machine for the host device tests: memory reserved, soft switches in, and
// helpers that send scan codes and read the switches as the processor would.
#pragma once

#include "bus/memory.h"
#include "machine/events.h"
#include "pc/keyboard.h"
#include "platform/scan_codes.h"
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
    uint8_t state() { return m().pc.keyboard.keyboard_state; }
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
// Shorter names for the keys these tests press most.
constexpr uint8_t SC_LSHIFT = SC_LEFT_SHIFT, SC_RSHIFT = SC_RIGHT_SHIFT, SC_CAPS = SC_CAPS_LOCK;
constexpr uint8_t SC_NUM = SC_NUM_LOCK, SC_SCROLL = SC_SCROLL_LOCK, SC_GREY = SC_GREY_PREFIX;
constexpr uint8_t SC_KPMINUS = SC_KP_MINUS, SC_KPPLUS = SC_KP_PLUS, SC_KPDOT = SC_KP_DOT;
constexpr uint8_t SC_Q = sc_letter('Q'), SC_A = sc_letter('A'), SC_2 = sc_digit(2);

constexpr uint8_t brk(uint8_t scan) {
    return static_cast<uint8_t>(scan | 0x80);
}

} // namespace kelvaron::host_test
