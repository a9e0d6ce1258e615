// The instruction handlers and their dispatch, one instantiation for each disk speed so that
// fast mode pays nothing for the nibble counting; and for each, with the debugger's checks
// before every instruction (Checked) and on every data access (Watching, which implies
// Checked).
#pragma once

#include "cpu/processor.h"

#include <cstdint>

namespace kelvaron {

template <bool DiskSlow, bool Checked, bool Watching>
SliceEnd interpret(const Processor& p, uint64_t deadline);

extern template SliceEnd interpret<false, false, false>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<true, false, false>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<false, true, false>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<true, true, false>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<false, true, true>(const Processor& p, uint64_t deadline);
extern template SliceEnd interpret<true, true, true>(const Processor& p, uint64_t deadline);

} // namespace kelvaron
