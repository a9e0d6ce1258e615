// An RGB picture as a test reads it: a PNG file (a screenshot), or a window's pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvaron::test {

using Rgb = std::array<uint8_t, 3>;

struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> pixels; // three bytes a pixel, row by row

    Rgb at(unsigned x, unsigned y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {pixels.at(i), pixels.at(i + 1), pixels.at(i + 2)};
    }
};

// An empty picture when the file cannot be read as a PNG.
Picture read_png(const std::string& path);

} // namespace kelvaron::test
