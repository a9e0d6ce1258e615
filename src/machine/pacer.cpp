/*
 * Computes due times from a single anchor, replaced when it no longer fits.
 */
#include "machine/pacer.h"

namespace kelvaron {

Pacer::Nanoseconds Pacer::due(uint64_t cycles, Nanoseconds now) {
    // A count below the anchor would wrap in the unsigned subtraction, so it anchors afresh.
    if (!anchored_ || cycles < anchor_cycles_) {
        anchored_ = true;
        anchor_cycles_ = cycles;
        anchor_time_ = now;
        return now;
    }
    const double elapsed = static_cast<double>(cycles - anchor_cycles_) / cycles_per_second_;
    const Nanoseconds target = anchor_time_ + static_cast<Nanoseconds>(elapsed * 1e9);
    if (now - target > MAX_LAG) {
        anchor_cycles_ = cycles;
        anchor_time_ = now;
        return now;
    }
    return target;
}

} // namespace kelvaron
