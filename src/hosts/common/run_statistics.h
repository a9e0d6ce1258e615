// The exit line of KELVARON_STATS=1, which shows a user how the host kept up.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaron {

struct RunStatistics {
    uint64_t emulated_cycles = 0;
    double wall_seconds = 0;
    uint64_t frames = 0;
    uint64_t audio_underruns = 0;
};

// emulated_cycles=N wall_seconds=S effective_mhz=M frames=N audio_underruns=N
std::string statistics_line(const RunStatistics& s);

} // namespace kelvaron
