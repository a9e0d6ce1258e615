// KELVARON_PALETTE=apple: the presented frame shows the Apple's own colours for a
// low-resolution page, and a text page (grey on black) exactly as the adapter drew it.
#include "adapter/scan_out.h"
#include "display/display_fixture.h"
#include "hosts/common/apple_palette.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

// Rows come in three groups of eight: the row within its group steps by 80h, the group by 28h. Row
// 9 gives 400h + 80h + 28h = 4A8h.
uint16_t text_row_address(int row) {
    return static_cast<uint16_t>(0x400 + (row % 8) * 0x80 + (row / 8) * 0x28);
}

// The scan-out time is fixed at 0, so two frames of one page never differ by their blink phase.
Frame frame_of(DisplayMachine& d) {
    Frame frame;
    scan_out(d.adapter(), 0, frame);
    return frame;
}

// The parameter builds the machine and is also passed to apply_palette, so the frame and its
// recolouring refer to the same adapter kind.
class ApplePalette : public ::testing::TestWithParam<AdapterChoice> {};

TEST_P(ApplePalette, GivesALowResolutionPageTheApplesColours) {
    DisplayMachine d(GetParam());
    d.touch_all({GRAPHICS, LORES, FULL, PAGE1});
    // Colour (column mod 16) in both halves of every cell.
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 40; ++column)
            d.write(static_cast<uint16_t>(text_row_address(row) + column),
                    static_cast<uint8_t>((column % 16) * 0x11));
    // The frame as drawn is kept beside the recoloured copy, so that a failure can print the
    // colour the lookup started from.
    const Frame pc = frame_of(d);
    Frame apple = pc;
    apply_palette(PaletteChoice::apple, GetParam(), apple.pixels);
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 40; ++column) {
            // One sample per 16x16 cell, 8 pixels in and 8 down. Both nibbles hold the same
            // colour, so it does not matter which half of the cell the sample meets.
            const std::size_t at =
                static_cast<std::size_t>((row * 16 + 8) * Frame::WIDTH + column * 16 + 8);
            ASSERT_EQ(apple.pixels[at], APPLE_RGB[static_cast<std::size_t>(column % 16)])
                << "row " << row << " column " << column << " PC colour " << std::hex
                << pc.pixels[at];
        }
    }
    Frame unchanged = pc;
    apply_palette(PaletteChoice::pc, GetParam(), unchanged.pixels);
    EXPECT_EQ(unchanged.pixels, pc.pixels);
}

TEST_P(ApplePalette, LeavesATextPageAsTheAdapterDrewIt) {
    DisplayMachine d(GetParam());
    d.touch_all({TEXT, PAGE1});
    // C1h to DAh are the letters A to Z in normal video; column 26 starts again at C1h.
    for (int column = 0; column < 40; ++column)
        d.write(static_cast<uint16_t>(text_row_address(3) + column),
                static_cast<uint8_t>(0xC1 + column % 26));
    const Frame pc = frame_of(d);
    Frame apple = pc;
    apply_palette(PaletteChoice::apple, GetParam(), apple.pixels);
    EXPECT_EQ(apple.pixels, pc.pixels);
}

INSTANTIATE_TEST_SUITE_P(Adapters, ApplePalette,
                         ::testing::Values(AdapterChoice::ega, AdapterChoice::ega_normal));

} // namespace
} // namespace kelvaron::test
