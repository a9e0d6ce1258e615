#include "machine/apple_devices.h"

#include "cards/disk/controller.h"
#include "cards/language/language_card.h"
#include "cards/serial/serial_card.h"
#include "pc/joystick.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "machine/machine.h"

namespace kelvaron {

void install_apple_devices(Machine& m) {
    install_keyboard_switches(m);
    install_speaker_switches(m);
    install_game_port_switches(m);
    m.bus.slots[0] = {&language_card, &m.language_card};
    m.bus.slots[2] = {&super_serial_card, &m.serial_card};
    m.bus.slots[6] = {&disk_controller_card, &m.disk};
    m.bus.disk_timing = &m.disk.timing;
}

} // namespace kelvaron
