/*
 * Compares the adapter's registers, blink phase and memory with the last recorded set, and
 * replaces that set on a difference.
 */
#include "adapter/picture_inputs.h"

#include "adapter/scan_out.h"

#include <algorithm>

namespace kelvaron {

bool PictureInputs::changed(const Adapter& adapter, uint64_t time_ms) {
    const AdapterRegisters registers = adapter.registers();
    const bool blink_visible = blink_phase_visible(time_ms);
    const auto memory = adapter.memory();
    // An empty registers_ equals no register set, so the first call records; the 256 KB comparison
    // runs only when the cheap ones match.
    if (registers_ == registers && blink_visible_ == blink_visible &&
        std::equal(memory.begin(), memory.end(), memory_.begin(), memory_.end()))
        return false;
    registers_ = registers;
    blink_visible_ = blink_visible;
    memory_.assign(memory.begin(), memory.end());
    return true;
}

} // namespace kelvaron
