// Text and low-resolution rendering: the bytes written into adapter memory on both paths.
#include "display_fixture.h"

#include <gtest/gtest.h>
#include <random>

namespace kelvaron::test {
namespace {

struct PathCase {
    const char* name;
    AdapterChoice kind;
};

class TextRendering : public ::testing::TestWithParam<PathCase> {
  protected:
    DisplayMachine d{GetParam().kind};
    void show_text() { d.touch(TEXT); }
};

TEST_P(TextRendering, TextBytesBecomeTheirCharacterAndAttribute) {
    show_text();
    const struct {
        uint8_t byte;
        Cell shown;
    } cases[] = {
        {0x60, {0xDB, 0x87}}, // flashing space: a blinking full block
        {0x20, {0x20, 0x70}}, // inverse space: a light grey block
        {0xA0, {0x20, 0x07}}, {0x00, {0x40, 0x70}}, {0x41, {0x41, 0x87}},
        {0x7F, {0x3F, 0x87}}, {0xC1, {0x41, 0x07}}, {0xE0, {0x20, 0x07}},
        {0xE1, {0x61, 0x07}}, {0xFA, {0x7A, 0x07}}, {0xFB, {0x3B, 0x07}},
    };
    for (const auto& c : cases) {
        d.write(0x0400, c.byte);
        EXPECT_EQ(d.cell(0, 0), c.shown) << std::hex << int(c.byte);
    }
}

TEST_P(TextRendering, AddressesMapToRowsAndColumns) {
    show_text();
    d.write(0x0427, 0xC1); // k = 39: row 0, column 39
    d.write(0x0428, 0xC2); // k = 40: row 8, column 0
    d.write(0x0480, 0xC3); // block 1: row 1
    d.write(0x07F7, 0xC4); // block 7, k = 119: row 23, column 39
    EXPECT_EQ(d.cell(0, 39).character, 0x41);
    EXPECT_EQ(d.cell(8, 0).character, 0x42);
    EXPECT_EQ(d.cell(1, 0).character, 0x43);
    EXPECT_EQ(d.cell(23, 39).character, 0x44);
}

TEST_P(TextRendering, UndisplayedBytesAreStoredAndDrawNothing) {
    show_text();
    const std::vector<uint8_t> before = d.dump();
    for (const uint16_t address : {0x0478, 0x047F, 0x04F8, 0x04FF, 0x07FF, 0x0BF8})
        d.write(address, 0xC1);
    EXPECT_EQ(d.dump(), before);
    EXPECT_EQ(d.m().bus.memory_image[0x047F], 0xC1);
}

TEST_P(TextRendering, HiddenPageWritesAppearWhenItIsSelected) {
    show_text();
    const Cell before = d.cell(0, 0);
    d.write(0x0800, 0xC1);
    EXPECT_EQ(d.cell(0, 0), before);
    d.touch(PAGE2);
    EXPECT_EQ(d.cell(0, 0), (Cell{0x41, 0x07}));
}

TEST_P(TextRendering, TextModeWithTheHiresSwitchOnStillShowsWrites) {
    d.touch_all({HIRES, TEXT});
    d.write(0x0400, 0xC1);
    EXPECT_EQ(d.cell(0, 0), (Cell{0x41, 0x07}));
}

TEST_P(TextRendering, LowResolutionByteIsAnUpperHalfBlock) {
    d.write(0x0400, 0x19);
    const Cell shown = d.cell(0, 0);
    EXPECT_EQ(shown.character, 0xDF);
    // CGA: light magenta (13) behind, red (4) in front; EGA: the Apple colours themselves.
    EXPECT_EQ(shown.attribute, d.ega() ? 0x19 : 0xD4);
}

TEST_P(TextRendering, MixedScreenShowsRows20To23AsText) {
    d.touch(MIXED);
    d.write(0x0650, 0xC1); // row 20, column 0
    d.write(0x05D0, 0xC1); // row 19, column 0
    EXPECT_EQ(d.cell(20, 0), (Cell{0x41, static_cast<uint8_t>(d.ega() ? 0x0A : 0x07)}));
    d.write(0x0651, 0x20); // inverse on the EGA: A0h
    EXPECT_EQ(d.cell(20, 1).attribute, d.ega() ? 0xA0 : 0x70);
    EXPECT_EQ(d.cell(19, 0).character, 0xDF);
}

TEST_P(TextRendering, FullScreenLowResolutionShowsBlocksInRows20To23) {
    d.write(0x0650, 0xC1);
    EXPECT_EQ(d.cell(20, 0).character, 0xDF);
    d.touch_all({PAGE2, PAGE1});
    EXPECT_EQ(d.cell(20, 0).character, 0xDF);
}

TEST_P(TextRendering, BothPagesShowTheSameColours) {
    d.write(0x0400, 0x5A);
    const Cell page1 = d.cell(0, 0);
    d.write(0x0800, 0x5A);
    d.touch(PAGE2);
    EXPECT_EQ(d.cell(0, 0), page1);
}

// Fills both text pages at random while page 1 is shown, then redraws: single writes and a
// full redraw must leave the same memory.
TEST_P(TextRendering, RedrawEqualsSingleWrites) {
    const std::vector<std::vector<uint16_t>> modes = {
        {TEXT}, {GRAPHICS, LORES, FULL}, {GRAPHICS, LORES, MIXED}};
    std::mt19937 random(7);
    for (const auto& mode : modes) {
        d.touch(PAGE1);
        d.touch_all(mode);
        for (uint16_t address = 0x0400; address < 0x0800; ++address)
            d.write(address, static_cast<uint8_t>(random()));
        const std::vector<uint8_t> written = d.dump();
        d.touch_all({PAGE2, PAGE1});
        EXPECT_EQ(d.dump(), written);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TextRendering,
                         ::testing::Values(PathCase{"cga", AdapterChoice::cga},
                                           PathCase{"ega", AdapterChoice::ega}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvaron::test
