/*
 * Gives keyboard set-up and restore empty bodies, so neither changes the machine.
 */
#include "host/keyboard.h"

namespace kelvaron {

void keyboard_setup(Machine&) {}

void keyboard_restore(Machine&) {}

} // namespace kelvaron
