// Reset and the slices of the dispatch loop. Per instruction the loop tests its budget (which
// the event marker cuts short), fetches the opcode, counts nibble times for the disk in slow
// mode, charges the opcode's cycles and runs the handler (interpreter.cpp). The registers live in a
// local copy for the whole slice and are written back to the processor state around every call that
// may look at them (any bus handler other than plain memory) and at the end.
#include "cpu/cpu.h"

#include "bus/bus_state.h"
#include "cpu/debug_hooks.h"
#include "cpu/interpreter.h"

namespace kelvaron {

// KELVARON_PLAIN_DISPATCH builds a processor without the debugger's checked loops and the bare
// processor's self-loop stop (the web build, which has neither, and the fuzzing build): two of
// the eight instantiations of the loop, and most of the processor's code.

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
    SliceEnd end;
#ifdef KELVARON_PLAIN_DISPATCH
    end = disk_slow ? interpret<true, false, DebugChecks::none>(p, cycle_deadline)
                    : interpret<false, false, DebugChecks::none>(p, cycle_deadline);
#else
    const bool self_loops = p.state.stop_at_self_loop;
    // The bare processor's self-loops and the debugger never meet: only a machine has one.
    if (p.debug != nullptr && debug::needs_checks(*p.debug)) {
        // Data accesses are looked at only while a watchpoint is set (or a hit still waits).
        if (!p.debug->watchpoints.empty() || p.debug->noted_count != 0)
            end = disk_slow ? interpret<true, false, DebugChecks::instructions_and_accesses>(
                                  p, cycle_deadline)
                            : interpret<false, false, DebugChecks::instructions_and_accesses>(
                                  p, cycle_deadline);
        else
            end = disk_slow ? interpret<true, false, DebugChecks::instructions>(p, cycle_deadline)
                            : interpret<false, false, DebugChecks::instructions>(p, cycle_deadline);
    } else {
        end = disk_slow
                  ? (self_loops ? interpret<true, true, DebugChecks::none>(p, cycle_deadline)
                                : interpret<true, false, DebugChecks::none>(p, cycle_deadline))
                  : (self_loops ? interpret<false, true, DebugChecks::none>(p, cycle_deadline)
                                : interpret<false, false, DebugChecks::none>(p, cycle_deadline));
    }
#endif
    if (p.state.self_loop_reached) return SliceEnd::self_loop;
    return end;
}

} // namespace kelvaron
