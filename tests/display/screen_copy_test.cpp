// What Ctrl+Shift+C copies: the Apple's text as shown, in plain characters.
#include "display/display_state.h"
#include "display/screen_copy.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvaron::test {
namespace {

// Fills both text pages with blanks, plants a few characters and checks what shown_apple_text()
// makes of them. The memory is written once and just video_mode changes between the four checks,
// so a different result comes from the mode alone.
TEST(ScreenCopy, TextPagesMixedScreensAndGraphics) {
    HeadlessMachine h;
    Machine& m = h.m();
    ASSERT_TRUE(reserve_memory_image(m));
    uint8_t* memory = m.bus.memory_image;
    std::fill(memory + 0x0400, memory + 0x0C00, 0xA0);
    // Row 0 of page 1: normal "HI", inverse "A" ($01), flashing "!" ($61); row 23: "END".
    const uint8_t row0[] = {0xC8, 0xC9, 0xA0, 0x01, 0x61};
    std::copy(std::begin(row0), std::end(row0), memory + 0x0400);
    const uint8_t row23[] = {0xC5, 0xCE, 0xC4};
    // 07D0h is 0400h + 7 * 80h + 50h: block 7, third group of 40 bytes, so row 7 + 16 = 23.
    std::copy(std::begin(row23), std::end(row23), memory + 0x07D0);
    memory[0x0800] = 0xD0; // "P" on page 2

    m.display.video_mode = VM_TEXT | VM_PAGE1 | VM_LORES | VM_FULL;
    const std::string text = shown_apple_text(m);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
    EXPECT_EQ(text.substr(0, text.find('\n')), "HI A!");
    EXPECT_EQ(text.substr(text.size() - 4), "END\n");

    m.display.video_mode = VM_GRAPHICS | VM_PAGE1 | VM_LORES | VM_MIXED;
    // Mixed graphics yields just the text rows 20 to 23: three blank rows, trimmed to bare
    // newlines, then END.
    EXPECT_EQ(shown_apple_text(m), "\n\n\nEND\n");

    m.display.video_mode = VM_TEXT | VM_PAGE2 | VM_LORES | VM_FULL;
    EXPECT_EQ(shown_apple_text(m).substr(0, 2), "P\n");

    m.display.video_mode = VM_GRAPHICS | VM_PAGE1 | VM_HIRES | VM_FULL;
    EXPECT_EQ(shown_apple_text(m), "");
}

} // namespace
} // namespace kelvaron::test
