// Reset and the slices of the dispatch loop. Per instruction the loop tests its budget (which
// the event marker cuts short), fetches the opcode, counts nibble times for the disk in slow
// mode, charges the opcode's cycles and runs the handler (interpreter.cpp). The registers live in a
// local copy for the whole slice and are written back to the processor state around every call that
// may look at them (any bus handler other than plain memory) and at the end.
#include "cpu/cpu.h"

#include "bus/bus_state.h"
#include "cpu/interpreter.h"

namespace kelvaron {

void reset(ProcessorState& cpu, const uint8_t* memory_image) {
    cpu.a = cpu.x = cpu.y = 0;
    cpu.s = 0xFF;
    cpu.internal_status = 0;
    cpu.event_marker = false;
    cpu.pc = static_cast<uint16_t>(memory_image[0xFFFC] | memory_image[0xFFFD] << 8);
}

SliceEnd run_slice(const Processor& p, uint64_t cycle_deadline) {
    p.state.self_loop_reached = false;
    const bool disk_slow = p.bus.disk_timing != nullptr && p.bus.disk_timing->disk_speed_slow;
    const bool self_loops = p.state.stop_at_self_loop;
    const SliceEnd end = disk_slow ? (self_loops ? interpret<true, true>(p, cycle_deadline)
                                                 : interpret<true, false>(p, cycle_deadline))
                                   : (self_loops ? interpret<false, true>(p, cycle_deadline)
                                                 : interpret<false, false>(p, cycle_deadline));
    if (p.state.self_loop_reached) return SliceEnd::self_loop;
    return end;
}

} // namespace kelvaron
