/*
 * Reads the Apple text page straight from emulated memory, with video_mode choosing page and rows,
 * and builds newline-ended host text without touching the adapter.
 */
#include "display/screen_copy.h"

#include "machine/machine.h"

namespace kelvaron {
namespace {

constexpr int TEXT_ROWS_SHOWN = 24;
constexpr int MIXED_TEXT_ROWS = 4;
constexpr int TEXT_COLUMNS = 40;

// Rows are interleaved in memory: row 9 of page $0400 is 128 * 1 + 40 * 1 further on, at $04A8.
uint16_t row_address(uint16_t page, int row) {
    return static_cast<uint16_t>(page + 128 * (row % 8) + 40 * (row / 8));
}

// The ][+ shows every screen code as upper case: the low six bits pick the character.
char plain_character(uint8_t code) {
    // $C1 gives 1, moved up to 'A' (41h); $B1 gives 31h, already '1'.
    const auto c = static_cast<uint8_t>(code & 0x3F);
    return static_cast<char>(c < 0x20 ? c + 0x40 : c);
}

} // namespace

std::string shown_apple_text(const Machine& m) {
    const uint8_t mode = m.display.video_mode;
    const bool graphics = (mode & VM_GRAPHICS) != 0;
    if (graphics && (mode & VM_MIXED) == 0) return {};
    const uint16_t page = (mode & VM_PAGE2) != 0 ? 0x0800 : 0x0400;
    std::string text;
    for (int row = graphics ? TEXT_ROWS_SHOWN - MIXED_TEXT_ROWS : 0; row < TEXT_ROWS_SHOWN; ++row) {
        std::string line;
        const uint8_t* cells = m.bus.memory_image + row_address(page, row);
        for (int column = 0; column < TEXT_COLUMNS; ++column)
            line.push_back(plain_character(cells[column]));
        // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole row is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

} // namespace kelvaron
