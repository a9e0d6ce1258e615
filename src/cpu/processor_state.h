// The 65C02's registers, with the status byte in the emulator's internal bit order, and the
// cycle counters that the dispatch loop keeps: the 64-bit emulated clock that paces the run and
// the nibble-time counters that the Disk II consumes in slow mode.
#pragma once

#include <cstdint>

namespace kelvaron {

// internal_status bits: 7 N, 6 Z, 5 event marker, 4 B, 3 V, 2 I, 1 D, 0 C
constexpr uint8_t ST_N = 0x80;
constexpr uint8_t ST_Z = 0x40;
constexpr uint8_t ST_EVENT_PENDING = 0x20;
constexpr uint8_t ST_B = 0x10;
constexpr uint8_t ST_V = 0x08;
constexpr uint8_t ST_I = 0x04;
constexpr uint8_t ST_D = 0x02;
constexpr uint8_t ST_C = 0x01;

struct ProcessorState {
    uint8_t a = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t s = 0;
    uint16_t pc = 0;
    // The event marker (bit 5) is kept in EventState as an atomic flag instead, so this bit
    // stays clear here; the loop tests the flag once per instruction.
    uint8_t internal_status = 0;
    uint64_t emulated_cycles = 0;
    uint64_t instructions = 0;
};

constexpr int NIBBLE_PERIOD_CYCLES = 28;

struct DiskTiming {
    uint8_t disk_speed_slow = 0;
    int8_t disk_cycle_accumulator = 0;
    uint16_t disk_nibble_periods = 0;
    uint8_t disk_nibble_due = 0;
};

} // namespace kelvaron
