// The host's game controller standing in for the Apple's paddles and buttons.
#pragma once

namespace kelvaron {

struct Machine;

// Clears joystick_enabled when no controller answers.
void joystick_probe(Machine& m);

} // namespace kelvaron
