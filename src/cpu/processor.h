// What the dispatch loop runs on: the processor's registers and counters and the bus (which
// may lend it a disk's slow-mode counters). A whole Apple and the bare processor of kelvaron-6502
// both hand the loop one of these.
#pragma once

#include "cpu/processor_state.h"

#include <cstdint>

namespace kelvaron {

struct Bus;
namespace debug {
struct DebugState;
}

struct Processor {
    ProcessorState& state;
    Bus& bus;
    // The debugger's state; while it has something armed the loop runs its checked
    // instantiation. Null: never.
    debug::DebugState* debug = nullptr;
};

// Why a slice returned.
enum class SliceEnd {
    // emulated_cycles reached the deadline.
    deadline,
    // The event marker was found set before an instruction: the caller dispatches the
    // events, sets state.resume, and runs the next slice.
    event,
    // An instruction jumped or branched to itself while stop_at_self_loop was set.
    self_loop,
    // The debugger stopped the processor before an instruction (debug::StopInfo says why).
    debug_stop,
};

} // namespace kelvaron
