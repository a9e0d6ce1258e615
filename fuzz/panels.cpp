// The control panels' key handling on arbitrary scan-code streams: the main panel opened as
// F1 opens it, every byte a key for the keyboard, then the idle wait and the poll the run
// loop gives an open panel (the drive panels and the name editor included). When a key has
// closed the panel, F1 opens it again.
#include "panels/panels.h"
#include "machine/events.h"
#include "pc/keyboard.h"
#include "sandbox.h"

using namespace kelvaron;

namespace {

void open_panel(Machine& m) {
    m.events.pending_events |= EV_PANEL;
    dispatch_events(m);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_sandbox(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::StartedMachine started;
    Machine& m = started.m();
    open_panel(m);
    for (std::size_t i = 0; i < size; ++i) {
        keyboard_byte(m, data[i]);
        idle_step(m);
        panel_poll(m);
        if (!panel_open(m)) open_panel(m);
    }
    return 0;
}
