// The dispatch loop. Per instruction: fetch the opcode, count nibble times for the disk in slow
// mode, charge the opcode's cycles, test the event marker, run the handler. The registers live
// in a local Core for the whole slice and are written back to m.cpu around every call that may
// look at them (the event dispatch, any bus handler other than plain memory) and at the end.
#include "cpu/cpu.h"

#include "cpu/core.h"
#include "cpu/events.h"
#include "cpu/instructions.h"
#include "machine.h"
#include "platform/platform.h"

namespace kelvaron {
namespace {

// The test comes before the addition, and the cycles beyond a nibble time are dropped.
KELVARON_ALWAYS_INLINE void count_nibble_time(DiskTiming& timing, uint8_t cycles) {
    if (timing.disk_cycle_accumulator >= NIBBLE_PERIOD_CYCLES) {
        timing.disk_nibble_due = 1;
        ++timing.disk_nibble_periods;
        timing.disk_cycle_accumulator = 0;
    }
    timing.disk_cycle_accumulator = static_cast<int8_t>(timing.disk_cycle_accumulator + cycles);
}

} // namespace

void reset(Machine& m) {
    auto& cpu = m.cpu;
    cpu.a = cpu.x = cpu.y = 0;
    cpu.s = 0xFF;
    cpu.internal_status = 0;
    m.events.event_marker.store(false, std::memory_order_relaxed);
    cpu.pc = static_cast<uint16_t>(m.bus.memory_image[0xFFFC] | m.bus.memory_image[0xFFFD] << 8);
}

void run_slice(Machine& m, uint64_t cycle_deadline) {
    Core c(m);
    // Only the control panel changes the disk speed, and it runs inside the event dispatch.
    bool disk_slow = m.disk_timing.disk_speed_slow != 0;
    while (c.cycles < cycle_deadline) {
        uint8_t opcode = c.fetch();
        if (disk_slow) count_nibble_time(m.disk_timing, opcode_cycles[opcode]);
        c.cycles += opcode_cycles[opcode];
        ++c.instructions;
        if (m.events.event_marker.load(std::memory_order_relaxed)) [[unlikely]] {
            c.store();
            const EventOutcome outcome = dispatch_events(m);
            c.load();
            disk_slow = m.disk_timing.disk_speed_slow != 0;
            if (outcome == EventOutcome::run_next_unchecked) {
                // The fetched instruction is abandoned; the one now at PC runs uncharged.
                opcode = c.fetch();
                ++c.instructions;
            }
        }
        execute(c, opcode);
    }
    c.store();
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
