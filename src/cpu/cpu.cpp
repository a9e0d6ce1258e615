// Reset and the slices of the dispatch loop. Per instruction the loop fetches the opcode,
// counts nibble times for the disk in slow mode, charges the opcode's cycles, tests the event
// marker and runs the handler (interpreter.cpp). The registers live in a local copy for the
// whole slice and are written back to m.cpu around every call that may look at them (the
// event dispatch, any bus handler other than plain memory) and at the end.
#include "cpu/cpu.h"

#include "cpu/interpreter.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace kelvaron {

void reset(Machine& m) {
    auto& cpu = m.cpu;
    cpu.a = cpu.x = cpu.y = 0;
    cpu.s = 0xFF;
    cpu.internal_status = 0;
    m.events.event_marker.store(false, std::memory_order_relaxed);
    cpu.pc = static_cast<uint16_t>(m.bus.memory_image[0xFFFC] | m.bus.memory_image[0xFFFD] << 8);
}

void run_slice(Machine& m, uint64_t cycle_deadline) {
    while (m.cpu.emulated_cycles < cycle_deadline) {
        if (m.disk_timing.disk_speed_slow)
            interpret<true>(m, cycle_deadline);
        else
            interpret<false>(m, cycle_deadline);
    }
}

void step(Machine& m) {
    // Every opcode charges at least two cycles, so this deadline ends the slice after one.
    run_slice(m, m.cpu.emulated_cycles + 1);
}

void run(Machine& m) {
    for (;;)
        run_slice(m, m.platform.end_slice(m));
}

} // namespace kelvaron
