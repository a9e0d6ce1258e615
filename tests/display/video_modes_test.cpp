// The video switches, detection, the palettes and dual_page.
#include "display/video_tables.h"
#include "display_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

// Sets up machines with different adapters, touches the switch addresses and checks the result in
// two places: the bits of video_mode and the state of the emulated adapter (BIOS mode, display
// start, palette, memory). A switch takes effect at once, while toggle_dual_page() leaves its
// redraw for service_display_requests() or the next switch that redraws. The last test builds a
// bare Machine, because it needs one whose display was not set up.
TEST(Detection, FollowsTheConfiguredAdapter) {
    const struct {
        AdapterChoice kind;
        uint8_t flags;
        uint32_t base;
    } cases[] = {{AdapterChoice::ega, DF_EGA | DF_ENHANCED, EGA_MEMORY},
                 {AdapterChoice::ega_normal, DF_EGA, EGA_MEMORY},
                 {AdapterChoice::cga, 0, CGA_MEMORY}};
    for (const auto& c : cases) {
        DisplayMachine d{c.kind};
        EXPECT_EQ(d.m().settings.display_flags & (DF_EGA | DF_ENHANCED), c.flags);
        EXPECT_TRUE(d.m().settings.has_display_flag(DF_VIDEO_SET));
        EXPECT_EQ(d.m().display.adapter_base, c.base);
        display_init(d.m()); // a second run changes nothing
        EXPECT_EQ(d.m().settings.display_flags & (DF_EGA | DF_ENHANCED), c.flags);
    }
}

TEST(Detection, StartsInLowResolutionPage1) {
    DisplayMachine d{AdapterChoice::ega};
    EXPECT_EQ(d.m().display.video_mode, 0xE1);
    EXPECT_EQ(d.adapter().bios_mode(), 0x00);
    EXPECT_FALSE(d.adapter().blink_enabled());
    EXPECT_EQ(d.adapter().cursor_shape(), HIDDEN_CURSOR);
    // Seventeen entries, as in an EGA BIOS palette table: sixteen colour registers and the border
    // colour.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(d.adapter().palette_register(i), LORES_PALETTE_ENHANCED[i]);
    // The handler table is indexed by the high byte of the address: 04h and 07h lie in text page
    // 1, 08h in page 2.
    EXPECT_EQ(d.m().bus.page_write_handlers[0x04], d.m().bus.page_write_handlers[0x07]);
    EXPECT_NE(d.m().bus.page_write_handlers[0x04], d.m().bus.page_write_handlers[0x08]);
}

TEST(Detection, NormalDisplayLoadsTheSixteenColourPalettes) {
    DisplayMachine d{AdapterChoice::ega_normal};
    EXPECT_EQ(d.adapter().palette_register(1), LORES_PALETTE_NORMAL[1]);
    d.touch(TEXT);
    EXPECT_EQ(d.adapter().palette_register(6), TEXT_PALETTE_NORMAL[6]);
    EXPECT_TRUE(d.adapter().blink_enabled());
}

TEST(Switches, EveryPairKeepsItsComplement) {
    DisplayMachine d{AdapterChoice::cga};
    for (uint16_t s = GRAPHICS; s <= HIRES; ++s) {
        d.touch(s);
        const uint8_t mode = d.m().display.video_mode;
        // The high nibble is the inverse of the low one: the starting mode E1h has 1 below and Eh,
        // which is ~1 in four bits, above.
        EXPECT_EQ(mode >> 4, (~mode) & 0x0F) << std::hex << s;
    }
}

TEST(Switches, ReadAndWriteActAlikeAndASetSwitchCostsNothing) {
    for (const AdapterChoice kind : {AdapterChoice::cga, AdapterChoice::ega}) {
        DisplayMachine d{kind};
        const uint32_t start = d.adapter().update_sequence();
        read_byte(d.m(), PAGE2);
        EXPECT_NE(d.m().display.video_mode & VM_PAGE2, 0);
        const uint32_t after_first = d.adapter().update_sequence();
        EXPECT_EQ(after_first - start, 2u); // one redraw
        // Page 2 is already selected, so neither this read nor the write after it may cause a
        // redraw.
        read_byte(d.m(), PAGE2);
        write_byte(d.m(), PAGE2, 0);
        EXPECT_EQ(d.adapter().update_sequence(), after_first);
        // The value written does not matter; the access alone moves the switch.
        write_byte(d.m(), PAGE1, 0x55);
        EXPECT_NE(d.m().display.video_mode & VM_PAGE1, 0);
    }
}

TEST(Switches, MixedOnDrawsNothingAndOffRedraws) {
    DisplayMachine d{AdapterChoice::ega};
    d.write(0x0650, 0xC1);
    const std::vector<uint8_t> before = d.dump();
    d.touch(MIXED);
    EXPECT_EQ(d.dump(), before); // row 20 keeps its blocks until rewritten
    // Selecting PAGE1 again would do nothing while it is shown, so a full redraw is forced by
    // going to page 2 and back.
    d.touch_all({PAGE2, PAGE1});
    EXPECT_EQ(d.cell(20, 0).character, 0x41);
    d.touch(FULL);
    EXPECT_EQ(d.cell(20, 0).character, 0xDF);
}

TEST(Switches, ModeChangesBetweenTextAndHighResolution) {
    const struct {
        AdapterChoice kind;
        uint8_t hires_mode;
        // In BIOS terms 04h is the CGA's 320 x 200 in four colours and 0Dh the EGA's in sixteen.
        uint32_t hires_start;
    } cases[] = {{AdapterChoice::cga, 0x04, 0}, {AdapterChoice::ega, 0x0D, 0x4000}};
    for (const auto& c : cases) {
        DisplayMachine d{c.kind};
        d.touch(HIRES);
        EXPECT_EQ(d.adapter().bios_mode(), c.hires_mode);
        EXPECT_EQ(d.adapter().display_start(), c.hires_start);
        d.touch(TEXT);
        EXPECT_EQ(d.adapter().bios_mode(), 0x00);
        EXPECT_EQ(d.adapter().display_start(), 0);
        // TEXT left the HIRES switch on, so GRAPHICS alone returns to high resolution. LORES then
        // goes back to mode 0, since low resolution is drawn with text characters.
        d.touch(GRAPHICS);
        EXPECT_EQ(d.adapter().bios_mode(), c.hires_mode);
        d.touch(LORES);
        EXPECT_EQ(d.adapter().bios_mode(), 0x00);
    }
}

TEST(Switches, HighResolutionPaletteAndTextMapping) {
    DisplayMachine d{AdapterChoice::ega};
    d.touch(HIRES);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(d.adapter().palette_register(i), HIRES_PALETTE[i]);
    d.touch(TEXT);
    d.write(0x0400, 0xC1);
    // Text lives at A000h: the processor's byte at A000h + 0 is plane 0, offset 0.
    EXPECT_EQ(d.adapter().read(EGA_MEMORY), 0x41);
    EXPECT_EQ(d.adapter().palette_register(8), TEXT_PALETTE_ENHANCED[8]);
}

TEST(DualPage, TogglesOnlyOnTheEgaPath) {
    DisplayMachine cga{AdapterChoice::cga};
    // On the CGA path the toggle has no effect, so the setting stays at its initial on.
    toggle_dual_page(cga.m());
    EXPECT_TRUE(dual_page_on(cga.m()));
    DisplayMachine ega{AdapterChoice::ega};
    toggle_dual_page(ega.m());
    EXPECT_FALSE(dual_page_on(ega.m()));
}

TEST(DualPage, TheRedrawWaitsForTheEmulationThread) {
    DisplayMachine d{AdapterChoice::ega};
    set_dual_page(d.m(), false);
    d.touch(HIRES);
    d.m().bus.memory_image[0x4000] = 0x7F; // page 2 content, not drawn while dual_page is off
    toggle_dual_page(d.m());
    // The toggle has only left a request; the adapter is unchanged until the request is serviced.
    EXPECT_EQ(d.plane(1, 0x6000), 0x00);
    service_display_requests(d.m());
    EXPECT_EQ(d.plane(1, 0x6000), 0xFE); // both pages rendered
    toggle_dual_page(d.m());
    // The second toggle is still waiting here, with no service call in between. With dual_page off
    // the shown page is drawn at 4000h, so the byte seen at 6000h before now has to appear there.
    d.touch(PAGE2); // taken up by the switch: the shown page alone, at 4000h
    EXPECT_EQ(d.adapter().display_start(), 0x4000);
    EXPECT_EQ(d.plane(1, 0x4000), 0xFE);
}

TEST(DualPage, ModeSetupOnlyMovesTheDisplayStart) {
    DisplayMachine d{AdapterChoice::ega};
    // With dual_page on, page 1 is displayed from 4000h and page 2 from 6000h. Entering and
    // leaving the console must bring back page 2's start, not page 1's.
    d.touch_all({HIRES, PAGE2});
    console_enter(d.m());
    console_leave(d.m());
    EXPECT_EQ(d.adapter().bios_mode(), 0x0D);
    EXPECT_EQ(d.adapter().display_start(), 0x6000);
}

TEST(RestoreDosTextMode, OnlyAfterTheDisplayWasSetUp) {
    HeadlessPlatform host;
    Machine m(host);
    // The mode is set directly on the adapter, so DF_VIDEO_SET is still clear and the first
    // restore must leave mode 0 alone. Once the flag is set, the same call switches to mode 3,
    // 80-column text.
    m.adapter.bios_set_mode(0x00);
    restore_dos_text_mode(m);
    EXPECT_EQ(m.adapter.bios_mode(), 0x00);
    m.settings.set_display_flag(DF_VIDEO_SET);
    restore_dos_text_mode(m);
    EXPECT_EQ(m.adapter.bios_mode(), 0x03);
}

} // namespace
} // namespace kelvaron::test
