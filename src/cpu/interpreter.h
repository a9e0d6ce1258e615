// The instruction handlers and their dispatch, one instantiation for each disk speed so that
// fast mode pays nothing for the nibble counting.
#pragma once

#include "cpu/processor.h"

#include <cstdint>

namespace kelvaron {

template <bool DiskSlow> SliceEnd interpret(const Processor& p, uint64_t deadline);

extern template SliceEnd interpret<false>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<true>(const Processor& p, uint64_t deadline);

} // namespace kelvaron
