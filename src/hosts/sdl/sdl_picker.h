// The disk picker in the window (Ctrl+Shift+O, or a click on a drive lamp): the model's list
// drawn over the picture; arrows, Page Up/Down, Home, End, Enter, Escape, Backspace (the
// folder above), Tab or Left/Right (drive 1 or 2), typing (find), the mouse (click selects,
// double click or Enter inserts, the wheel scrolls, a click on a drive's name chooses it).
// While it is open every key press and click is its own, none reaches the Apple.
#pragma once

#include "hosts/common/disk_picker.h"
#include "hosts/sdl/sdl_text.h"

#include <SDL.h>
#include <functional>
#include <string>

namespace kelvaron {

class SdlPicker {
  public:
    // Called with the drive (0 = drive 1) and the image's path; the host inserts it, shows
    // the result and, when it went in, tells image_inserted().
    using Insert = std::function<void(int drive, const std::string& path)>;

    SdlPicker(DiskPicker& model, Insert insert) : model_(model), insert_(std::move(insert)) {}

    void open(int drive);
    void close() { open_ = false; }
    bool is_open() const { return open_; }
    void image_inserted(const std::string& path) { model_.image_inserted(path); }

    // True when the event was the picker's: every key press, text and mouse event while it
    // is open (key releases are left to the keyboard).
    bool handle_event(const SDL_Event& event);
    void draw(SdlText& text, const SDL_Rect& picture);

  private:
    void choose();
    int visible_rows() const;
    void keep_selection_visible();

    DiskPicker& model_;
    Insert insert_;
    bool open_ = false;
    std::size_t first_row_ = 0;
    // Layout as last drawn, for the mouse.
    SDL_Rect box_{};
    SDL_Rect drive_tabs_[2]{};
    int rows_top_ = 0;
    int row_height_ = GLYPH_HEIGHT;
    int rows_ = 1;
};

} // namespace kelvaron
