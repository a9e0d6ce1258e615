// The instruction handlers and their dispatch, one instantiation for each disk speed so that
// fast mode pays nothing for the nibble counting. Runs until emulated_cycles reaches the
// deadline, or returns early after the instruction during which an event dispatch changed the
// disk speed.
#pragma once

#include <cstdint>

namespace kelvaron {

struct Machine;

template <bool DiskSlow> void interpret(Machine& m, uint64_t deadline);

extern template void interpret<false>(Machine& m, uint64_t deadline);
extern template void interpret<true>(Machine& m, uint64_t deadline);

} // namespace kelvaron
