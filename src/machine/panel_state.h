// State of the control panels: which screen is open (the run loop drives the open one with
// keys and ticks), the keyboard state to give back on leaving, and the name editor's window
// line, which survives from one editing to the next, with what the editor last showed of it.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

enum class PanelScreen : uint8_t { closed, main, serial, drive, name_editor };

constexpr int WINDOW_CELLS = 39;
constexpr int SPINNER_CELL = 36;

struct PanelState {
    PanelScreen screen = PanelScreen::closed;
    // The drive whose panel (or name editor) is open: 0 drive 1, 1 drive 2.
    uint8_t drive = 0;
    // Whether the drive panel closed the drive's image file (a started controller only).
    bool drive_files = false;
    uint8_t saved_keyboard_state = 0;
    // Whether the window line must be rebuilt from the name before it is shown next.
    bool rebuild_window = false;
    // 39 cells and the carriage return that brings the cursor back to the row's start.
    std::array<char, WINDOW_CELLS + 1> window_line{
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3',
        '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5', '6', '7',
        '8', '9', '0', '1', '2', '3', '4', '5', '8', ' ', ' ', '\r'};
    char window_last_shown = 0;
    // The spinner character last copied into the window; a different one in the timer's
    // cell means the spinner has stepped since.
    char spinner_seen = 0;
};

} // namespace kelvaron
