#include "machine/run_loop.h"

#include "adapter/scan_out.h"
#include "cpu/cpu.h"
#include "display/display.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "panels/panels.h"
#include "platform/platform.h"

namespace kelvaron {
namespace {

// The frame the host asked for, scanned out of the adapter at a slice's end, when no update
// of the adapter is half done.
void produce_frame(Machine& m) {
    uint64_t time_ms = 0;
    if (Frame* frame = m.platform.frame_to_fill(time_ms)) {
        scan_out(m.adapter, time_ms, *frame);
        m.platform.frame_filled();
    }
}

} // namespace

std::optional<int> run_slice(Machine& m, uint64_t cycle_deadline) {
    const Processor processor = m.processor();
    // An instruction fetched before an event still runs, even past the deadline.
    while (!panel_open(m) &&
           (m.cpu.emulated_cycles < cycle_deadline || m.cpu.resume != Resume::fetch)) {
        if (run_slice(processor, cycle_deadline) != SliceEnd::event) continue;
        if (auto code = dispatch_events(m)) return code;
    }
    return std::nullopt;
}

std::optional<int> step(Machine& m) {
    // Every opcode charges at least two cycles, so this deadline ends the slice after one.
    return run_slice(m, m.cpu.emulated_cycles + 1);
}

std::optional<int> run(Machine& m) {
    for (;;) {
        service_display_requests(m);
        produce_frame(m);
        if (m.platform.run_should_return(m)) return std::nullopt;
        if (panel_open(m)) {
            m.platform.idle_wait(m);
            // A state loaded meanwhile may have no panel open.
            if (panel_open(m)) panel_poll(m);
            continue;
        }
        const uint64_t deadline = m.platform.end_slice(m);
        if (auto code = run_slice(m, deadline)) return code;
    }
}

} // namespace kelvaron
