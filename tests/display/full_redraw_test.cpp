// A full redraw of every mode on both paths, read back through the dump-adapter script
// command, equals adapter memory computed here pixel by pixel and cell by cell from the
// rendering rules.
#include "display_fixture.h"
#include "hosts/headless/script.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>
#include <random>

namespace kelvaron::test {
namespace {

// The character table of the Apple's text bytes, range by range.
Cell text_cell(uint8_t v) {
    // The tests run upwards, so each range begins where the one before ended; their order matters.
    // 01h, 81h and C1h all give the character 41h, with attributes 70h (inverse), 07h and 07h.
    if (v < 0x20) return {static_cast<uint8_t>(v + 0x40), 0x70};
    if (v < 0x40) return {v, 0x70};
    if (v < 0x60) return {v, 0x87};
    // Subtracting 40h would give a space, which has no foreground to blink; the full block makes
    // the flashing visible.
    if (v == 0x60) return {0xDB, 0x87};
    if (v < 0x80) return {static_cast<uint8_t>(v - 0x40), 0x87};
    if (v < 0xA0) return {static_cast<uint8_t>(v - 0x40), 0x07};
    if (v < 0xE0) return {static_cast<uint8_t>(v - 0x80), 0x07};
    // Subtracting 80h, as the neighbouring values do, would give 60h; this one byte becomes a
    // space instead.
    if (v == 0xE0) return {0x20, 0x07};
    if (v < 0xFB) return {static_cast<uint8_t>(v - 0x80), 0x07};
    return {static_cast<uint8_t>(v - 0xC0), 0x07};
}

// Indexed by a nibble of a low-resolution byte, giving a nibble of the CGA attribute. No value
// occurs twice, so the sixteen colours stay distinct.
constexpr uint8_t CGA_MAP[16] = {0, 13, 1, 5, 2, 8, 9, 11, 6, 4, 7, 12, 10, 14, 3, 15};

// Laid out like the adapter's dump: one flat block for the CGA, four planes of PLANE_SIZE bytes
// end to end for the EGA.
struct Expected {
    bool ega;
    std::vector<uint8_t> bytes;

    // Both layouts step two bytes per cell. Row 2, column 3 is offset 166: the CGA has its
    // attribute at 167, the EGA at 166 of plane 1, with the odd offsets left untouched.
    void put_cell(int row, int column, Cell c) {
        const std::size_t offset = static_cast<std::size_t>(row * 80 + column * 2);
        if (ega) {
            bytes[offset] = c.character;
            bytes[PLANE_SIZE + offset] = c.attribute;
        } else {
            bytes[offset] = c.character;
            bytes[offset + 1] = c.attribute;
        }
    }
    // Bit 0 is the least significant. The bit is cleared as well as set, so the result does not
    // depend on what the byte held.
    void set_bit(unsigned plane, std::size_t offset, int bit, bool on) {
        uint8_t& byte = bytes[plane * PLANE_SIZE + offset];
        byte = static_cast<uint8_t>(on ? byte | 1 << bit : byte & ~(1 << bit));
    }
};

// The text page of memory at page, rows 0-23; rows from 20 on as text when mixed.
void expect_text_page(Expected& e, const uint8_t* memory, uint16_t page, bool lores, bool mixed) {
    for (uint16_t a = page; a < page + 0x400; ++a) {
        // Each 128-byte block holds three rows of 40 bytes, eight rows apart, and 8 bytes that are
        // not displayed. For 4A8h, k is 40, so the row is 8 × 1 + 168 / 128 = 9 and the column 0.
        const int k = a & 0x7F;
        if (k >= 120) continue;
        const int row = 8 * (k / 40) + (a - page) / 128;
        const int column = k % 40;
        const uint8_t v = memory[a];
        Cell c = text_cell(v);
        if (lores && !(mixed && row >= 20)) {
            // DFh is the upper half block: the low nibble colours the upper half as foreground,
            // the high nibble the lower half as background. The byte 91h stays 91h on the EGA and
            // becomes 4Dh on the CGA.
            c = {0xDF, e.ega ? v : static_cast<uint8_t>(CGA_MAP[v >> 4] * 16 + CGA_MAP[v & 15])};
        } else if (lores && e.ega) {
            // Text rows under low-resolution graphics use other colour numbers on the EGA: 07h
            // becomes 0Ah and 70h becomes A0h. The top bit is shifted out, so 87h also ends as 0Ah
            // and loses its blinking.
            c.attribute = static_cast<uint8_t>(c.attribute * 2 & 0xAA);
        }
        e.put_cell(row, column, c);
    }
}

bool lit(const uint8_t* memory, uint16_t page, int y, int x) {
    const int a = y % 8, b = (y / 8) % 8, g = y / 64;
    const uint8_t byte = memory[page + 128 * (8 * a + b) + 40 * g + x / 7];
    return (byte >> (x % 7)) & 1;
}

bool palette_bit(const uint8_t* memory, uint16_t page, int y, int x) {
    const int a = y % 8, b = (y / 8) % 8, g = y / 64;
    // Bit 7 is no pixel of its own; it applies to all seven pixels of its byte.
    return memory[page + 128 * (8 * a + b) + 40 * g + x / 7] & 0x80;
}

void expect_cga_hires(Expected& e, const uint8_t* memory, uint16_t page) {
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 280; ++x) {
            // The value depends on whether the column is even or odd, and the palette bit plays no
            // part. A lit run from column 0 gives 2, 1, 2, 1, which packs to 99h.
            const int value = lit(memory, page, y, x) ? (x % 2 == 0 ? 2 : 1) : 0;
            const std::size_t offset =
                static_cast<std::size_t>((y & 1) * 0x2000 + (y / 2) * 80 + x / 4);
            // The leftmost of four pixels takes the top two bits. The 280 pixels fill 70 of the 80
            // bytes in a line; the rest keep their zeros.
            const int shift = 6 - 2 * (x % 4);
            e.bytes[offset] =
                static_cast<uint8_t>((e.bytes[offset] & ~(3 << shift)) | value << shift);
        }
}

// Colour codes of one adapter byte's eight pixels: 0 black, 1 white, 2 colour A, 3 colour B.
void expect_ega_hires(Expected& e, const uint8_t* memory, uint16_t page, uint32_t area) {
    for (int y = 0; y < 192; ++y)
        for (int n = 0; n < 35; ++n) {
            bool w[8];
            for (int i = 0; i < 8; ++i)
                w[i] = lit(memory, page, y, 8 * n + i);
            int code[8];
            for (int i = 0; i < 8; ++i) {
                // Pixels are coloured in pairs that start at even columns: both lit is white, and
                // one lit gives both pixels the colour of its side.
                const bool left = w[i & ~1], right = w[i | 1];
                code[i] = left && right ? 1 : left ? 2 : right ? 3 : 0;
            }
            if (w[1] && w[2]) code[1] = code[2] = 1;
            if (w[3] && w[4]) code[3] = code[4] = 1;
            // Unlike the two joins above, this one whitens pixel 6 alone; pixel 5 keeps its pair's
            // colour. With pixels 5 and 6 lit, codes 4 to 7 are 3, 3, 1, 2, so plane 2 is 0Dh and
            // plane 1 is 0Eh.
            if (w[5] && w[6]) code[6] = 1;
            const std::size_t offset = area + static_cast<std::size_t>(y * 40 + n);
            for (int i = 0; i < 8; ++i) {
                // Eight adapter pixels can span two Apple bytes, so the palette bit is looked up
                // per pixel. For n = 1, pixels 8 to 13 take it from byte 1, and 14 and 15 from
                // byte 2.
                e.set_bit(0, offset, 7 - i, palette_bit(memory, page, y, 8 * n + i));
                e.set_bit(1, offset, 7 - i, code[i] == 1 || code[i] == 3);
                e.set_bit(2, offset, 7 - i, code[i] >= 2);
            }
        }
}

struct ModeCase {
    const char* name;
    uint8_t video_mode;
    bool dual_page;
};

class FullRedraw : public ::testing::TestWithParam<std::tuple<AdapterChoice, ModeCase>> {};

TEST_P(FullRedraw, AdapterMemoryIsWhatTheRulesGive) {
    const auto [kind, mode] = GetParam();
    ScratchFolder folder;
    HeadlessPlatform host;
    Machine m(host, with_adapter(kind));
    reserve_memory_image(m);
    // The fixed seed gives the same memory in each run, so a failure can be repeated.
    std::mt19937 random(3);
    for (uint16_t a = 0x0400; a < 0x6000; ++a)
        m.bus.memory_image[a] = static_cast<uint8_t>(random());
    // Memory and mode are in place before display_init, and the bytes bypass write_byte, so the
    // picture can come only from the redraw at start-up, not from single writes.
    m.display.video_mode = mode.video_mode;
    set_dual_page(m, mode.dual_page);
    display_init(m);

    Emulator emulator(m);
    ScriptContext context{emulator, host};
    all_script_commands().at("dump-adapter")(context, "adapter.bin");
    const std::vector<uint8_t> dumped = folder.read("adapter.bin");

    const bool ega = kind != AdapterChoice::cga;
    const bool text = (mode.video_mode & VM_TEXT) != 0;
    // The high-resolution bit counts only with text off; a text mode may carry it as well.
    const bool hires = !text && (mode.video_mode & VM_HIRES) != 0;
    const uint16_t text_page = mode.video_mode & VM_PAGE2 ? 0x0800 : 0x0400;
    const uint16_t hires_page = mode.video_mode & VM_PAGE2 ? 0x4000 : 0x2000;
    Expected e{ega, std::vector<uint8_t>(ega ? 4 * PLANE_SIZE : CGA_MEMORY_SIZE, 0)};
    // What the mode set left before the drawing: blank text cells on the CGA in text mode,
    // zeros everywhere else (the EGA starts with mode 0Dh, clearing).
    if (!ega && !hires)
        for (std::size_t i = 0; i < e.bytes.size(); ++i)
            e.bytes[i] = i % 2 ? 0x07 : 0x20;
    const uint8_t* memory = m.bus.memory_image;
    if (!hires) {
        expect_text_page(e, memory, text_page, !text, (mode.video_mode & VM_MIXED) != 0);
    } else if (!ega) {
        expect_cga_hires(e, memory, hires_page);
    } else if (!mode.dual_page) {
        // With one page rendered, the shown page is drawn at 4000h whichever of the two it is.
        expect_ega_hires(e, memory, hires_page, 0x4000);
    }
    // With dual_page on a mode set-up in high resolution draws nothing: only the start moves.
    ASSERT_EQ(dumped.size(), e.bytes.size());
    EXPECT_TRUE(dumped == e.bytes);

    if (ega && hires && mode.dual_page) {
        // A redraw renders both pages, each into its own area.
        read_byte(m, 0xC051);
        // The first read switched to text; returning to graphics here is what triggers the redraw.
        read_byte(m, 0xC050);
        Expected both{true, std::vector<uint8_t>(4 * PLANE_SIZE, 0)};
        expect_ega_hires(both, memory, 0x2000, 0x4000);
        expect_ega_hires(both, memory, 0x4000, 0x6000);
        const std::vector<uint8_t> redrawn = m.adapter.dump(true);
        // Offsets below 4000h are skipped, because the text shown in between put its cells there.
        for (unsigned p = 0; p < 4; ++p)
            EXPECT_TRUE(std::equal(redrawn.begin() + p * PLANE_SIZE + 0x4000,
                                   redrawn.begin() + (p + 1) * PLANE_SIZE,
                                   both.bytes.begin() + p * PLANE_SIZE + 0x4000));
        EXPECT_EQ(m.adapter.display_start(), mode.video_mode & VM_PAGE2 ? 0x6000 : 0x4000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, FullRedraw,
    ::testing::Combine(
        ::testing::Values(AdapterChoice::cga, AdapterChoice::ega),
        ::testing::Values(ModeCase{"text_page1", 0xB4, true}, ModeCase{"text_page2", 0xD2, true},
                          ModeCase{"lores_page1", 0xE1, true}, ModeCase{"lores_page2", 0xC3, true},
                          ModeCase{"lores_mixed", 0x69, true}, ModeCase{"hires_page1", 0xA5, false},
                          ModeCase{"hires_page2", 0x87, false},
                          ModeCase{"hires_dual_page", 0x87, true})),
    [](const auto& info) {
        // The parts are joined by underscores because test names may not contain spaces or
        // punctuation, as in cga_lores_mixed.
        return std::string(std::get<0>(info.param) == AdapterChoice::cga ? "cga_" : "ega_") +
               std::get<1>(info.param).name;
    });

} // namespace
} // namespace kelvaron::test
