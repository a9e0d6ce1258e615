/*
 * Formats a run's counters as one line of key=value pairs, deriving the effective speed from
 * cycles and wall time.
 */
#include "hosts/common/run_statistics.h"

#include <cstdio>

namespace kelvaron {

std::string statistics_line(const RunStatistics& s) {
    // A run of no measured time reports 0 instead of dividing by zero; 3,000,000 cycles in 2
    // seconds give 1.500.
    const double mhz = s.wall_seconds > 0 ? s.emulated_cycles / s.wall_seconds / 1e6 : 0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "emulated_cycles=%llu wall_seconds=%.3f effective_mhz=%.3f frames=%llu "
                  "audio_underruns=%llu",
                  static_cast<unsigned long long>(s.emulated_cycles), s.wall_seconds, mhz,
                  static_cast<unsigned long long>(s.frames),
                  static_cast<unsigned long long>(s.audio_underruns));
    return line;
}

} // namespace kelvaron
