// The ordinary dispatch loops: each disk speed, with and without the bare processor's
// self-loop stop.
#include "cpu/dispatch_loop.h"

namespace kelvaron {

template SliceEnd interpret<false, false, DebugChecks::none>(const Processor&, uint64_t);
template SliceEnd interpret<true, false, DebugChecks::none>(const Processor&, uint64_t);
#ifndef KELVARON_PLAIN_DISPATCH
template SliceEnd interpret<false, true, DebugChecks::none>(const Processor&, uint64_t);
template SliceEnd interpret<true, true, DebugChecks::none>(const Processor&, uint64_t);
#endif

} // namespace kelvaron
