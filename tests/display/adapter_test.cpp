// The adapter model: mode sets, the EGA information call, the memory window and the scan-out.
#include "adapter/picture_inputs.h"
#include "adapter/scan_out.h"
#include "adapter/screen_text.h"
#include "adapter/screenshot.h"
#include "display_fixture.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

uint32_t pixel(const Frame& frame, int x, int y) {
    return frame.pixels[static_cast<std::size_t>(y * Frame::WIDTH + x)];
}

// The window skips a scan-out while nothing it is made of has changed: every input counts,
// the planes written directly (as the Apple's display stores do) included.
TEST(PictureInputs, ChangedOnlyWhenWhatThePictureIsMadeOfChanges) {
    Adapter adapter(AdapterChoice::ega);
    adapter.bios_set_mode(0x03);
    PictureInputs inputs;
    EXPECT_TRUE(inputs.changed(adapter, 0));
    EXPECT_FALSE(inputs.changed(adapter, 0));
    EXPECT_FALSE(inputs.changed(adapter, BLINK_HALF_PERIOD_MS - 1));
    EXPECT_TRUE(inputs.changed(adapter, BLINK_HALF_PERIOD_MS));
    adapter.write(CGA_MEMORY, 'A');
    EXPECT_TRUE(inputs.changed(adapter, BLINK_HALF_PERIOD_MS));
    EXPECT_FALSE(inputs.changed(adapter, BLINK_HALF_PERIOD_MS));
    adapter.plane(1)[0x10] = 0x1F;
    EXPECT_TRUE(inputs.changed(adapter, BLINK_HALF_PERIOD_MS));
    adapter.write_crtc(0x0C, 0x01);
    EXPECT_TRUE(inputs.changed(adapter, BLINK_HALF_PERIOD_MS));
    EXPECT_FALSE(inputs.changed(adapter, BLINK_HALF_PERIOD_MS));
}

TEST(AdapterModel, ModeSetClearsUnlessBit7IsSet) {
    for (const AdapterChoice kind : {AdapterChoice::cga, AdapterChoice::ega}) {
        Adapter adapter(kind);
        adapter.bios_set_mode(0x04);
        EXPECT_EQ(adapter.read(CGA_MEMORY), 0x00);
        adapter.write(CGA_MEMORY, 0x5A);
        adapter.bios_set_mode(0x80);
        EXPECT_EQ(adapter.read(CGA_MEMORY), 0x5A);
        adapter.bios_set_mode(0x00);
        EXPECT_EQ(adapter.read(CGA_MEMORY), 0x20);
        EXPECT_EQ(adapter.read(CGA_MEMORY + 1), 0x07);
        EXPECT_EQ(adapter.cursor_shape() & HIDDEN_CURSOR, 0);
    }
}

TEST(AdapterModel, EgaInformationFollowsTheKind) {
    EXPECT_EQ(Adapter(AdapterChoice::cga).bios_ega_information(0xFF).bh, 0xFF);
    EXPECT_EQ(Adapter(AdapterChoice::ega).bios_ega_information(0xFF).bh, 0x00);
    EXPECT_EQ(Adapter(AdapterChoice::ega).bios_ega_information(0xFF).cl, 9);
    EXPECT_EQ(Adapter(AdapterChoice::ega_normal).bios_ega_information(0xFF).cl, 6);
}

TEST(AdapterModel, EgaPlanesFollowMapMaskAndReadMap) {
    Adapter adapter(AdapterChoice::ega);
    adapter.bios_set_mode(0x0D);
    adapter.write_sequencer(0x02, 0x05);
    adapter.write(EGA_MEMORY + 10, 0xAB);
    EXPECT_EQ(adapter.plane_byte(0, 10), 0xAB);
    EXPECT_EQ(adapter.plane_byte(1, 10), 0x00);
    EXPECT_EQ(adapter.plane_byte(2, 10), 0xAB);
    adapter.write_graphics_controller(0x04, 2);
    EXPECT_EQ(adapter.read(EGA_MEMORY + 10), 0xAB);
    EXPECT_EQ(adapter.read(CGA_MEMORY), 0xFF); // no memory at B800h in this mode
}

TEST(ScanOut, EgaLowResolutionUsesTheLoadedPalette) {
    DisplayMachine d{AdapterChoice::ega};
    d.write(0x0400, 0x91); // upper block colour 1, lower colour 9
    Frame frame;
    scan_out(d.adapter(), 0, frame);
    EXPECT_EQ(pixel(frame, 0, 0), 0xAA0000u);  // register 1 = 04h: red
    EXPECT_EQ(pixel(frame, 0, 15), 0xFF5555u); // register 9 = 3Ch, a bright background
}

TEST(ScanOut, FlashingCharactersBlink) {
    for (const AdapterChoice kind : {AdapterChoice::cga, AdapterChoice::ega}) {
        DisplayMachine d{kind};
        d.touch(TEXT);
        d.write(0x0400, 0x60); // a flashing space: a full block
        Frame shown;
        Frame hidden;
        scan_out(d.adapter(), 0, shown);
        scan_out(d.adapter(), BLINK_HALF_PERIOD_MS, hidden);
        EXPECT_EQ(pixel(shown, 8, 8), 0xAAAAAAu);
        EXPECT_EQ(pixel(hidden, 8, 8), 0x000000u);
    }
}

TEST(ScanOut, CgaHighResolutionColours) {
    DisplayMachine d{AdapterChoice::cga};
    d.touch(HIRES);
    d.write(0x2000, 0x03); // pixel 0 value 2, pixel 1 value 1
    Frame frame;
    scan_out(d.adapter(), 0, frame);
    EXPECT_EQ(pixel(frame, 0, 0), 0xFF55FFu);
    EXPECT_EQ(pixel(frame, 2, 1), 0x55FFFFu);
    EXPECT_EQ(pixel(frame, 4, 0), 0x000000u);
}

TEST(ScanOut, EgaHighResolutionFollowsTheDisplayStart) {
    DisplayMachine d{AdapterChoice::ega};
    d.touch(HIRES);
    d.write(0x4000, 0x7F); // page 2, hidden but rendered
    Frame frame;
    scan_out(d.adapter(), 0, frame);
    EXPECT_EQ(pixel(frame, 0, 0), 0x000000u);
    d.touch(PAGE2);
    scan_out(d.adapter(), 0, frame);
    EXPECT_EQ(pixel(frame, 0, 0), 0xFFFFFFu);
}

TEST(ScreenText, ShowsTheTextModeAsUtf8) {
    HeadlessMachine h;
    dos_display_string(h.m(), "\xC9\xCD ok  \r\n");
    const std::string text = screen_text(h.m().adapter);
    EXPECT_EQ(text.substr(0, text.find('\n')), "\u2554\u2550 ok");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    h.m().adapter.bios_set_mode(0x04);
    EXPECT_EQ(screen_text(h.m().adapter), "");
}

TEST(Screenshot, WritesAPng) {
    ScratchFolder folder;
    Adapter adapter(AdapterChoice::ega);
    ASSERT_TRUE(write_screenshot_png(adapter, "shot.png"));
    const std::vector<uint8_t> bytes = folder.read("shot.png");
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_FALSE(write_screenshot_png(adapter, "no/such/folder/shot.png"));
}

// A host scans frames out between runs while the program flips text, graphics, low and high
// resolution in a tight loop: every frame is whole, in whatever mode it found.
TEST(ScanOut, FramesOfAProgramThatFlipsModesInATightLoop) {
    HeadlessPlatform host;
    Machine m(host, with_adapter(AdapterChoice::ega));
    reserve_memory_image(m);
    display_init(m);
    // LDA $C051 / LDA $C050 / LDA $C057 / LDA $C056 / LDA $C050 / LDA $C057 / JMP $0300
    const uint8_t program[] = {0xAD, 0x51, 0xC0, 0xAD, 0x50, 0xC0, 0xAD, 0x57, 0xC0, 0xAD, 0x56,
                               0xC0, 0xAD, 0x50, 0xC0, 0xAD, 0x57, 0xC0, 0x4C, 0x00, 0x03};
    std::copy(std::begin(program), std::end(program), m.bus.memory_image + 0x0300);
    m.cpu.pc = 0x0300;
    Emulator emulator(m);
    Frame frame;
    for (uint64_t ms = 0; ms < 200; ms += 8) {
        EXPECT_EQ(run_milliseconds(m, 8), std::nullopt);
        emulator.scan_out(frame, ms);
    }
}

} // namespace
} // namespace kelvaron::test
