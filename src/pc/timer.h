// The heartbeat, 1,193,182 / 9,320 Hz (about 128 a second): every tick arms pending events,
// moves or samples the joystick, and by the 256-in-1800 rule either passes the tick on to the
// host clock (18.2 Hz, which the banner wait counts) or turns the name editor's spinner.
// There are no interrupt vectors to hook on a modern host: hooking tells the host to fire the
// ticks (on the emulation thread, from the run loop, when each is due), unhooking stops them.
#pragma once

namespace kelvaron {

struct Machine;

constexpr char SPINNER_CHARACTERS[] = "\\|/-";
constexpr int SPINNER_PERIOD = 8;

void hook_interrupts(Machine& m);
void unhook_interrupts(Machine& m);

// One tick; fired by the host between slices and while the processor stands still.
void timer_tick(Machine& m);

} // namespace kelvaron
