// Host events (quit, reset, control panel) raised from the input thread and acted on by the
// dispatch loop between two instructions. pending_events holds the raised bits; the timer tick
// arms event_marker, which the loop tests once per instruction.
#pragma once

#include <atomic>
#include <cstdint>

namespace kelvaron {

struct Machine;

constexpr uint8_t EV_QUIT = 0x01;
constexpr uint8_t EV_RESET = 0x02;
constexpr uint8_t EV_PANEL = 0x80;

struct EventState {
    std::atomic<uint8_t> pending_events{0};
    std::atomic<bool> event_marker{false};
    // The scan code of the previous keyboard event, kept by the keyboard; the raise
    // operations use it to ignore auto-repeats.
    std::atomic<uint8_t> prev_scancode{0};
};

void raise_reset_event(Machine& m, uint8_t scan);
void raise_quit_event(Machine& m, uint8_t scan);
void raise_panel_event(Machine& m, uint8_t scan);

// Called on every timer tick.
void arm_events(Machine& m);

// What the loop does after an event dispatch: run the instruction it had fetched, or abandon
// it and run the instruction now at PC without cycle counting and without an event check.
enum class EventOutcome { run_fetched, run_next_unchecked };

// Called by the loop when event_marker is set, with PC already past the fetched opcode.
EventOutcome dispatch_events(Machine& m);

} // namespace kelvaron
