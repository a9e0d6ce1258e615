// The Apple's high-resolution screen (280 x 192, pages at $2000 and $4000) on both adapter
// paths: the page write handlers and the full drawing of a page.
// CGA, mode 04h: one adapter pixel per Apple pixel, a lit pixel 2 at even x and 1 at odd x;
// the palette bit is not used. EGA, mode 0Dh: plane 0 holds the palette bit, planes 2 and 1
// the colour of each pixel pair (black, white, colour A, colour B) from the colour pattern
// table; plane 3 is never written. Lines 0-191, pixels 0-279; mixed mode has no effect here.
#pragma once

#include <cstdint>

namespace kelvaron {

struct Machine;

constexpr uint16_t HIRES_PAGE_1 = 0x2000;
constexpr uint16_t HIRES_PAGE_2 = 0x4000;
// Where the EGA keeps the rendered pages: page 1 (or the only one) and, with dual_page on,
// page 2.
constexpr uint16_t EGA_PAGE_1_AREA = 0x4000;
constexpr uint16_t EGA_PAGE_2_AREA = 0x6000;

void cga_hires_page1_write(Machine& m, uint16_t address, uint8_t value);
void cga_hires_page2_write(Machine& m, uint16_t address, uint8_t value);
void ega_hires_page1_write(Machine& m, uint16_t address, uint8_t value);
void ega_hires_page2_write(Machine& m, uint16_t address, uint8_t value);

// The page that VM_PAGE2 selects, into CGA memory.
void draw_cga_hires_page(Machine& m);
// One page into one EGA area, in three passes (planes 0, 1, 2) of whole adapter bytes.
void draw_ega_hires_page(Machine& m, uint16_t page, uint16_t area);

} // namespace kelvaron
