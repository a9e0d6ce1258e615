/*
 * Paints one frame from the adapter's registers and video memory. scan_out fixes the blink phase
 * and hands it to the CGA or the EGA path, which reads its mode, picks a colour table and calls
 * one of three renderers: text, two-bit graphics or four-plane graphics. The renderers turn memory
 * into colour indices, look them up and store finished RGB values in the frame.
 */
#include "adapter/scan_out.h"

#include "adapter/adapter.h"
#include "adapter/colours.h"
#include "platform/font.h"

#include <algorithm>
#include <array>

namespace kelvaron {
namespace {

constexpr int GLYPH_HEIGHT = 16;
constexpr int CURSOR_FIRST_LINE = 14;

using Colours = std::array<uint32_t, 16>;

// The format must match the display, since the same register value decodes differently: 14h is
// AA5500 in the 64-colour format but FF5555 in the 16-colour one.
Colours palette_colours(const Adapter& adapter, bool sixty_four) {
    Colours colours{};
    for (int i = 0; i < 16; ++i) {
        const uint8_t value = adapter.palette_register(i);
        colours[i] = sixty_four ? ega_rgb_64(value) : ega_rgb_16(value);
    }
    return colours;
}

void scan_text(const Adapter& adapter, int columns, bool blink, const Colours& colours,
               bool blink_visible, Frame& frame) {
    // Zero columns means there is no text to show; leaving here also keeps the division below from
    // dividing by zero.
    if (columns == 0) {
        std::fill(frame.pixels.begin(), frame.pixels.end(), 0);
        return;
    }
    // 8 pixels for 80 columns, 16 for 40; the pixel loop knows just these two widths.
    const int cell_width = Frame::WIDTH / columns;
    const uint32_t start = adapter.display_start();
    const bool cursor_shown = (adapter.cursor_shape() & HIDDEN_CURSOR) == 0 && blink_visible;
    const int cursor_row = adapter.cursor_row();
    const int cursor_column = adapter.cursor_column();
    for (int row = 0; row < TEXT_ROWS; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Cells are numbered across rows from the display start: row 2, column 5 of an
            // 80-column screen is start + 165. The low byte is the character, the high byte its
            // attribute.
            const uint16_t cell =
                adapter.text_cell(start + static_cast<uint32_t>(row * columns + column));
            const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
            unsigned foreground = attribute & 0x0F;
            unsigned background = attribute >> 4;
            // With blinking on, attribute bit 7 is the blink flag and eight backgrounds remain;
            // otherwise it selects a bright background. 9Eh is blinking yellow on blue in the
            // first case, steady yellow on light blue in the second.
            if (blink) {
                background &= 0x07;
                // A hidden character is drawn in its own background colour, so this has to follow
                // the masking above.
                if ((attribute & 0x80) != 0 && !blink_visible) foreground = background;
            }
            const uint32_t ink = colours[foreground];
            const uint32_t paper = colours[background];
            const Glyph& glyph = CP437_FONT[cell & 0xFF];
            const bool cursor_here = cursor_shown && row == cursor_row && column == cursor_column;
            for (int line = 0; line < GLYPH_HEIGHT; ++line) {
                // The cursor replaces these glyph lines with solid ink and so takes the cell's
                // foreground colour.
                const unsigned bits =
                    cursor_here && line >= CURSOR_FIRST_LINE ? 0xFFu : glyph[line];
                uint32_t* out = &frame.pixels[static_cast<std::size_t>(
                    (row * GLYPH_HEIGHT + line) * Frame::WIDTH + column * cell_width)];
                for (int x = 0; x < 8; ++x) {
                    // Bit 7 is the leftmost pixel. Bits shifted beyond it do no harm, as the mask
                    // tests that bit alone.
                    const uint32_t colour = (bits << x) & 0x80 ? ink : paper;
                    if (cell_width == 8) {
                        out[x] = colour;
                    } else {
                        out[2 * x] = colour;
                        out[2 * x + 1] = colour;
                    }
                }
            }
        }
    }
}

// One 320-pixel line into two frame lines, each pixel doubled.
void put_double_line(const std::array<uint32_t, 320>& line, int y, Frame& frame) {
    uint32_t* out = &frame.pixels[static_cast<std::size_t>(2 * y * Frame::WIDTH)];
    for (int x = 0; x < 320; ++x) {
        out[2 * x] = line[x];
        out[2 * x + 1] = line[x];
    }
    // Copies the finished upper line, so it must come after the loop.
    std::copy(out, out + Frame::WIDTH, out + Frame::WIDTH);
}

// Mode 04h: two bits per pixel, even lines from offset 0, odd lines from 2000h.
void scan_cga_graphics(const Adapter& adapter, const std::array<uint32_t, 4>& colours,
                       Frame& frame) {
    // The display start counts two-byte units here, hence the doubling to a byte offset.
    const uint32_t start = static_cast<uint32_t>(adapter.display_start()) * 2;
    std::array<uint32_t, 320> line{};
    for (int y = 0; y < 200; ++y) {
        const uint32_t base = static_cast<uint32_t>((y & 1) * 0x2000 + (y >> 1) * 80) + start;
        for (uint32_t n = 0; n < 80; ++n) {
            // On an EGA, bit 0 of the offset picks the plane and is then cleared from the address:
            // 2001h reads plane 1 at 2000h. The masks wrap an offset past the end back to the
            // beginning, which needs both sizes to be powers of two.
            const uint32_t offset = base + n;
            // An EGA keeps this mode's bytes in planes 0 and 1, even and odd addresses apart.
            const uint8_t byte =
                adapter.is_ega()
                    ? adapter.plane_byte(offset & 1, offset & 0xFFFE & (PLANE_SIZE - 1))
                    : adapter.plane_byte(0, offset & (CGA_MEMORY_SIZE - 1));
            // The top two bits are the leftmost pixel: 1Bh gives colours 0, 1, 2, 3.
            for (int p = 0; p < 4; ++p)
                line[n * 4 + p] = colours[(byte >> (6 - 2 * p)) & 3];
        }
        put_double_line(line, y, frame);
    }
}

// Mode 0Dh: one bit per pixel in each of four planes, 40 bytes a line from the display start.
void scan_ega_graphics(const Adapter& adapter, const Colours& colours, Frame& frame) {
    // A byte offset within each plane, so it isn't doubled as in mode 04h.
    const uint32_t start = adapter.display_start();
    std::array<uint32_t, 320> line{};
    for (int y = 0; y < 200; ++y) {
        for (uint32_t n = 0; n < 40; ++n) {
            const uint32_t offset = (start + static_cast<uint32_t>(y) * 40 + n) & (PLANE_SIZE - 1);
            const unsigned p0 = adapter.plane_byte(0, offset);
            const unsigned p1 = adapter.plane_byte(1, offset);
            const unsigned p2 = adapter.plane_byte(2, offset);
            const unsigned p3 = adapter.plane_byte(3, offset);
            for (int bit = 7; bit >= 0; --bit) {
                // Plane n supplies bit n of the palette index: bits 1, 0, 1, 1 from planes 0 to 3
                // give 1 + 4 + 8 = 13.
                const unsigned value = ((p0 >> bit) & 1) | ((p1 >> bit) & 1) << 1 |
                                       ((p2 >> bit) & 1) << 2 | ((p3 >> bit) & 1) << 3;
                line[n * 8 + static_cast<uint32_t>(7 - bit)] = colours[value];
            }
        }
        put_double_line(line, y, frame);
    }
}

// The order of the tests sets the priority: bit 3 clear blanks the picture whatever the other bits
// say, and bit 1 selects graphics before the text path looks at bit 5, the blink enable.
void scan_cga(const Adapter& adapter, bool blink_visible, Frame& frame) {
    const uint8_t control = adapter.cga_mode_control();
    if ((control & 0x08) == 0) {
        std::fill(frame.pixels.begin(), frame.pixels.end(), 0);
        return;
    }
    if ((control & 0x02) != 0) {
        scan_cga_graphics(adapter, CGA_MODE_04_RGB, frame);
        return;
    }
    scan_text(adapter, adapter.text_columns(), (control & 0x20) != 0, CGA_RGB, blink_visible,
              frame);
}

// Modes other than 0Dh and 04h go to the text renderer, which paints black when there are no
// columns. Both graphics modes have 200 lines, so they use the 16-colour palette format even on an
// enhanced display.
void scan_ega(const Adapter& adapter, bool blink_visible, Frame& frame) {
    const uint8_t mode = adapter.bios_mode();
    if (mode == 0x0D) {
        scan_ega_graphics(adapter, palette_colours(adapter, false), frame);
        return;
    }
    if (mode == 0x04) {
        const Colours colours = palette_colours(adapter, false);
        scan_cga_graphics(adapter, {colours[0], colours[1], colours[2], colours[3]}, frame);
        return;
    }
    // Text modes run at 350 lines on an enhanced display, with the 64-colour palette format.
    const bool enhanced = adapter.kind() == AdapterChoice::ega;
    scan_text(adapter, adapter.text_columns(), adapter.blink_enabled(),
              palette_colours(adapter, enhanced), blink_visible, frame);
}

} // namespace

// One phase serves the whole frame, so characters and cursor blink together: visible for 0-266 ms,
// hidden for 267-533, visible again from 534.
void scan_out(const Adapter& adapter, uint64_t time_ms, Frame& frame) {
    const bool blink_visible = blink_phase_visible(time_ms);
    if (adapter.is_ega())
        scan_ega(adapter, blink_visible, frame);
    else
        scan_cga(adapter, blink_visible, frame);
}

} // namespace kelvaron
