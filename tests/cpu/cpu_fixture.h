// A machine on the headless host with the Apple's initial page map, program bytes poked
// straight into the memory image, and one instruction run at a time.
#pragma once

#include "cpu/cpu.h"
#include "cpu/status_tables.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace kelvaron::test {

class CpuTest : public ::testing::Test {
  protected:
    HeadlessMachine hm;
    Machine& m = hm.m();
    uint8_t* mem = m.bus.memory_image;

    void poke(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t byte : bytes)
            mem[at++] = byte;
    }

    // Reset with the vector pointing at the program.
    void start_at(uint16_t pc) {
        poke(0xFFFC, {static_cast<uint8_t>(pc), static_cast<uint8_t>(pc >> 8)});
        reset(m);
    }

    void steps(int count) {
        for (int i = 0; i < count; ++i)
            step(m);
    }

    // The status byte as PHP would push it.
    uint8_t pushed_status() const { return STATUS_TO_6502[m.cpu.internal_status | 0x20]; }
};

} // namespace kelvaron::test
