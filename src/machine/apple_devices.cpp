/*
 * Builds each slot's card state from the configuration, then connects those states and the device
 * switches to the bus. The states must be created first, because installing looks at what each
 * slot holds and not at the configuration. The slot table points into those states, so creating
 * the cards again calls for installing them again.
 */
#include "machine/apple_devices.h"

#include "cards/disk/controller.h"
#include "cards/language/language_card.h"
#include "cards/serial/serial_card.h"
#include "machine/machine.h"
#include "pc/joystick.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"

namespace kelvaron {
namespace {

// The card type of a slot's state, and the state the card's operations are given.
Slot slot_of(CardState& state) {
    if (auto* lc = std::get_if<LanguageCardState>(&state)) return {&language_card, lc};
    if (auto* serial = std::get_if<SerialCardState>(&state)) return {&super_serial_card, serial};
    if (auto* disk = std::get_if<DiskState>(&state)) return {&disk_controller_card, disk};
    return {&empty_slot, nullptr};
}

} // namespace

void create_cards(Machine& m) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        CardState& state = m.cards[slot];
        // emplace replaces the old state even when the card type is the same.
        switch (m.config.slots[slot]) {
        case Card::empty: state.emplace<std::monostate>(); break;
        case Card::language_card: state.emplace<LanguageCardState>(); break;
        case Card::super_serial_card: state.emplace<SerialCardState>(); break;
        case Card::disk_ii: state.emplace<DiskState>(); break;
        }
    }
}

void install_apple_devices(Machine& m) {
    install_keyboard_switches(m);
    install_speaker_switches(m);
    install_game_port_switches(m);
    // Cleared first, so the lowest slot with a Disk II wins and a machine without one keeps null.
    m.bus.disk_timing = nullptr;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        m.bus.slots[slot] = slot_of(m.cards[slot]);
        // Every Disk II counts nibble times by the first one's counters.
        if (auto* disk = std::get_if<DiskState>(&m.cards[slot]); disk && !m.bus.disk_timing)
            m.bus.disk_timing = &disk->timing;
    }
}

} // namespace kelvaron
