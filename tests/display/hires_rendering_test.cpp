// High-resolution rendering: the bytes of single writes on both paths and the dual-page EGA.
#include "display/video_tables.h"
#include "display_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

constexpr uint32_t PAGE_1_AREA = 0x4000;
constexpr uint32_t PAGE_2_AREA = 0x6000;

class CgaHires : public ::testing::Test {
  protected:
    DisplayMachine d{AdapterChoice::cga};
    void SetUp() override { d.touch(HIRES); }
};

TEST_F(CgaHires, SevenLitPixelsAtColumnZero) {
    for (const uint8_t value : {0xFF, 0x7F}) {
        d.adapter().write(CGA_MEMORY + 1, 0x03);
        d.write(0x2000, value);
        EXPECT_EQ(d.cga_byte(0), 0x99);
        EXPECT_EQ(d.cga_byte(1), 0x9B); // top six bits 98h, the lowest two kept
    }
}

TEST_F(CgaHires, OddColumnSpansThreeBytes) {
    for (uint32_t i = 1; i <= 3; ++i)
        d.adapter().write(CGA_MEMORY + i, 0xFF);
    d.write(0x2001, 0x01); // column 1: pixel x = 7, odd
    EXPECT_EQ(d.cga_byte(1), 0xFD);
    EXPECT_EQ(d.cga_byte(2), 0x00);
    EXPECT_EQ(d.cga_byte(3), 0x0F);
}

TEST_F(CgaHires, LinesInterleaveBetweenTheTwoBanks) {
    d.write(0x2400, 0x01); // i = 8: a = 1, line 1
    d.write(0x2080, 0x01); // i = 1: b = 1, line 8
    EXPECT_EQ(d.cga_byte(0x2000), 0x80);
    EXPECT_EQ(d.cga_byte(4 * 80), 0x80);
}

TEST_F(CgaHires, UndisplayedAndHiddenWritesDrawNothing) {
    const std::vector<uint8_t> before = d.dump();
    for (uint16_t address = 0x2078; address <= 0x207F; ++address)
        d.write(address, 0xFF);
    d.write(0x4000, 0xFF); // page 2 while page 1 is shown
    EXPECT_EQ(d.dump(), before);
    d.touch(PAGE2);
    EXPECT_EQ(d.cga_byte(0), 0x99);
}

class EgaHires : public ::testing::Test {
  protected:
    DisplayMachine d{AdapterChoice::ega};
    void SetUp() override { d.touch(HIRES); }
    uint8_t plane(unsigned p, uint32_t offset) { return d.plane(p, offset); }
};

TEST(EgaColourPattern, ExampleWindows) {
    const struct {
        uint8_t j, plane2, plane1;
    } cases[] = {{0x01, 0xC0, 0x00}, {0x06, 0x90, 0xE0}, {0x60, 0x0D, 0x0E}, {0xFF, 0x00, 0xFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(EGA_COLOUR_PATTERN[c.j].plane2, c.plane2) << int(c.j);
        EXPECT_EQ(EGA_COLOUR_PATTERN[c.j].plane1, c.plane1) << int(c.j);
    }
}

TEST_F(EgaHires, SingleWritesAtColumnZero) {
    d.write(0x2000, 0x01); // pixels 0 and 1 colour A, 2-7 black
    EXPECT_EQ(plane(2, PAGE_1_AREA), 0xC0);
    EXPECT_EQ(plane(1, PAGE_1_AREA), 0x00);
    d.write(0x2000, 0x60); // pixels 5 and 6: B, B, white, A
    EXPECT_EQ(plane(2, PAGE_1_AREA), 0x0D);
    EXPECT_EQ(plane(1, PAGE_1_AREA), 0x0E);
    EXPECT_EQ(plane(3, PAGE_1_AREA), 0x00);
}

TEST_F(EgaHires, PaletteBitOnlyChangesPlaneZero) {
    d.write(0x2002, 0x7F);
    const uint8_t plane1 = plane(1, PAGE_1_AREA + 1);
    const uint8_t plane2 = plane(2, PAGE_1_AREA + 1);
    EXPECT_EQ(plane(0, PAGE_1_AREA + 1), 0x00);
    d.write(0x2002, 0xFF);
    EXPECT_EQ(plane(1, PAGE_1_AREA + 1), plane1);
    EXPECT_EQ(plane(2, PAGE_1_AREA + 1), plane2);
    // Column 2's pixels 14-20 sit at bits 1-0 of byte 1 and 7-3 of byte 2.
    EXPECT_EQ(plane(0, PAGE_1_AREA + 1), 0x03);
    EXPECT_EQ(plane(0, PAGE_1_AREA + 2), 0xF8);
}

TEST_F(EgaHires, OddColumnTakesThePreviousBytesLastPixel) {
    d.write(0x2000, 0x40); // pixel 6
    d.write(0x2001, 0x01); // pixel 7: w0 = pixel 6, w1 = pixel 7, both lit: white
    EXPECT_EQ(plane(1, PAGE_1_AREA) & 0x03, 0x03);
    EXPECT_EQ(plane(2, PAGE_1_AREA) & 0x03, 0x00);
}

// Programs that read the adapter's registers find them as three selections through the
// window leave them, straight stores or not.
TEST_F(EgaHires, WritesLeavePlaneTwoSelected) {
    d.write(0x2000, 0x01);
    d.write(0x2001, 0x40);
    const AdapterRegisters registers = d.adapter().registers();
    EXPECT_EQ(registers.map_mask, 0x04);
    EXPECT_EQ(registers.read_map, 2);
}

TEST_F(EgaHires, NothingIsDrawnWhileTextIsShownThenAllOfIt) {
    d.touch(TEXT);
    const std::vector<uint8_t> before = d.dump();
    d.write(0x2000, 0x7F);
    EXPECT_EQ(d.dump(), before);
    d.touch(GRAPHICS);
    EXPECT_NE(plane(1, PAGE_1_AREA), 0x00);
}

TEST_F(EgaHires, DualPageRendersTheHiddenPageAndFlipsWithoutRedraw) {
    d.write(0x4000, 0x7F);
    EXPECT_EQ(plane(1, PAGE_2_AREA), 0xFE);
    EXPECT_EQ(plane(1, PAGE_1_AREA), 0x00);
    const std::vector<uint8_t> before = d.dump();
    d.touch(PAGE2);
    EXPECT_EQ(d.adapter().display_start(), PAGE_2_AREA);
    EXPECT_EQ(d.dump(), before);
}

TEST_F(EgaHires, WithoutDualPageTheShownPageLivesAt4000h) {
    set_dual_page(d.m(), false);
    d.touch(PAGE2); // the request is taken up here: page 2 drawn at 4000h
    d.write(0x2000, 0x7F);
    d.write(0x4000, 0x01);
    EXPECT_EQ(d.adapter().display_start(), PAGE_1_AREA);
    EXPECT_EQ(plane(2, PAGE_1_AREA), 0xC0);
    EXPECT_EQ(plane(1, PAGE_2_AREA), 0x00);
}

TEST_F(EgaHires, MixedModeLeavesAll192LinesGraphics) {
    for (uint16_t address = 0x2000; address < 0x4000; ++address)
        d.write(address, 0x55);
    const auto page_1_area = [this] {
        std::vector<uint8_t> bytes;
        for (unsigned p = 0; p < 3; ++p)
            for (uint32_t offset = PAGE_1_AREA; offset < PAGE_2_AREA; ++offset)
                bytes.push_back(plane(p, offset));
        return bytes;
    };
    d.touch_all({MIXED, FULL}); // a full-screen redraw
    const std::vector<uint8_t> full = page_1_area();
    d.touch_all({MIXED, TEXT, GRAPHICS}); // a redraw with mixed on
    EXPECT_EQ(page_1_area(), full);
}

TEST(ForcedCga, AnEgaIsDrivenAsACga) {
    DisplayMachine d{AdapterChoice::ega, true};
    EXPECT_FALSE(d.ega());
    EXPECT_EQ(d.m().display.adapter_base, CGA_MEMORY);
    EXPECT_EQ(d.adapter().bios_mode(), 0x00);
    d.touch(HIRES);
    EXPECT_EQ(d.adapter().bios_mode(), 0x04);
    d.write(0x2000, 0x7F);
    EXPECT_EQ(d.dump()[0], 0x99);
}

} // namespace
} // namespace kelvaron::test
