// The instruction handlers and their dispatch, one instantiation for each disk speed and for
// watching for self-loops or not, so that the usual run pays for neither the nibble counting
// nor the test of every taken branch and jump.
#pragma once

#include "cpu/processor.h"

#include <cstdint>

namespace kelvaron {

template <bool DiskSlow, bool SelfLoops> SliceEnd interpret(const Processor& p, uint64_t deadline);

extern template SliceEnd interpret<false, false>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<true, false>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<false, true>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<true, true>(const Processor& p, uint64_t deadline);

} // namespace kelvaron
