// The instruction handlers and their dispatch, one instantiation for each disk speed and for
// watching for self-loops or not, so that the usual run pays for neither the nibble counting
// nor the test of every taken branch and jump; and, while the debugger has something armed,
// instantiations with its checks.
#pragma once

#include "cpu/processor.h"

#include <cstdint>

namespace kelvaron {

enum class DebugChecks : uint8_t {
    none,
    // Before every instruction.
    instructions,
    // Also at every data access (a watchpoint is set).
    instructions_and_accesses,
};

// Each loop starts on a page of its own, so that its layout does not depend on what the
// linker puts before it (cpu/dispatch_loop.h).
#if defined(__GNUC__) && !defined(__wasm__)
#define KELVARON_PAGE_ALIGNED __attribute__((aligned(4096)))
#else
#define KELVARON_PAGE_ALIGNED
#endif

template <bool DiskSlow, bool SelfLoops, DebugChecks Checks>
KELVARON_PAGE_ALIGNED SliceEnd interpret(const Processor& p, uint64_t deadline);

extern template SliceEnd interpret<false, false, DebugChecks::none>(const Processor&, uint64_t);
extern template SliceEnd interpret<true, false, DebugChecks::none>(const Processor&, uint64_t);
extern template SliceEnd interpret<false, true, DebugChecks::none>(const Processor&, uint64_t);
extern template SliceEnd interpret<true, true, DebugChecks::none>(const Processor&, uint64_t);
extern template SliceEnd interpret<false, false, DebugChecks::instructions>(const Processor&,
                                                                            uint64_t);
extern template SliceEnd interpret<true, false, DebugChecks::instructions>(const Processor&,
                                                                           uint64_t);
extern template SliceEnd
interpret<false, false, DebugChecks::instructions_and_accesses>(const Processor&, uint64_t);
extern template SliceEnd
interpret<true, false, DebugChecks::instructions_and_accesses>(const Processor&, uint64_t);

} // namespace kelvaron
