// Host events (quit, reset, control panel): raised by the keyboard handler, armed by the timer
// tick, and dispatched by the run loop between two instructions. pending_events holds the
// raised bits; the tick sets the processor's event marker while any is pending.
#pragma once

#include <cstdint>
#include <optional>

namespace kelvaron {

struct Machine;

constexpr uint8_t EV_QUIT = 0x01;
constexpr uint8_t EV_RESET = 0x02;
constexpr uint8_t EV_PANEL = 0x80;

struct EventState {
    uint8_t pending_events = 0;
    // The scan code of the previous keyboard event, kept by the keyboard; the raise
    // operations use it to ignore auto-repeats.
    uint8_t prev_scancode = 0;
};

void raise_reset_event(Machine& m, uint8_t scan);
void raise_quit_event(Machine& m, uint8_t scan);
void raise_panel_event(Machine& m, uint8_t scan);

// Called on every timer tick.
void arm_events(Machine& m);

// Called by the run loop when the processor stopped for the event marker: handles the lowest
// pending event and says how the processor goes on (in m.cpu.resume). Returns the exit code
// when the event was quit and the shutdown has run.
std::optional<int> dispatch_events(Machine& m);

// The quit event's work: the text console, then the orderly shutdown; returns its exit code.
int quit(Machine& m);

} // namespace kelvaron
