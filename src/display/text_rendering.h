// The Apple's text screen and low-resolution graphics in the adapter's 40x25 text mode, on
// both adapter paths: the write handlers of text pages 1 ($0400-$07FF) and 2 ($0800-$0BFF)
// and the full drawing of a page. A text byte becomes a PC character and attribute; a
// low-resolution byte becomes the upper half block with the upper colour in front and the
// lower colour behind; rows 20-23 of a mixed screen are text. Row 24 is never written.
#pragma once

#include <cstdint>

namespace kelvaron {

struct Machine;

void cga_text_page1_write(Machine& m, uint16_t address, uint8_t value);
void cga_text_page2_write(Machine& m, uint16_t address, uint8_t value);
void ega_text_page1_write(Machine& m, uint16_t address, uint8_t value);
void ega_text_page2_write(Machine& m, uint16_t address, uint8_t value);

// Rows 0-23 of the page that VM_PAGE2 selects, as text or as low-resolution blocks.
void draw_text_page(Machine& m);
void draw_lores_page(Machine& m);

} // namespace kelvaron
