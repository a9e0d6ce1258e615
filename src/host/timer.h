// The 128 Hz heartbeat: arms pending events and keeps the 18.2 Hz clock.
#pragma once

namespace kelvaron {

struct Machine;

void hook_interrupts(Machine& m);
void unhook_interrupts(Machine& m);

// One tick of the 1,193,182 / 9,320 Hz timer.
void timer_tick(Machine& m);

} // namespace kelvaron
