// The 65C02: reset, the dispatch loop and the charged cycle of every opcode.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

struct Machine;

extern const std::array<uint8_t, 256> opcode_cycles;

void reset(Machine& m);

// Runs instructions until emulated_cycles reaches the deadline; checks pending events before
// each one. May not return when an event ends the program.
void run_slice(Machine& m, uint64_t cycle_deadline);

// Fetches and runs exactly one instruction, with cycle counting and the event check, as the
// loop does. For the bare processor and tests.
void step(Machine& m);

// The dispatch loop: slices that end at the host's deadlines, forever.
[[noreturn]] void run(Machine& m);

} // namespace kelvaron
