// The panel of one Disk II drive: its image file stays closed while the panel is open, so a
// new name (typed in the name editor) or a new image type takes effect when Escape opens the
// file again. The file name field shows the name's last 20 characters.
#include "cards/disk/drives.h"
#include "display/display.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "panels/panel_texts.h"
#include "panels/panels.h"
#include "platform/file_names.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>

namespace kelvaron {
namespace {

constexpr uint8_t KEY_ESCAPE = 0x1B;
// The field shows the name up to its 20th-last character; the 21st place stays blank.
constexpr std::size_t NAME_FIELD_LAST = 19;

void shift_field_left(char* field) {
    std::memmove(field, field + 1, NAME_FIELD_LENGTH - 1);
}

void fill_name_field(char* field, const char* name) {
    std::fill(field, field + NAME_FIELD_LENGTH, ' ');
    for (const char* c = name; *c != '\0'; ++c) {
        shift_field_left(field);
        field[NAME_FIELD_LAST] = *c;
    }
    // Bounded, so that a name that is empty or made of blanks cannot stall the panel.
    for (std::size_t i = 0; i < NAME_FIELD_LENGTH && field[0] == ' '; ++i) {
        shift_field_left(field);
        field[NAME_FIELD_LENGTH - 1] = ' ';
    }
}

} // namespace

std::string drive_panel_text(const Machine& m, int drive) {
    std::string text(DRIVE_PANEL_TEXT);
    text[DRIVE_PANEL_DIGIT] = static_cast<char>('1' + drive);
    const char* word =
        main_disk(m).image_format_setting[drive] == FORMAT_SECTORS ? "NYBBLE" : "NORMAL";
    text.replace(DRIVE_PANEL_TYPE_WORD, 6, word);
    const auto& name = main_disk(m).image_name_buffer;
    const std::string bounded(name.data(), ::strnlen(name.data(), name.size()));
    fill_name_field(&text[DRIVE_PANEL_NAME_FIELD], bounded.c_str());
    return text;
}

namespace {

void show_drive_panel(Machine& m) {
    m.panels.screen = PanelScreen::drive;
    get_image_name(m, main_disk(m), m.panels.drive);
    dos_display_string(m, drive_panel_text(m, m.panels.drive));
}

// A name that opens no file leaves the drive empty, as on DOS; the user learns why.
void report_failed_open(Machine& m, int drive) {
    const DiskDrive& d = main_disk(m).controller.drives[drive];
    if (d.file != NO_FILE) return;
    const std::string typed(d.image_name.data());
    const std::string why = why_not_opened(name_in_any_case(typed));
    if (why.empty()) return;
    notify(m, {Notification::Kind::image_refused, DISK_SLOT, drive, typed,
               "Drive " + std::to_string(drive + 1) + ": disk image \"" + typed +
                   "\" cannot be opened: " + why});
}

} // namespace

void open_drive_panel(Machine& m, int drive) {
    m.panels.drive = static_cast<uint8_t>(drive);
    // Without a started controller there is no file to close or open; only the name and the
    // type are kept for later.
    m.panels.drive_files = main_disk(m).initialised;
    dos_display_string(m, PLEASE_WAIT_TEXT);
    if (m.panels.drive_files) close_image(m, main_disk(m), drive);
    show_drive_panel(m);
}

void drive_panel_key(Machine& m, uint8_t key) {
    const int drive = m.panels.drive;
    switch (key) {
    case KEY_ESCAPE:
        if (m.panels.drive_files) {
            open_image(m, main_disk(m), drive);
            report_failed_open(m, drive);
        }
        show_main_panel(m);
        return;
    case '1': open_name_editor(m); return;
    case '2': main_disk(m).image_format_setting[drive] ^= 1; break;
    default: break;
    }
    show_drive_panel(m);
}

// The name editor's Return comes back here with the new name.
void name_confirmed(Machine& m) {
    set_image_name(m, main_disk(m), m.panels.drive);
    show_drive_panel(m);
}

} // namespace kelvaron
