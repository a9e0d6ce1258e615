/*
 * Switches the joystick off by clearing joystick_enabled, without consulting the platform.
 */
#include "host/joystick.h"

#include "machine.h"

namespace kelvaron {

void joystick_probe(Machine& m) {
    m.settings.joystick_enabled = 0;
}

} // namespace kelvaron
