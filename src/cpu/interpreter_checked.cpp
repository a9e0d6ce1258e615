// The dispatch loops the debugger runs while something is armed: checks before every
// instruction, and with a watchpoint set at every data access.
#include "cpu/dispatch_loop.h"

namespace kelvaron {

#ifndef KELVARON_PLAIN_DISPATCH
template SliceEnd interpret<false, false, DebugChecks::instructions>(const Processor&, uint64_t);
template SliceEnd interpret<true, false, DebugChecks::instructions>(const Processor&, uint64_t);
template SliceEnd interpret<false, false, DebugChecks::instructions_and_accesses>(const Processor&,
                                                                                  uint64_t);
template SliceEnd interpret<true, false, DebugChecks::instructions_and_accesses>(const Processor&,
                                                                                 uint64_t);
#endif

} // namespace kelvaron
