// The machine's run loop: slices of the processor between the host's deadlines, the events
// dispatched between two instructions outside the processor, the control panels while they
// are open (the processor stands still, keys and ticks go on), and the frames the host shows.
#pragma once

#include <cstdint>
#include <optional>

namespace kelvaron {

struct Machine;

// Runs until the machine quits (returns the exit code, after the orderly shutdown) or the
// host asks the loop to return (returns nothing; the next call goes on where this one ended).
std::optional<int> run(Machine& m);

// Runs the processor until emulated_cycles reaches the deadline, dispatching events as they
// come; returns early when a panel opens, or with the exit code when the machine quits.
std::optional<int> run_slice(Machine& m, uint64_t cycle_deadline);

// Exactly one instruction with the event check, as the loop runs it (after a reset event,
// also the first instruction at the reset vector). For tests.
std::optional<int> step(Machine& m);

} // namespace kelvaron
