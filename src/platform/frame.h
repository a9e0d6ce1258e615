// One picture as a monitor shows it: 640 x 400 RGB pixels, into which the machine scans its
// adapter out and from which a host presents or saves it.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvaron {

struct Frame {
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 400;
    // 0x00RRGGBB, row by row from the top.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(WIDTH * HEIGHT);
};

} // namespace kelvaron
