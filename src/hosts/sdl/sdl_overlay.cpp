/*
 * Draws from a snapshot of the overlay's state, with every size derived from the height of the
 * picture. The lamps are laid out first, from the right edge inwards, because the messages wrap in
 * the width they leave; the help box comes last and covers what is under it. Each draw also
 * records the lamps' rectangles, which lamp_at searches when the mouse is clicked.
 */
#include "hosts/sdl/sdl_overlay.h"

#include <algorithm>

namespace kelvaron {
namespace {

constexpr SDL_Color TEXT_COLOUR{255, 255, 255, 255};
constexpr SDL_Color HINT_COLOUR{255, 255, 160, 255};
constexpr SDL_Color LAMP_ON{255, 48, 48, 255};
constexpr SDL_Color LAMP_OFF{72, 72, 72, 255};
constexpr int PICTURE_LINES_PER_SCALE = 400;

// Measured after the conversion to CP437, where a glyph is one byte; the length in UTF-8 would
// make accented text too wide.
int text_width(std::string_view text, int scale) {
    return static_cast<int>(utf8_to_cp437(text).size()) * GLYPH_WIDTH * scale;
}

// A line of text in its box, the box's top left at (x, y).
void boxed_line(SdlText& text, std::string_view line, int x, int y, int scale, SDL_Color colour) {
    const int pad = 2 * scale;
    text.box({x, y, text_width(line, scale) + 2 * pad, GLYPH_HEIGHT * scale + 2 * pad});
    text.draw(line, x + pad, y + pad, scale, colour);
}

} // namespace

// Rounds to the nearest whole scale, but not below 1: heights up to 599 give 1, 600 gives (600 +
// 200) / 400 = 2, and 1000 gives 3.
int overlay_text_scale(const SDL_Rect& picture) {
    return std::max(1, (picture.h + PICTURE_LINES_PER_SCALE / 2) / PICTURE_LINES_PER_SCALE);
}

void SdlOverlay::draw(SdlText& text, const SDL_Rect& picture, int64_t now_ms) {
    const OverlayView view = state_.view(now_ms);
    const int scale = overlay_text_scale(picture);
    const int margin = 6 * scale;
    const int line = (GLYPH_HEIGHT + 4) * scale;
    if (view.hint)
        boxed_line(text, *view.hint, picture.x + margin, picture.y + margin, scale, HINT_COLOUR);

    lamp_rects_.clear();
    int x = picture.x + picture.w - margin;
    // Placed from right to left, so going backwards leaves the first drive leftmost.
    for (auto it = view.lamps.rbegin(); it != view.lamps.rend(); ++it) {
        // Slot 6 goes without its number: its first drive reads "1", while the second drive of
        // slot 5 reads "5:2".
        std::string label = it->slot == 6 ? "" : std::to_string(it->slot) + ":";
        label += static_cast<char>('1' + it->drive);
        const int lamp = 8 * scale;
        const int width = text_width(label, scale) + lamp + 10 * scale;
        x -= width;
        const SDL_Rect rect{x, picture.y + picture.h - margin - line, width, line};
        text.box(rect, 160);
        text.fill({x + 3 * scale, rect.y + (line - lamp) / 2, lamp, lamp},
                  it->on ? LAMP_ON : LAMP_OFF);
        text.draw(label, x + lamp + 6 * scale, rect.y + 2 * scale, scale, TEXT_COLOUR);
        lamp_rects_.emplace_back(rect, *it);
        x -= 2 * scale;
    }

    // The messages, newest at the bottom, each in as many lines as the room left of the
    // lamps needs.
    const int room = x - margin - (picture.x + margin) - 4 * scale;
    // At least one column: a negative room in a narrow picture would otherwise turn into a huge
    // unsigned width.
    const auto columns = static_cast<std::size_t>(std::max(1, room / (GLYPH_WIDTH * scale)));
    int y = picture.y + picture.h - margin - line;
    // Both loops run backwards while y climbs, so the last line of the newest message lands at the
    // bottom.
    for (auto it = view.messages.rbegin(); it != view.messages.rend(); ++it) {
        const std::vector<std::string> lines = wrap_text(*it, columns);
        for (auto l = lines.rbegin(); l != lines.rend(); ++l, y -= line)
            boxed_line(text, *l, picture.x + margin, y, scale, TEXT_COLOUR);
    }

    if (!view.help) return;
    int width = 0;
    for (const std::string_view l : HELP_LINES)
        width = std::max(width, text_width(l, scale));
    const int height = static_cast<int>(HELP_LINES.size()) * line;
    const SDL_Rect box{picture.x + (picture.w - width) / 2 - margin,
                       picture.y + (picture.h - height) / 2 - margin, width + 2 * margin,
                       height + 2 * margin};
    text.box(box, 224);
    y = box.y + margin;
    for (const std::string_view l : HELP_LINES) {
        text.draw(l, box.x + margin, y, scale, TEXT_COLOUR);
        y += line;
    }
}

// Before the first draw the list is empty, and no point hits a lamp.
std::optional<std::pair<int, int>> SdlOverlay::lamp_at(int x, int y) const {
    const SDL_Point point{x, y};
    for (const auto& [rect, lamp] : lamp_rects_)
        if (SDL_PointInRect(&point, &rect)) return std::pair{lamp.slot, lamp.drive};
    return std::nullopt;
}

} // namespace kelvaron
