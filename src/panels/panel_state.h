// State the control panels keep between openings: the name editor's window line, which
// survives from one editing to the next, and what the editor last showed of it.
#pragma once

#include <array>

namespace kelvaron {

constexpr int WINDOW_CELLS = 39;
constexpr int SPINNER_CELL = 36;

struct PanelState {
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
