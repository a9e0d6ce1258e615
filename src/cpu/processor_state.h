// The 65C02's registers, with the status byte in the emulator's internal bit order, and the
// cycle counters that the dispatch loop keeps: the 64-bit emulated clock that paces the run.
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

// How the loop goes on after it stopped for the event marker.
enum class Resume : uint8_t {
    // Fetch the next instruction as usual.
    fetch,
    // Run the instruction whose opcode was fetched (and charged) when the marker was seen.
    fetched_opcode,
    // Abandon it and run the instruction now at PC without charging its cycles and without
    // an event check (after a reset or a power cycle).
    next_uncharged,
};

struct ProcessorState {
    uint8_t a = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t s = 0;
    uint16_t pc = 0;
    // The event marker (bit 5) is kept in event_marker instead, so this bit stays clear here.
    uint8_t internal_status = 0;
    uint64_t emulated_cycles = 0;
    uint64_t instructions = 0;
    // Set by the timer tick while an event is pending; the loop stops for it before the next
    // instruction (it reads it at the slice's start and after every bus handler), and PLP,
    // RTI and reset clear it.
    bool event_marker = false;
    Resume resume = Resume::fetch;
    uint8_t fetched_opcode = 0;
    // kelvaron-6502's --until-loop.
    bool stop_at_self_loop = false;
    bool self_loop_reached = false;
};

} // namespace kelvaron
