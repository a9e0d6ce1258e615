/*
 * Takes the machine from the command tail to a reset processor. start_to_banner scans the options,
 * sets up memory, ROM, cards, interrupts and display, and prints the banner; finish_start sets the
 * display up again, then the keyboard and a second memory block, and resets. An empty result means
 * carry on, while a value is the exit code of a run that ends there.
 */
#include "shell/startup.h"

#include "adapter/adapter.h"
#include "bus/slots.h"
#include "cpu/cpu.h"
#include "display/display.h"
#include "machine/machine.h"
#include "machine/rom_files.h"
#include "machine/run_loop.h"
#include "pc/joystick.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "platform/platform.h"
#include "shell/banner.h"
#include "shell/errors.h"
#include "shell/options.h"
#include "shell/shutdown.h"

#include <cstring>

namespace kelvaron {
namespace {

// The image must be reserved already. $D000 plus 12,288 bytes ends at $FFFF, so the ROM also
// supplies the reset vector.
uint8_t load_system_rom(Machine& m) {
    return load_rom_file(
        m, "iip.img", m.bus.memory_image + SYSTEM_ROM_ADDRESS, SYSTEM_ROM_SIZE,
        {ERR_MISSING_SYSTEM_ROM, ERR_BAD_SYSTEM_ROM_FILE, ERR_BAD_SYSTEM_ROM_IMAGE});
}

} // namespace

bool reserve_memory_image(Machine& m) {
    m.bus.memory_block = m.platform.reserve_memory(MEMORY_IMAGE_SIZE);
    // A plain pointer into the block, good only as long as memory_block holds it.
    m.bus.memory_image = m.bus.memory_block.get();
    return m.bus.memory_image != nullptr;
}

std::optional<int> start_to_banner(Machine& m, std::string_view command_tail) {
    dos_display_string(m, greeting_text());
    if (scan_options(m.settings, command_tail) == ScanResult::usage) {
        dos_display_string(m, USAGE_TEXT);
        // Nothing has been set up that a shutdown would undo.
        m.shutdown_done = true;
        return EXIT_NORMAL;
    }
    // No host processor flags to test: every host today is of the AT class.
    m.settings.cpu_class = CPU_CLASS_AT;

    if (!reserve_memory_image(m)) return fatal_error(m, ERR_NO_MEMORY);
    if (m.settings.joystick_enabled == 1) joystick_probe(m);
    // Must come before the ROM load, which it would otherwise wipe.
    std::memset(m.bus.memory_image, 0, MEMORY_IMAGE_SIZE);
    if (const uint8_t error = load_system_rom(m); error != NO_CARD_ERROR)
        return fatal_error(m, error);
    if (const uint8_t error = slot_init_all(m); error != NO_CARD_ERROR)
        return fatal_error(m, error);
    hook_interrupts(m);
    if (!display_init(m)) return shutdown(m, EXIT_FATAL_ERROR);
    // The banner is text, so a graphics mode set by display_init is left again first.
    if (m.settings.has_display_flag(DF_VIDEO_SET)) restore_dos_text_mode(m);
    dos_display_string(m, banner_text(m.settings));
    return std::nullopt;
}

std::optional<int> finish_start(Machine& m) {
    // Repeated because start_to_banner may have gone back to text mode.
    if (!display_init(m)) return shutdown(m, EXIT_FATAL_ERROR);
    keyboard_setup(m);
    m.bus.spare_memory_block = m.platform.reserve_memory(MEMORY_IMAGE_SIZE);
    if (!m.bus.spare_memory_block) return fatal_error(m, ERR_NO_MEMORY);
    reset(m);
    return std::nullopt;
}

std::optional<int> start(Machine& m, std::string_view command_tail) {
    if (const auto code = begin_start(m, command_tail)) return code;
    return complete_start(m);
}

} // namespace kelvaron
