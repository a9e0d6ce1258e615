#include "shell/shutdown.h"

#include "cards/disk/drives.h"
#include "cards/serial/serial_card.h"
#include "display/display.h"
#include "machine/machine.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "platform/platform.h"

namespace kelvaron {

int shutdown(Machine& m, int exit_code) {
    // Every way out comes here; the second one finds nothing left to do.
    if (m.shutdown_done) return exit_code;
    m.shutdown_done = true;
    if (m.settings.has_display_flag(DF_VIDEO_SET)) restore_dos_text_mode(m);
    dos_display_string(m, "Shutting Down and closing any open files...");
    disk_close_all(m);
    dos_display_string(m, "\rFiles closed, Kelvaron terminated.         \r\n\r\n");
    ssc_reset(m);
    unhook_interrupts(m);
    keyboard_restore(m);
    // A disk image that could not be written is a failed run, however it ended.
    bool write_failed = false;
    for (const CardState& state : m.cards)
        if (const auto* disk = std::get_if<DiskState>(&state)) write_failed |= disk->write_failed;
    return write_failed && exit_code == EXIT_NORMAL ? EXIT_FATAL_ERROR : exit_code;
}

} // namespace kelvaron
