// The PC keyboard standing in for the Apple's.
#pragma once

namespace kelvaron {

struct Machine;

void keyboard_setup(Machine& m);
void keyboard_restore(Machine& m);

} // namespace kelvaron
