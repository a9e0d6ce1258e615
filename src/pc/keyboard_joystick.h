// The numeric keypad as the Apple's joystick, while Num Lock has put the keyboard into keypad
// mode: the eight outer keys push the stick, keypad 5 centres it, Tab and Alt are buttons 0
// and 1, keypad 0 . + - tune speed (with Ctrl) and centre (with Alt), Num Lock with modifiers
// switches the options. The stick is two 16-bit positions whose high bytes are the paddle
// values; digital (jumps to the end stops, the initial behaviour) or analog (glides on every
// timer tick, optionally springing back or recentring before a reversal).
#pragma once

#include <cstdint>

namespace kelvaron {

struct Machine;

enum class JoyDirection { up, down, left, right, up_left, up_right, down_left, down_right };
enum class JoyAxis { x, y };

// From the keyboard, in keypad mode only.
void joy_direction(Machine& m, JoyDirection direction, bool make);
void joy_center(Machine& m);
void joy_button(Machine& m, int button, bool down);
void joy_adjust(Machine& m, JoyAxis axis, bool increase);
void joy_option(Machine& m, unsigned k);

// One timer tick in keypad mode: the analog glide.
void keyboard_joystick_step(Machine& m);

} // namespace kelvaron
