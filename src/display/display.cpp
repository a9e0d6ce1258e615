/*
 * Opens the platform display, or shuts the machine down with EXIT_FATAL_ERROR; the text modes are
 * plain BIOS mode sets, clearing does nothing and strings go to standard output only.
 */
#include "display/display.h"

#include "machine.h"
#include "platform/adapter/adapter.h"
#include "platform/platform.h"
#include "shell/shutdown.h"

namespace kelvaron {

void display_init(Machine& m) {
    if (!m.platform.open_display()) shutdown(m, EXIT_FATAL_ERROR);
    m.settings.set_display_flag(DF_VIDEO_SET);
}

void restore_dos_text_mode(Machine& m) {
    m.adapter.bios_set_mode(0x03);
}

void console_enter(Machine& m) {
    m.adapter.bios_set_mode(0x00);
}

void console_clear(Machine&) {}

void dos_display_string(Machine& m, std::string_view cp437) {
    m.platform.write_stdout(cp437);
}

} // namespace kelvaron
