/*
 * Turns key scan codes into pending event bits and acts on them between two instructions. The
 * raise operations only set a bit; arm_events turns any set bit into the marker, and
 * dispatch_events lowers the marker and handles the lowest bit it finds. Higher bits are left for
 * a later arm.
 */
#include "cpu/events.h"

#include "cards/serial/serial_card.h"
#include "cpu/cpu.h"
#include "display/display.h"
#include "machine/machine.h"
#include "panels/panels.h"
#include "shell/shutdown.h"

namespace kelvaron {
namespace {

bool is_release(uint8_t scan) {
    return (scan & 0x80) != 0;
}

// The keyboard must store the new code only after the raise call, or every first press would look
// like a repeat.
bool is_repeat(Machine& m, uint8_t scan) {
    return scan == m.events.prev_scancode.load(std::memory_order_relaxed);
}

void set_event(Machine& m, uint8_t bit) {
    m.events.pending_events.fetch_or(bit, std::memory_order_relaxed);
}

void clear_event(Machine& m, uint8_t bit) {
    m.events.pending_events.fetch_and(static_cast<uint8_t>(~bit), std::memory_order_relaxed);
}

// Bit 2 runs this handler too; it clears EV_QUIT either way.
[[noreturn]] void quit(Machine& m) {
    m.settings.set_display_flag(DF_CONSOLE_KEYS);
    console_enter(m);
    console_clear(m);
    m.settings.clear_display_flag(DF_CONSOLE_KEYS);
    clear_event(m, EV_QUIT);
    shutdown(m, EXIT_NORMAL);
}

} // namespace

void raise_reset_event(Machine& m, uint8_t scan) {
    if (is_release(scan) || is_repeat(m, scan)) return;
    set_event(m, EV_RESET);
}

void raise_panel_event(Machine& m, uint8_t scan) {
    if (is_release(scan) || is_repeat(m, scan)) return;
    set_event(m, EV_PANEL);
}

// Repeats may pass: setting the bit again changes nothing.
void raise_quit_event(Machine& m, uint8_t scan) {
    if (is_release(scan)) return;
    set_event(m, EV_QUIT);
}

void arm_events(Machine& m) {
    if (m.events.pending_events.load(std::memory_order_relaxed) != 0)
        m.events.event_marker.store(true, std::memory_order_release);
}

EventOutcome dispatch_events(Machine& m) {
    // Lowered before the bits are read, so an arm during the dispatch is kept for the next one.
    m.events.event_marker.store(false, std::memory_order_relaxed);
    const uint8_t pending = m.events.pending_events.load(std::memory_order_acquire);
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1u << bit);
        if ((pending & mask) == 0) continue;
        switch (mask) {
        case EV_QUIT:
        case 0x04: quit(m);
        case EV_RESET:
            clear_event(m, EV_RESET);
            ssc_reset(m);
            reset(m);
            // The opcode already fetched belongs to the program before the reset, so it is
            // dropped.
            return EventOutcome::run_next_unchecked;
        case EV_PANEL: return main_panel(m);
        default:
            // Bits 3-6 have no event.
            clear_event(m, mask);
            return EventOutcome::run_fetched;
        }
    }
    return EventOutcome::run_fetched;
}

} // namespace kelvaron
