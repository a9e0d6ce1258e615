/*
 * Keyboard, text and mouse events change the shared DiskPicker model, and draw shows it; the class
 * itself keeps little more than whether it is open, the scroll position and the last layout. That
 * layout runs from draw back to the input: draw stores the box, the drive tabs and the row
 * geometry, and later clicks and page keys are measured against them. first_row_ follows the
 * selection through keep_selection_visible. Choosing an image closes the picker and calls insert_,
 * while choosing something else leaves it open.
 */
#include "hosts/sdl/sdl_picker.h"

#include "hosts/sdl/sdl_overlay.h"

#include <algorithm>

namespace kelvaron {
namespace {

constexpr SDL_Color TEXT_COLOUR{230, 230, 230, 255};
constexpr SDL_Color FOLDER_COLOUR{140, 200, 255, 255};
constexpr SDL_Color RECENT_COLOUR{255, 220, 120, 255};
constexpr SDL_Color SELECTED_BACK{60, 90, 160, 255};
constexpr SDL_Color TAB_ON{255, 255, 255, 255};
constexpr SDL_Color TAB_OFF{120, 120, 120, 255};
constexpr const char* FOOTER = "Enter insert  Esc close  Tab drive  type to find";

} // namespace

void SdlPicker::open(int drive) {
    model_.open(drive);
    open_ = true;
    first_row_ = 0;
}

// rows_ comes out zero or negative when the picture is too low for the list; one row is then
// assumed, so scrolling still has a window to work with.
int SdlPicker::visible_rows() const {
    return std::max(1, rows_);
}

// Scrolls by the least that shows the selection. With 10 rows from row 0 and entry 12 selected,
// first_row_ becomes 12 + 1 - 10 = 3, and entries 3 to 12 show.
void SdlPicker::keep_selection_visible() {
    const auto rows = static_cast<std::size_t>(visible_rows());
    const std::size_t selected = model_.selected();
    if (selected < first_row_) first_row_ = selected;
    if (selected >= first_row_ + rows) first_row_ = selected + 1 - rows;
}

void SdlPicker::choose() {
    const int drive = model_.drive();
    if (const auto path = model_.choose()) {
        // Closed before the callback runs, so the host already finds the picker shut.
        open_ = false;
        if (insert_) insert_(drive, *path);
    } else {
        // No path came back, so the picker stays open and its list starts from the top.
        first_row_ = 0;
    }
}

bool SdlPicker::handle_event(const SDL_Event& event) {
    if (!open_) return false;
    switch (event.type) {
    case SDL_KEYDOWN: {
        // One row less than a full page, so that a row of the old page stays in sight.
        const int page = visible_rows() - 1;
        switch (event.key.keysym.scancode) {
        case SDL_SCANCODE_ESCAPE: open_ = false; return true;
        case SDL_SCANCODE_UP: model_.move(-1); break;
        case SDL_SCANCODE_DOWN: model_.move(1); break;
        case SDL_SCANCODE_PAGEUP: model_.move(-page); break;
        case SDL_SCANCODE_PAGEDOWN: model_.move(page); break;
        case SDL_SCANCODE_HOME: model_.move(-static_cast<int>(model_.entries().size())); break;
        case SDL_SCANCODE_END: model_.move(static_cast<int>(model_.entries().size())); break;
        case SDL_SCANCODE_TAB:
        case SDL_SCANCODE_LEFT:
        // The drives are 0 and 1, so 1 minus the drive is the other one.
        case SDL_SCANCODE_RIGHT: model_.set_drive(1 - model_.drive()); break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: choose(); break;
        case SDL_SCANCODE_BACKSPACE:
            // Backspace acts as Enter on the parent entry, and does nothing where the list has
            // none. The loop has to end after choose, which may have replaced the entries it walks
            // over.
            for (std::size_t i = 0; i < model_.entries().size(); ++i) {
                if (model_.entries()[i].kind != PickerEntry::Kind::parent) continue;
                model_.select(i);
                choose();
                break;
            }
            break;
        // Other keys are swallowed as well; the letters for the search arrive separately as
        // SDL_TEXTINPUT.
        default: break;
        }
        keep_selection_visible();
        return true;
    }
    case SDL_TEXTINPUT:
        for (const char* c = event.text.text; *c; ++c)
            model_.type(*c, static_cast<int64_t>(SDL_GetTicks64()));
        keep_selection_visible();
        return true;
    case SDL_MOUSEWHEEL:
        // A positive wheel.y means scrolling up, towards lower indexes, hence the minus; each
        // notch moves three entries.
        model_.move(-3 * event.wheel.y);
        keep_selection_visible();
        return true;
    case SDL_MOUSEBUTTONDOWN: {
        const SDL_Point point{event.button.x, event.button.y};
        // A click beside the box closes the picker and is used up by that.
        if (!SDL_PointInRect(&point, &box_)) {
            open_ = false;
            return true;
        }
        for (int d = 0; d < 2; ++d)
            if (SDL_PointInRect(&point, &drive_tabs_[d])) model_.set_drive(d);
        // The first test keeps the difference from going negative, which would become a huge row
        // after the cast. With rows_top_ 100 and rows 18 high, a click at 140 falls on row 2.
        if (point.y >= rows_top_ && row_height_ > 0) {
            const auto row = static_cast<std::size_t>((point.y - rows_top_) / row_height_);
            if (row < static_cast<std::size_t>(visible_rows()) &&
                first_row_ + row < model_.entries().size()) {
                model_.select(first_row_ + row);
                // SDL counts the clicks: the first of a double click selects the row, the second
                // chooses it.
                if (event.button.clicks >= 2) choose();
            }
        }
        return true;
    }
    // Key releases go on to the keyboard, which lifts only keys whose press reached the Apple
    // (Ctrl and Shift of Ctrl+Shift+O among them).
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: return true;
    default: return false;
    }
}

void SdlPicker::draw(SdlText& text, const SDL_Rect& picture) {
    if (!open_) return;
    const int scale = overlay_text_scale(picture);
    const int margin = 8 * scale;
    row_height_ = (GLYPH_HEIGHT + 2) * scale;
    box_ = {picture.x + margin, picture.y + margin, picture.w - 2 * margin, picture.h - 2 * margin};
    text.box(box_, 232);
    const int left = box_.x + margin;
    int y = box_.y + margin;
    // Header: the two drives, the chosen one bright; the folder on the next line.
    int x = left;
    text.draw("Insert into:", x, y, scale, TEXT_COLOUR);
    // "Insert into:" has 12 characters; the thirteenth column is the gap.
    x += 13 * GLYPH_WIDTH * scale;
    for (int d = 0; d < 2; ++d) {
        const std::string label = d == 0 ? "[Drive 1]" : "[Drive 2]";
        drive_tabs_[d] = {x, y, static_cast<int>(label.size()) * GLYPH_WIDTH * scale,
                          GLYPH_HEIGHT * scale};
        text.draw(label, x, y, scale, model_.drive() == d ? TAB_ON : TAB_OFF);
        x += (static_cast<int>(label.size()) + 1) * GLYPH_WIDTH * scale;
    }
    y += row_height_;
    const int columns = std::max(1, (box_.w - 2 * margin) / (GLYPH_WIDTH * scale));
    std::string folder = model_.folder().string();
    // A long path loses its front, since its end names the folder: with 40 columns it shows "..."
    // and the last 37 characters.
    if (static_cast<int>(folder.size()) > columns)
        folder = "..." + folder.substr(folder.size() - static_cast<std::size_t>(columns - 3));
    text.draw(folder, left, y, scale, FOLDER_COLOUR);
    y += row_height_ + scale * 4;

    rows_top_ = y;
    // What remains above the bottom margin and the footer's row, in whole rows.
    rows_ = (box_.y + box_.h - margin - row_height_ - y) / row_height_;
    // The number of rows may have changed with the window since the last key, so the scroll
    // position is put right before the rows are drawn.
    keep_selection_visible();
    const auto& entries = model_.entries();
    for (int row = 0;
         row < visible_rows() && first_row_ + static_cast<std::size_t>(row) < entries.size();
         ++row) {
        const std::size_t index = first_row_ + static_cast<std::size_t>(row);
        const PickerEntry& e = entries[index];
        const int top = rows_top_ + row * row_height_;
        if (index == model_.selected())
            text.fill({box_.x + margin / 2, top, box_.w - margin, row_height_}, SELECTED_BACK);
        std::string shown = e.name;
        SDL_Color colour = TEXT_COLOUR;
        if (e.kind == PickerEntry::Kind::recent) {
            shown = "* " + shown + "  (" + e.path.parent_path().string() + ")";
            colour = RECENT_COLOUR;
        } else if (e.kind != PickerEntry::Kind::image) {
            shown += "/";
            colour = FOLDER_COLOUR;
        }
        if (static_cast<int>(shown.size()) > columns)
            shown.resize(static_cast<std::size_t>(columns));
        text.draw(shown, left, top + scale, scale, colour);
    }
    if (entries.empty()) text.draw("(no folders or images here)", left, rows_top_, scale, TAB_OFF);
    text.draw(FOOTER, left, box_.y + box_.h - margin - GLYPH_HEIGHT * scale, scale, TAB_OFF);
}

} // namespace kelvaron
