/*
 * Turns key codes into pending bits and acts on them once the processor has stopped. The raise
 * functions set bits, arm_events sets the processor's marker while any is pending, and
 * dispatch_events clears the marker and handles one event per call. Bits left over wait for the
 * next tick to arm them.
 */
#include "machine/events.h"

#include "cards/serial/serial_card.h"
#include "display/display.h"
#include "machine/machine.h"
#include "panels/panels.h"
#include "shell/shutdown.h"

namespace kelvaron {
namespace {

bool is_release(uint8_t scan) {
    return (scan & 0x80) != 0;
}

bool is_repeat(Machine& m, uint8_t scan) {
    return scan == m.events.prev_scancode;
}

void clear_event(Machine& m, uint8_t bit) {
    m.events.pending_events &= static_cast<uint8_t>(~bit);
}

} // namespace

void raise_reset_event(Machine& m, uint8_t scan) {
    // A held key repeats its make code, so comparing it with the previous code raises the event
    // once per press.
    if (is_release(scan) || is_repeat(m, scan)) return;
    m.events.pending_events |= EV_RESET;
}

void raise_panel_event(Machine& m, uint8_t scan) {
    if (is_release(scan) || is_repeat(m, scan)) return;
    m.events.pending_events |= EV_PANEL;
}

void raise_quit_event(Machine& m, uint8_t scan) {
    if (is_release(scan)) return;
    m.events.pending_events |= EV_QUIT;
}

void arm_events(Machine& m) {
    if (m.events.pending_events != 0) m.cpu.event_marker = true;
}

// Bit 2 runs this too; it clears EV_QUIT either way.
int quit(Machine& m) {
    m.settings.set_display_flag(DF_CONSOLE_KEYS);
    console_enter(m);
    console_clear(m);
    m.settings.clear_display_flag(DF_CONSOLE_KEYS);
    clear_event(m, EV_QUIT);
    return shutdown(m, EXIT_NORMAL);
}

std::optional<int> dispatch_events(Machine& m) {
    m.cpu.event_marker = false;
    const uint8_t pending = m.events.pending_events;
    // The lowest bit goes first: with 0x82 pending, the reset is handled and 0x80 stays for a
    // later dispatch.
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1u << bit);
        if ((pending & mask) == 0) continue;
        switch (mask) {
        case EV_QUIT:
        case 0x04: return quit(m);
        case EV_RESET:
            clear_event(m, EV_RESET);
            ssc_reset(m);
            reset(m);
            m.cpu.resume = Resume::next_uncharged;
            return std::nullopt;
        case EV_PANEL: open_main_panel(m); return std::nullopt;
        // Left set, such a bit would arm the marker on every tick and, being below 0x80, keep
        // EV_PANEL from its turn.
        default:
            // Bits 3-6 have no event.
            clear_event(m, mask);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace kelvaron
