#include "hosts/common/apple_palette.h"

#include <algorithm>
#include <utility>

namespace kelvaron {
namespace {

using ColourMap = std::array<std::pair<uint32_t, uint32_t>, 17>;

// PC colour -> Apple colour. The low-resolution palettes give the first sixteen pairs; the
// high-resolution violet, which no low-resolution colour shares, comes last. The
// high-resolution blue is the low-resolution light blue on the enhanced display and is shown
// so, since a frame does not say which mode drew it.
constexpr ColourMap colour_map(const std::array<uint32_t, 16>& pc, uint32_t violet) {
    ColourMap map{};
    for (std::size_t i = 0; i < pc.size(); ++i)
        map[i] = {pc[i], APPLE_RGB[i]};
    map[16] = {violet, APPLE_RGB[3]};
    return map;
}

// The enhanced colour display's low-resolution palette, colour by colour.
constexpr ColourMap ENHANCED =
    colour_map({0x000000, 0xAA0000, 0x0000AA, 0xAA00AA, 0x00AA00, 0x555555, 0x00AAAA, 0x5555FF,
                0xAA5500, 0xFF5555, 0xAAAAAA, 0xFF00FF, 0x55FF55, 0xFFFF55, 0x55FFFF, 0xFFFFFF},
               0xFF55FF);
// The normal colour display's (and the CGA high-resolution mode's white and violet).
constexpr ColourMap NORMAL =
    colour_map({0x000000, 0xFF55FF, 0x0000AA, 0xAA00AA, 0x00AA00, 0x555555, 0x5555FF, 0x55FFFF,
                0xAA5500, 0xAA0000, 0xAAAAAA, 0xFF5555, 0x55FF55, 0xFFFF55, 0x00AAAA, 0xFFFFFF},
               0xFF55FF);

} // namespace

void apply_palette(PaletteChoice choice, AdapterChoice adapter, std::vector<uint32_t>& pixels) {
    if (choice == PaletteChoice::pc) return;
    const ColourMap& map = adapter == AdapterChoice::ega ? ENHANCED : NORMAL;
    // Runs of one colour are the rule: the last lookup is kept.
    uint32_t last_in = map[0].first;
    uint32_t last_out = map[0].second;
    for (uint32_t& pixel : pixels) {
        if (pixel != last_in) {
            last_in = pixel;
            const auto* found = std::find_if(
                map.begin(), map.end(), [pixel](const auto& pair) { return pair.first == pixel; });
            last_out = found == map.end() ? pixel : found->second;
        }
        pixel = last_out;
    }
}

} // namespace kelvaron
