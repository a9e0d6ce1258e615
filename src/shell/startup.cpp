#include "shell/startup.h"

#include "adapter/adapter.h"
#include "bus/slots.h"
#include "cpu/cpu.h"
#include "display/display.h"
#include "pc/joystick.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "shell/banner.h"
#include "shell/errors.h"
#include "shell/options.h"
#include "shell/rom_files.h"

#include <cstring>

namespace kelvaron {
namespace {

void load_system_rom(Machine& m) {
    load_rom_file(m, "iip.img", m.bus.memory_image + SYSTEM_ROM_ADDRESS, SYSTEM_ROM_SIZE,
                  {ERR_MISSING_SYSTEM_ROM, ERR_BAD_SYSTEM_ROM_FILE, ERR_BAD_SYSTEM_ROM_IMAGE});
}

void show_banner(Machine& m) {
    dos_display_string(m, banner_text(m.settings));
    const uint32_t first = m.pc.timer.bios_ticks;
    while (m.pc.timer.bios_ticks - first < static_cast<uint32_t>(BANNER_WAIT_BIOS_TICKS))
        m.platform.idle_wait(m);
}

} // namespace

bool reserve_memory_image(Machine& m) {
    m.bus.memory_block = m.platform.reserve_memory(MEMORY_IMAGE_SIZE);
    m.bus.memory_image = m.bus.memory_block.get();
    return m.bus.memory_image != nullptr;
}

void start(Machine& m, std::string_view command_tail) {
    dos_display_string(m, greeting_text());
    if (scan_options(m.settings, command_tail) == ScanResult::usage) {
        dos_display_string(m, USAGE_TEXT);
        m.platform.terminate(0);
    }
    // No host processor flags to test: every host today is of the AT class.
    m.settings.cpu_class = CPU_CLASS_AT;

    if (!reserve_memory_image(m)) fatal_error(m, ERR_NO_MEMORY);
    if (m.settings.joystick_enabled == 1) joystick_probe(m);
    std::memset(m.bus.memory_image, 0, MEMORY_IMAGE_SIZE);
    load_system_rom(m);
    slot_init_all(m);
    hook_interrupts(m);
    display_init(m);
    if (m.settings.has_display_flag(DF_VIDEO_SET)) restore_dos_text_mode(m);
    show_banner(m);
    display_init(m);
    keyboard_setup(m);
    m.bus.spare_memory_block = m.platform.reserve_memory(MEMORY_IMAGE_SIZE);
    if (!m.bus.spare_memory_block) fatal_error(m, ERR_NO_MEMORY);
    reset(m);
}

} // namespace kelvaron
