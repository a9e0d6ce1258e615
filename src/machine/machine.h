// The whole emulated machine: every device's state in one object, the display adapter
// among them, so a test builds a fresh Apple ][+ in one line and nothing leaks between runs.
// Devices reach the host only through the Platform reference.
#pragma once

#include "adapter/adapter.h"
#include "bus/bus_state.h"
#include "cards/disk/disk_state.h"
#include "cards/language/language_card_state.h"
#include "cards/serial/serial_card_state.h"
#include "cpu/processor.h"
#include "cpu/processor_state.h"
#include "display/display_state.h"
#include "pc/pc_state.h"
#include "machine/events.h"
#include "machine/machine_config.h"
#include "panels/panel_state.h"
#include "shell/settings.h"

namespace kelvaron {

class Platform;

struct Machine {
    explicit Machine(Platform& host, const MachineConfig& config = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Processor processor() { return {cpu, bus}; }

    Platform& platform;
    MachineConfig config;
    Adapter adapter;

    Settings settings;
    ProcessorState cpu;
    EventState events;
    Bus bus;
    DisplayState display;
    PcState pc;
    DiskState disk;
    LanguageCardState language_card;
    SerialCardState serial_card;
    PanelState panels;
    bool shutdown_done = false;
};

// The processor's reset, from the vector in the memory image.
void reset(Machine& m);

} // namespace kelvaron
