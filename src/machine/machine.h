// The whole emulated machine: every device's state in one object, so a test builds a
// fresh Apple ][+ in one line and nothing leaks between runs. Devices reach the host only
// through the Platform reference.
#pragma once

#include "bus/bus_state.h"
#include "cards/disk/disk_state.h"
#include "cards/language/language_card_state.h"
#include "cards/serial/serial_card_state.h"
#include "cpu/events.h"
#include "cpu/processor_state.h"
#include "display/display_state.h"
#include "host/host_state.h"
#include "machine/machine_config.h"
#include "panels/panel_state.h"
#include "shell/settings.h"

namespace kelvaron {

class Platform;
class Adapter;

struct Machine {
    explicit Machine(Platform& host, const MachineConfig& config = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Platform& platform;
    Adapter& adapter;
    MachineConfig config;

    Settings settings;
    ProcessorState cpu;
    DiskTiming disk_timing;
    EventState events;
    Bus bus;
    DisplayState display;
    HostState host;
    DiskState disk;
    LanguageCardState language_card;
    SerialCardState serial_card;
    PanelState panels;
};

} // namespace kelvaron
