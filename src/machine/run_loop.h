// The machine's run loop: processor slices between deadlines, the events dispatched between
// two instructions outside the processor, the control panels while they are open (the
// processor stands still, keys and ticks go on), the start-up's banner wait, and time: the
// timer ticks and the pace, from the emulated clock (virtual time) or from the host's clock
// (real time). Every host runs the machine through this one loop.
#pragma once

#include "machine/run_state.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvaron {

struct Machine;

// The start-up up to the banner; the loop lets the banner's wait pass, then ends the start-up.
// Returns the exit code when the run is over already.
std::optional<int> begin_start(Machine& m, std::string_view command_tail);

// Lets the banner's wait pass at once on the machine's clock (virtual time), then ends the
// start-up.
std::optional<int> complete_start(Machine& m);

// Virtual time: lets emulated time pass, timer ticks included: the processor runs, or a panel
// or the banner waits. Returns the exit code when the machine quit meanwhile.
std::optional<int> run_cycles(Machine& m, uint64_t cycles);
std::optional<int> run_milliseconds(Machine& m, uint64_t milliseconds);

// Real time: runs what is due on the host's clock for at most budget_ns, never waiting.
std::optional<int> run_due(Machine& m, int64_t budget_ns);
// When more is due on the host's clock.
int64_t next_due_ns(const Machine& m);

// Runs the processor until emulated_cycles reaches the deadline, dispatching events as they
// come; returns early when a panel opens, or with the exit code when the machine quits.
std::optional<int> run_slice(Machine& m, uint64_t cycle_deadline);

// Exactly one instruction with the event check, as the loop runs it (after a reset event,
// also the first instruction at the reset vector). For tests.
std::optional<int> step(Machine& m);

// One wait while the processor stands still: on virtual time one timer tick passes, on real
// time the ticks that are due fire.
void idle_step(Machine& m);

// Starts and stops the timer ticks.
void hook_timer(Machine& m);
void unhook_timer(Machine& m);

// The emulated cycles plus the time the processor stood still.
uint64_t virtual_now(const Machine& m);

// The timer clock a save state keeps, and the one it brings back.
TimerClock saved_timer_clock(const Machine& m);
void time_line_restored(Machine& m, const TimerClock& clock);

// A message for the host, also written to standard error.
void notify(Machine& m, Notification notification);

} // namespace kelvaron
