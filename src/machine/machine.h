// The whole emulated machine: every device's state in one object, the display adapter and
// each slot's card among them, so a test builds a fresh Apple ][+ in one line and nothing
// leaks between runs. Devices reach the host only through the Platform reference.
#pragma once

#include "adapter/adapter.h"
#include "bus/bus_state.h"
#include "cards/disk/disk_state.h"
#include "cards/language/language_card_state.h"
#include "cards/serial/serial_card_state.h"
#include "cpu/processor.h"
#include "cpu/processor_state.h"
#include "cpu/debug_hooks.h"
#include "display/display_state.h"
#include "machine/events.h"
#include "machine/machine_config.h"
#include "machine/panel_state.h"
#include "machine/run_state.h"
#include "machine/settings.h"
#include "pc/pc_state.h"

#include <array>
#include <variant>

namespace kelvaron {

class Platform;

// A slot's card state, of the type the configuration put in the slot.
using CardState = std::variant<std::monostate, LanguageCardState, SerialCardState, DiskState>;

struct Machine {
    explicit Machine(Platform& host, const MachineConfig& config = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Processor processor() { return {cpu, bus, &debug}; }

    Platform& platform;
    MachineConfig config;
    Adapter adapter;

    Settings settings;
    ProcessorState cpu;
    EventState events;
    Bus bus;
    DisplayState display;
    PcState pc;
    std::array<CardState, SLOT_COUNT> cards;
    PanelState panels;
    RunState run;
    // Breakpoints, watchpoints and steps; the loop looks at them only while one is armed.
    debug::DebugState debug;
    bool shutdown_done = false;
};

// The processor's reset, from the vector in the memory image.
void reset(Machine& m);

// The card state of a slot, or null when the slot holds another card.
template <class State> State* card_in(Machine& m, int slot) {
    return std::get_if<State>(&m.cards[slot]);
}
template <class State> const State* card_in(const Machine& m, int slot) {
    return std::get_if<State>(&m.cards[slot]);
}

// The Disk II the control panel, the window title and the drive settings speak of.
constexpr int DISK_SLOT = MAIN_DISK_SLOT;
// The Disk II in DISK_SLOT; every configuration a host makes has one there.
DiskState& main_disk(Machine& m);
const DiskState& main_disk(const Machine& m);

// The first Language Card and the first serial card, or null.
LanguageCardState* language_card_state(Machine& m);
SerialCardState* serial_card_state(Machine& m);

} // namespace kelvaron
