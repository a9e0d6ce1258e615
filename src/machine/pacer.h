// Real-time pacing: at the end of every slice the host asks when the cycles run so far are due
// on its clock and waits until then. The due time is computed from one anchor (cycle count and
// host time), never summed slice by slice, so rounding cannot drift. When the host falls
// behind by more than MAX_LAG (a stall: the window dragged, the machine busy), the anchor moves
// to the present, so the emulation never races to make up more than that.
#pragma once

#include <cstdint>

namespace kelvaron {

class Pacer {
  public:
    using Nanoseconds = int64_t;
    static constexpr Nanoseconds MAX_LAG = 100'000'000;

    explicit Pacer(double cycles_per_second) : cycles_per_second_(cycles_per_second) {}

    // The host time at which `cycles` are due; no earlier than `now` minus MAX_LAG. The
    // first call anchors the pace.
    Nanoseconds due(uint64_t cycles, Nanoseconds now);

    // Forgets the anchor, so that the next call starts the pace afresh (after an unpaced run).
    void restart() { anchored_ = false; }

    double cycles_per_second() const { return cycles_per_second_; }

  private:
    double cycles_per_second_;
    bool anchored_ = false;
    uint64_t anchor_cycles_ = 0;
    Nanoseconds anchor_time_ = 0;
};

} // namespace kelvaron
