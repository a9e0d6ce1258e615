/*
 * Keeps the adapter's character cells in step with the Apple's text pages in two ways. A page
 * handler stores one byte and, if its page is on screen, updates the one cell it belongs to; the
 * draw functions rebuild 24 rows from memory after a mode or page change. Both read video_mode and
 * adapter_base, and both must give a byte the same cell, so a change to one needs the same change
 * in the other.
 */
#include "display/text_rendering.h"

#include "display/adapter_control.h"
#include "display/video_tables.h"

namespace kelvaron {
namespace {

constexpr uint16_t TEXT_PAGE_1 = 0x0400;
constexpr uint16_t TEXT_PAGE_2 = 0x0800;
constexpr int MIXED_TEXT_ROW = 20;

uint16_t selected_text_page(const Machine& m) {
    return (m.display.video_mode & VM_PAGE2) != 0 ? TEXT_PAGE_2 : TEXT_PAGE_1;
}

// Mixed text on the EGA is shown under the low-resolution palette, hence a table of its own.
template <bool Ega> uint16_t mixed_text_cell(uint8_t value) {
    return Ega ? EGA_MIXED_TEXT_TABLE[value] : CHARACTER_TABLE[value];
}

// On the EGA path a block cell carries the Apple colour numbers unchanged as its attribute;
// the low-resolution palette colours them.
template <bool Ega> uint16_t block_cell(uint8_t value) {
    // The attribute's high nibble is the lower colour, so colours 8-15 there need bright
    // backgrounds; with blinking on, bit 7 would flash the cell.
    return Ega ? cell(UPPER_HALF_BLOCK, value) : CGA_LORES_CELL[value];
}

template <bool Ega, uint16_t Page>
void text_page_write(Machine& m, uint16_t address, uint8_t value) {
    // Stored before the mode tests: a hidden page must still hold the right bytes for its next
    // redraw.
    m.bus.memory_image[address] = value;
    const uint8_t mode = m.display.video_mode;
    constexpr uint8_t OTHER_PAGE = Page == TEXT_PAGE_1 ? VM_PAGE2 : VM_PAGE1;
    // Both bits are clear only in high-resolution graphics, where this page is not on screen.
    if ((mode & OTHER_PAGE) != 0 || (mode & (VM_TEXT | VM_LORES)) == 0) return;
    const uint16_t k_offset = TEXT_OFFSET_BY_K[address & 0x7F];
    if (k_offset == NOT_SHOWN) return;
    const uint16_t offset = k_offset + TEXT_OFFSET_BY_B[(address >> 7) & 7];
    uint16_t shown;
    // Text is tested first because VM_MIXED may be set while the full text screen is shown.
    if ((mode & VM_TEXT) != 0)
        shown = CHARACTER_TABLE[value];
    else if ((mode & VM_MIXED) != 0 && offset >= MIXED_TEXT_OFFSET)
        shown = mixed_text_cell<Ega>(value);
    else
        shown = block_cell<Ega>(value);
    m.adapter.write16(m.display.adapter_base + offset, shown);
}

template <bool Ega> void draw_lores_rows(Machine& m) {
    const uint8_t* page = m.bus.memory_image + selected_text_page(m);
    const bool mixed = (m.display.video_mode & VM_MIXED) != 0;
    for (int b = 0; b < 8; ++b)
        for (int g = 0; g < 3; ++g) {
            // $0528 is 128 * 2 + 40 * 1 into page 1, so b = 2, g = 1 and it starts row 10, at
            // adapter offset 800.
            const int row = 8 * g + b;
            const uint8_t* source = page + 128 * b + 40 * g;
            const uint32_t target = m.display.adapter_base + static_cast<uint32_t>(row * 80);
            const bool text_row = mixed && row >= MIXED_TEXT_ROW;
            for (int c = 0; c < 40; ++c)
                m.adapter.write16(target + 2 * c, text_row ? mixed_text_cell<Ega>(source[c])
                                                           : block_cell<Ega>(source[c]));
        }
}

} // namespace

void cga_text_page1_write(Machine& m, uint16_t address, uint8_t value) {
    text_page_write<false, TEXT_PAGE_1>(m, address, value);
}
void cga_text_page2_write(Machine& m, uint16_t address, uint8_t value) {
    text_page_write<false, TEXT_PAGE_2>(m, address, value);
}
void ega_text_page1_write(Machine& m, uint16_t address, uint8_t value) {
    text_page_write<true, TEXT_PAGE_1>(m, address, value);
}
void ega_text_page2_write(Machine& m, uint16_t address, uint8_t value) {
    text_page_write<true, TEXT_PAGE_2>(m, address, value);
}

void draw_text_page(Machine& m) {
    const uint8_t* page = m.bus.memory_image + selected_text_page(m);
    for (int b = 0; b < 8; ++b)
        for (int g = 0; g < 3; ++g) {
            const uint8_t* source = page + 128 * b + 40 * g;
            const uint32_t target =
                m.display.adapter_base + static_cast<uint32_t>((8 * g + b) * 80);
            for (int c = 0; c < 40; ++c)
                m.adapter.write16(target + 2 * c, CHARACTER_TABLE[source[c]]);
        }
}

void draw_lores_page(Machine& m) {
    if (ega_path(m))
        draw_lores_rows<true>(m);
    else
        draw_lores_rows<false>(m);
}

} // namespace kelvaron
