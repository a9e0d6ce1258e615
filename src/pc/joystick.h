// The Apple's paddles and push buttons ($C061/$C062 buttons, $C064/$C065 paddle timers,
// $C070-$C07F trigger), fed by the host's first game controller (option J) or by the keypad
// joystick in keypad mode. The paddle timers count reads, not time: after a trigger a paddle
// reads $80 exactly as many times as its value, so the Apple's counting loop returns that
// value at any emulation speed. Controller readings are scaled to 0-254 by a calibration that
// learns the largest readings seen. Paddles 2 and 3 and button 2 are left out (open bus).
#pragma once

#include <cstdint>

namespace kelvaron {

struct Machine;

// $C061/$C062 and $C069/$C06A buttons, $C064/$C065 and $C06C/$C06D paddles, $C070-$C07F
// the trigger.
void install_game_port_switches(Machine& m);

// Start-up: clears joystick_enabled when no controller answers.
void joystick_probe(Machine& m);

void paddle_trigger(Machine& m);
uint8_t paddle_read(Machine& m, int paddle);
uint8_t button_read(Machine& m, int button);

// Every timer tick.
void joystick_tick(Machine& m);

// The calibration step: learns the range from the reading and scales it to 0-254.
uint8_t calibrated_paddle(int16_t& cal_min, int16_t& cal_max, uint16_t reading);

} // namespace kelvaron
