/*
 * Assembles the machine and finds the cards in its slots. The finders return pointers or
 * references into the cards array itself, so they hold only while the slot keeps that card.
 */
#include "machine/machine.h"

#include "bus/page_map.h"
#include "cpu/cpu.h"
#include "machine/apple_devices.h"

namespace kelvaron {
namespace {

template <class State> State* first_card(Machine& m) {
    for (CardState& state : m.cards)
        if (State* card = std::get_if<State>(&state)) return card;
    return nullptr;
}

} // namespace

Machine::Machine(Platform& host, const MachineConfig& machine_config)
    : platform(host), config(machine_config), adapter(machine_config.adapter) {
    // Set before the installers run, as they are handed the whole machine. The pointer stays valid
    // because a Machine cannot be copied.
    bus.machine = this;
    install_initial_page_map(*this);
    create_cards(*this);
    install_apple_devices(*this);
}

Bus& bus_of(Machine& m) {
    return m.bus;
}

void reset(Machine& m) {
    reset(m.cpu, m.bus.memory_image);
}

DiskState& main_disk(Machine& m) {
    // Throws std::bad_variant_access if the slot holds another card, where card_in would return
    // null.
    return std::get<DiskState>(m.cards[DISK_SLOT]);
}

const DiskState& main_disk(const Machine& m) {
    return std::get<DiskState>(m.cards[DISK_SLOT]);
}

LanguageCardState* language_card_state(Machine& m) {
    // The Apple's own place for it comes first: its writes pass here often.
    if (auto* lc = std::get_if<LanguageCardState>(&m.cards[0])) return lc;
    return first_card<LanguageCardState>(m);
}

SerialCardState* serial_card_state(Machine& m) {
    return first_card<SerialCardState>(m);
}

} // namespace kelvaron
