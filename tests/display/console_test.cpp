// The text console and the display-string service.
#include "display_fixture.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

// The attribute differs from the 07h that a mode set leaves, so a cell blanked by the console can
// be told from one that was merely cleared.
constexpr Cell CONSOLE_BLANK{0x20, 0x8F};

// Cells of the 40x25 console at B800h as the processor sees them.
Cell console_cell(Adapter& adapter, int row, int column) {
    // A row is 40 cells of two bytes, the character first. Row 7, column 9 lies at 7 × 80 + 9 × 2
    // = 578. Reading through the memory window keeps this the same for both adapters.
    const uint32_t address = CGA_MEMORY + static_cast<uint32_t>(row * 80 + column * 2);
    return {adapter.read(address), adapter.read(address + 1)};
}

int blank_cells(Adapter& adapter) {
    int count = 0;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 40; ++column)
            count += console_cell(adapter, row, column) == CONSOLE_BLANK;
    return count;
}

class Console : public ::testing::TestWithParam<AdapterChoice> {
  protected:
    // The display is started while the fixture is constructed, before SetUp enters the console on
    // it; each test therefore begins inside the console.
    DisplayMachine d{GetParam()};
    void SetUp() override { console_enter(d.m()); }
};

TEST_P(Console, EntersFortyColumnTextWithBrightBackgrounds) {
    EXPECT_EQ(d.adapter().bios_mode(), 0x00);
    EXPECT_EQ(d.adapter().cursor_shape(), HIDDEN_CURSOR);
    // Bit 7 of an attribute means either blinking or a bright background. The EGA model reports
    // the choice directly, while on the CGA it is bit 5 of the mode control register.
    if (d.ega())
        EXPECT_FALSE(d.adapter().blink_enabled());
    else
        EXPECT_EQ(d.adapter().cga_mode_control() & 0x20, 0);
}

TEST_P(Console, FillBounds) {
    // The bounds are inclusive, so 7,9 to 7,9 is one cell. A rectangle that is reversed or reaches
    // row 25 or column 40 is expected to draw nothing at all, not to be clipped.
    const struct {
        int top, left, bottom, right, cells;
    } cases[] = {
        {0, 0, 25, 39, 0}, {0, 0, 24, 40, 0}, {3, 3, 2, 5, 0},      {3, 6, 3, 5, 0},
        {25, 0, 25, 0, 0}, {7, 9, 7, 9, 1},   {0, 0, 24, 39, 1000}, {24, 0, 24, 39, 40},
    };
    // Entering again resets the cells; without that the 1000 blanks of one case would still be
    // counted in the next, which expects 40.
    for (const auto& c : cases) {
        console_enter(d.m());
        console_fill(d.m(), c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(blank_cells(d.adapter()), c.cells)
            << c.top << "," << c.left << "," << c.bottom << "," << c.right;
    }
    // The count of 1 above would also be met by a cell in the wrong place, so the position is
    // checked separately.
    console_enter(d.m());
    console_fill(d.m(), 7, 9, 7, 9);
    EXPECT_EQ(console_cell(d.adapter(), 7, 9), CONSOLE_BLANK);
}

TEST_P(Console, ClearBlanksEveryCell) {
    console_clear(d.m());
    EXPECT_EQ(blank_cells(d.adapter()), 1000);
}

TEST_P(Console, LeaveRedrawsTheHighResolutionPictureInFull) {
    console_leave(d.m());
    set_dual_page(d.m(), false);
    d.touch(HIRES);
    for (uint16_t address = 0x2000; address < 0x4000; ++address)
        d.write(address, static_cast<uint8_t>(address * 7));
    d.touch_all({FULL, MIXED, FULL}); // a full redraw of the page
    // The high-resolution memory: all of the CGA's, the EGA planes from 4000h on.
    const auto hires_memory = [this] {
        std::vector<uint8_t> bytes = d.dump();
        if (!d.ega()) return bytes;
        std::vector<uint8_t> areas;
        for (std::size_t p = 0; p < 4; ++p)
            areas.insert(areas.end(), bytes.begin() + p * PLANE_SIZE + 0x4000,
                         bytes.begin() + (p + 1) * PLANE_SIZE);
        return areas;
    };
    // On the CGA the console's cells share B800h with the picture, so clearing the console
    // destroys part of it and only a redraw on leaving can make the two copies equal.
    const std::vector<uint8_t> picture = hires_memory();
    console_enter(d.m());
    console_clear(d.m());
    console_leave(d.m());
    EXPECT_EQ(hires_memory(), picture);
}

TEST_P(Console, DisplayStringIsTeletypeOutput) {
    console_clear(d.m());
    // The carriage return puts C over A and leaves B. The line feed keeps column 1, from which the
    // tab moves on to column 8.
    dos_display_string(d.m(), "AB\rC\n\tD");
    EXPECT_EQ(console_cell(d.adapter(), 0, 0), (Cell{'C', 0x8F}));
    EXPECT_EQ(console_cell(d.adapter(), 0, 1), (Cell{'B', 0x8F}));
    EXPECT_EQ(console_cell(d.adapter(), 1, 8).character, 'D'); // the tab went to column 8
    // 951 cells fill the screen to its end; the next wraps and scrolls everything up a row.
    dos_display_string(d.m(), std::string(960, 'x'));
    // D stood in row 1, so one scroll brings it to row 0. The 960 - 951 = 9 characters left over
    // fill columns 0 to 8 of the new bottom row.
    EXPECT_EQ(console_cell(d.adapter(), 0, 8).character, 'D');
    EXPECT_EQ(console_cell(d.adapter(), 23, 39).character, 'x');
    EXPECT_EQ(console_cell(d.adapter(), 24, 8).character, 'x');
    EXPECT_EQ(console_cell(d.adapter(), 24, 9), CONSOLE_BLANK);
}

INSTANTIATE_TEST_SUITE_P(Paths, Console, ::testing::Values(AdapterChoice::cga, AdapterChoice::ega));

TEST(DisplayString, AlsoGoesToStandardOutputAndTheBannerMode) {
    HeadlessMachine h;
    h.m().adapter.bios_set_mode(0x03);
    dos_display_string(h.m(), "Kelvaron\r\n");
    EXPECT_EQ(h.host.captured_stdout(), "Kelvaron\r\n");
    // The eighth letter is at column 7, two bytes per cell. The carriage return and line feed move
    // the cursor but reach standard output unchanged.
    EXPECT_EQ(h.m().adapter.read(CGA_MEMORY + 2 * 7), 'n');
    EXPECT_EQ(h.m().adapter.cursor_row(), 1);
    EXPECT_EQ(h.m().adapter.cursor_column(), 0);
}

} // namespace
} // namespace kelvaron::test
