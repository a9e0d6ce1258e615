// The text console that the control panels and the quit path use in place of the Apple screen:
// the BIOS 40x25 text mode at B800h on both paths, blanked in white on dark grey with bright
// backgrounds; and the display-string service, teletype output into the current text mode.
#include "display/adapter_control.h"
#include "display/display.h"
#include "display/video_modes.h"

#include "platform/platform.h"

namespace kelvaron {
namespace {

constexpr int CONSOLE_ROWS = 25;
constexpr int CONSOLE_COLUMNS = 40;
constexpr uint16_t CONSOLE_BLANK = 0x8F20;
constexpr int TAB_STOP = 8;

} // namespace

void console_enter(Machine& m) {
    AdapterUpdate update(m.adapter);
    m.display.console_open = true;
    m.adapter.bios_set_mode(0x00);
    hide_cursor(m);
    select_bright_backgrounds(m);
}

void console_leave(Machine& m) {
    AdapterUpdate update(m.adapter);
    m.display.console_open = false;
    select_blinking(m);
    hide_cursor(m);
    if (ega_path(m)) {
        m.adapter.bios_set_mode(0x0D);
        ega_mode_setup(m);
    } else {
        cga_mode_setup(m);
    }
}

void console_clear(Machine& m) {
    console_fill(m, 0, 0, CONSOLE_ROWS - 1, CONSOLE_COLUMNS - 1);
}

void console_fill(Machine& m, int top, int left, int bottom, int right) {
    if (top > bottom || left > right || top < 0 || left < 0) return;
    if (top >= CONSOLE_ROWS || left >= CONSOLE_COLUMNS || bottom >= CONSOLE_ROWS ||
        right >= CONSOLE_COLUMNS)
        return;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            m.adapter.write16(CGA_MEMORY + static_cast<uint32_t>(row * 80 + column * 2),
                              CONSOLE_BLANK);
}

void dos_display_string(Machine& m, std::string_view cp437) {
    m.platform.write_stdout(cp437);
    for (const char raw : cp437) {
        const auto character = static_cast<uint8_t>(raw);
        if (character != '\t') {
            m.adapter.bios_teletype(character);
            continue;
        }
        // DOS expands a tab to the next tab stop.
        do {
            m.adapter.bios_teletype(' ');
        } while (m.adapter.cursor_column() % TAB_STOP != 0);
    }
}

} // namespace kelvaron
