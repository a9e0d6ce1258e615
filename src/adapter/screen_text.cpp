/*
 * Reads the displayed text cell by cell from the display start and converts it row by row.
 */
#include "adapter/screen_text.h"

#include "adapter/adapter.h"
#include "platform/cp437.h"

namespace kelvaron {
namespace {

// Characters that show nothing: NUL, space and the no-break space.
bool is_blank(uint8_t character) {
    return character == 0x00 || character == 0x20 || character == 0xFF;
}

} // namespace

std::string screen_text(const Adapter& adapter) {
    const int columns = adapter.text_columns();
    if (columns == 0) return {};
    const uint32_t start = adapter.display_start();
    std::string text;
    for (int row = 0; row < TEXT_ROWS; ++row) {
        int length = columns;
        // The cast keeps the character code and drops the attribute byte.
        const auto character = [&](int column) {
            return static_cast<uint8_t>(
                adapter.text_cell(start + static_cast<uint32_t>(row * columns + column)));
        };
        // A row of blanks shrinks to length 0 but still gets its newline, so line numbers match
        // screen rows.
        while (length > 0 && is_blank(character(length - 1)))
            --length;
        // A NUL inside a row becomes a space, which keeps later characters in their columns.
        for (int column = 0; column < length; ++column)
            append_utf8(text, character(column) == 0 ? U' ' : cp437_to_unicode(character(column)));
        text += '\n';
    }
    return text;
}

} // namespace kelvaron
