// The one-line name editor of the drive panel. It edits image_name_buffer and shows the
// name's end through a 37-cell window whose last cell the timer's activity spinner shares:
// a typed character shows there until the spinner's next step covers it. Names are 1 to 63
// characters from $21 to $7E; Enter confirms, there is no cancel.
#include "bus/memory.h"
#include "display/display.h"
#include "machine/machine.h"
#include "panels/panel_texts.h"
#include "panels/panels.h"

#include <cstring>

namespace kelvaron {
namespace {

constexpr std::size_t MAX_NAME_LENGTH = 63;
constexpr uint8_t KEY_RETURN = 0x0D;
constexpr uint8_t KEY_BACKSPACE = 0x08;

std::size_t name_length(const Machine& m) {
    return ::strnlen(main_disk(m).image_name_buffer.data(), MAX_NAME_LENGTH);
}

void print_window(Machine& m) {
    const auto& line = m.panels.window_line;
    dos_display_string(m, std::string_view(line.data(), line.size()));
}

// Takes the spinner into its cell when it has stepped since it was last taken.
void follow_spinner(Machine& m) {
    const char spinner = m.pc.timer.spinner_cell;
    if (spinner == m.panels.spinner_seen) return;
    m.panels.spinner_seen = spinner;
    m.panels.window_line[SPINNER_CELL] = spinner;
}

void rebuild_window(Machine& m) {
    auto& line = m.panels.window_line;
    std::fill(line.begin(), line.begin() + WINDOW_CELLS, ' ');
    const std::size_t length = name_length(m);
    for (std::size_t i = 0; i < length; ++i) {
        std::memmove(line.data(), line.data() + 1, SPINNER_CELL);
        line[SPINNER_CELL] = main_disk(m).image_name_buffer[i];
    }
}

} // namespace

void open_name_editor(Machine& m) {
    m.panels.screen = PanelScreen::name_editor;
    // Between two editings the timer kept turning the spinner in the window's cell.
    follow_spinner(m);
    dos_display_string(m, NAME_EDITOR_TEXT);
    print_window(m);
    m.panels.rebuild_window = true;
}

void name_editor_show(Machine& m) {
    if (m.panels.rebuild_window) {
        rebuild_window(m);
        m.panels.rebuild_window = false;
    }
    follow_spinner(m);
    const char shown = m.panels.window_line[SPINNER_CELL];
    if (shown == m.panels.window_last_shown) return;
    m.panels.window_last_shown = shown;
    print_window(m);
}

void name_editor_key(Machine& m, uint8_t key) {
    auto& name = main_disk(m).image_name_buffer;
    const std::size_t length = name_length(m);
    if (key == KEY_RETURN) {
        if (length != 0) {
            name_confirmed(m);
            return;
        }
        m.panels.rebuild_window = true;
    } else if (key == KEY_BACKSPACE) {
        if (length != 0) {
            name[length - 1] = '\0';
            m.panels.rebuild_window = true;
        }
    } else if (key >= 0x21 && key <= 0x7E && length < MAX_NAME_LENGTH) {
        name[length] = static_cast<char>(key);
        name[length + 1] = '\0';
        m.panels.rebuild_window = true;
    }
}

} // namespace kelvaron
