#include "display/hires_rendering.h"

#include "display/adapter_control.h"
#include "display/display.h"
#include "display/video_tables.h"

#include <bit>
#include <cstring>

namespace kelvaron {
namespace {

// Adapter bytes a redraw writes per line: 280 pixels at four a byte (CGA) or eight (EGA).
constexpr std::size_t CGA_LINE_BYTES = 70;
constexpr std::size_t EGA_LINE_BYTES = 35;

constexpr std::array<uint8_t, 256> REVERSED_BITS = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        for (int bit = 0; bit < 8; ++bit)
            if ((v >> bit) & 1) table[v] |= static_cast<uint8_t>(0x80 >> bit);
    return table;
}();

// The three-byte span of one Apple byte in a CGA line, the first byte the most significant.
template <uint16_t Page> void cga_hires_write(Machine& m, uint16_t address, uint8_t value) {
    m.bus.memory_image[address] = value;
    constexpr uint8_t OTHER_PAGE = Page == HIRES_PAGE_1 ? VM_PAGE2 : VM_PAGE1;
    if ((m.display.video_mode & (OTHER_PAGE | VM_TEXT | VM_LORES)) != 0) return;
    const unsigned k = address & 0x7F;
    const uint16_t k_offset = CGA_HIRES_OFFSET_BY_K[k];
    if (k_offset == NOT_SHOWN) return;
    const unsigned c = HIRES_COLUMN_BY_K[k];
    const uint32_t at =
        m.display.adapter_base + CGA_HIRES_OFFSET_BY_I[(address >> 7) & 0x3F] + k_offset;
    const unsigned shift = 10 - 2 * CGA_PIXEL_SHIFT[c & 3];
    const uint32_t bits = static_cast<uint32_t>(CGA_PIXEL_PATTERN[c & 1][value & 0x7F]) << shift;
    const uint32_t mask = 0x3FFFu << shift;
    Adapter& adapter = m.adapter;
    const bool three_bytes = (mask & 0xFF) != 0;
    const uint32_t old = static_cast<uint32_t>(adapter.read(at)) << 16 |
                         static_cast<uint32_t>(adapter.read(at + 1)) << 8 |
                         (three_bytes ? adapter.read(at + 2) : 0u);
    const uint32_t word = (old & ~mask) | bits;
    adapter.write(at, static_cast<uint8_t>(word >> 16));
    adapter.write(at + 1, static_cast<uint8_t>(word >> 8));
    if (three_bytes) adapter.write(at + 2, static_cast<uint8_t>(word));
}

// Sets the window's bits (mask, at pixel position s of the first byte) of one plane, keeping
// the others: a 16-bit read-modify-write, the first byte the more significant.
void merge_window(uint8_t* plane, uint32_t offset, unsigned s, uint8_t mask, uint8_t bits) {
    const auto word_mask = static_cast<uint16_t>(mask << (8 - s));
    const auto word_bits = static_cast<uint16_t>((bits & mask) << (8 - s));
    uint16_t stored;
    std::memcpy(&stored, plane + offset, sizeof stored);
    const uint16_t old =
        std::endian::native == std::endian::big ? stored : __builtin_bswap16(stored);
    const auto word = static_cast<uint16_t>((old & ~word_mask) | word_bits);
    stored = std::endian::native == std::endian::big ? word : __builtin_bswap16(word);
    std::memcpy(plane + offset, &stored, sizeof stored);
}

// The same through the processor's window, one plane selected at a time, for a window that
// is not the planar one.
void merge_window(Machine& m, unsigned plane, uint32_t at, unsigned s, uint8_t mask, uint8_t bits) {
    Adapter& adapter = m.adapter;
    select_plane(m, plane);
    const unsigned word_mask = static_cast<unsigned>(mask) << (8 - s);
    const unsigned word_bits = static_cast<unsigned>(bits & mask) << (8 - s);
    const unsigned old = static_cast<unsigned>(adapter.read(at)) << 8 | adapter.read(at + 1);
    const unsigned word = (old & ~word_mask) | word_bits;
    adapter.write(at, static_cast<uint8_t>(word >> 8));
    adapter.write(at + 1, static_cast<uint8_t>(word));
}

template <uint16_t Page> void ega_hires_write(Machine& m, uint16_t address, uint8_t value) {
    uint8_t* memory = m.bus.memory_image;
    memory[address] = value;
    if (m.display.dual_page != m.display.dual_page_applied) service_display_requests(m);
    const uint8_t mode = m.display.video_mode;
    if ((mode & (VM_TEXT | VM_LORES)) != 0) return;
    uint16_t area = EGA_PAGE_1_AREA;
    if (m.display.dual_page_applied != 0) {
        if (Page == HIRES_PAGE_2) area = EGA_PAGE_2_AREA;
    } else {
        constexpr uint8_t OTHER_PAGE = Page == HIRES_PAGE_1 ? VM_PAGE2 : VM_PAGE1;
        if ((mode & OTHER_PAGE) != 0) return;
    }
    const unsigned k = address & 0x7F;
    const uint16_t k_offset = EGA_HIRES_OFFSET_BY_K[k];
    if (k_offset == NOT_SHOWN) return;
    const unsigned c = HIRES_COLUMN_BY_K[k];
    const bool odd = (c & 1) != 0;
    // The 8-pixel window starts at an even x: an even column takes the next byte's first
    // pixel, an odd one the previous byte's last.
    const unsigned window = odd ? ((memory[address - 1] >> 6) & 1) | (value & 0x7Fu) << 1
                                : (value & 0x7Fu) | (memory[address + 1] & 1u) << 7;
    const uint8_t own = odd ? 0x7F : 0xFE;
    const unsigned s = EGA_WINDOW_POSITION[c & 7];
    const uint32_t at = EGA_MEMORY + area + EGA_HIRES_OFFSET_BY_I[(address >> 7) & 0x3F] + k_offset;
    const PlanePattern pattern = EGA_COLOUR_PATTERN[window];
    const uint8_t palette = (value & 0x80) != 0 ? own : 0;
    Adapter& adapter = m.adapter;
    if (!adapter.planar_window()) {
        merge_window(m, 0, at, s, own, palette);
        merge_window(m, 1, at, s, 0xFF, pattern.plane1);
        merge_window(m, 2, at, s, 0xFF, pattern.plane2);
        return;
    }
    // The planar window, as the display sets it for this mode: straight into the planes,
    // leaving the registers as the three selections through the window would.
    uint8_t* planes = adapter.plane(0);
    const uint32_t offset = at - EGA_MEMORY;
    merge_window(planes, offset, s, own, palette);
    merge_window(planes + PLANE_SIZE, offset, s, 0xFF, pattern.plane1);
    merge_window(planes + 2 * PLANE_SIZE, offset, s, 0xFF, pattern.plane2);
    select_plane(m, 2);
}

// Calls draw(line, source) for every shown line of a page, in address order.
template <typename Draw> void walk_hires_page(const uint8_t* page, Draw draw) {
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            for (int g = 0; g < 3; ++g)
                draw(64 * g + 8 * b + a, page + 128 * (8 * a + b) + 40 * g);
}

} // namespace

void cga_hires_page1_write(Machine& m, uint16_t address, uint8_t value) {
    cga_hires_write<HIRES_PAGE_1>(m, address, value);
}
void cga_hires_page2_write(Machine& m, uint16_t address, uint8_t value) {
    cga_hires_write<HIRES_PAGE_2>(m, address, value);
}
void ega_hires_page1_write(Machine& m, uint16_t address, uint8_t value) {
    ega_hires_write<HIRES_PAGE_1>(m, address, value);
}
void ega_hires_page2_write(Machine& m, uint16_t address, uint8_t value) {
    ega_hires_write<HIRES_PAGE_2>(m, address, value);
}

void draw_cga_hires_page(Machine& m) {
    const uint16_t page = (m.display.video_mode & VM_PAGE2) != 0 ? HIRES_PAGE_2 : HIRES_PAGE_1;
    Adapter& adapter = m.adapter;
    const uint32_t base = m.display.adapter_base;
    walk_hires_page(m.bus.memory_image + page, [&](int y, const uint8_t* source) {
        // Four Apple bytes (28 pixels) fill seven adapter bytes.
        std::array<uint8_t, CGA_LINE_BYTES> line{};
        for (int run = 0; run < 10; ++run) {
            uint64_t pixels = 0;
            for (int q = 0; q < 4; ++q)
                pixels = pixels << 14 | CGA_PIXEL_PATTERN[q & 1][source[4 * run + q] & 0x7F];
            for (int n = 0; n < 7; ++n)
                line[7 * run + n] = static_cast<uint8_t>(pixels >> (48 - 8 * n));
        }
        adapter.write_run(base + static_cast<uint32_t>((y & 1) * 0x2000 + (y >> 1) * 80),
                          line.data(), line.size());
    });
}

void draw_ega_hires_page(Machine& m, uint16_t page, uint16_t area) {
    Adapter& adapter = m.adapter;
    for (unsigned plane = 0; plane < 3; ++plane) {
        adapter.write_sequencer(0x02, static_cast<uint8_t>(1u << plane));
        walk_hires_page(m.bus.memory_image + page, [&](int y, const uint8_t* source) {
            std::array<uint8_t, EGA_LINE_BYTES> line{};
            // Eight Apple bytes (56 pixels) fill seven adapter bytes; bit i = pixel i.
            for (int run = 0; run < 5; ++run) {
                uint64_t lit = 0;
                uint64_t palette = 0;
                for (int q = 0; q < 8; ++q) {
                    const uint8_t byte = source[8 * run + q];
                    lit |= static_cast<uint64_t>(byte & 0x7F) << (7 * q);
                    if ((byte & 0x80) != 0) palette |= uint64_t{0x7F} << (7 * q);
                }
                for (int n = 0; n < 7; ++n) {
                    const unsigned window = static_cast<unsigned>(lit >> (8 * n)) & 0xFF;
                    uint8_t& out = line[7 * run + n];
                    if (plane == 0)
                        out = REVERSED_BITS[(palette >> (8 * n)) & 0xFF];
                    else if (plane == 1)
                        out = EGA_COLOUR_PATTERN[window].plane1;
                    else
                        out = EGA_COLOUR_PATTERN[window].plane2;
                }
            }
            adapter.write_run(EGA_MEMORY + area + static_cast<uint32_t>(y * 40), line.data(),
                              line.size());
        });
    }
}

} // namespace kelvaron
