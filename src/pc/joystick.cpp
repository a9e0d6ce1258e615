/*
 * Turns a host controller reading or the keypad joystick's position into two read-counting paddle
 * timers and two button bits. A trigger access loads both countdowns at once through
 * paddle_trigger, and later paddle reads run them down to zero. Buttons live in joy_flags, which
 * the keypad joystick also uses, and joystick_tick keeps them fresh between triggers. Keypad mode
 * takes precedence over the controller in both places.
 */
#include "pc/joystick.h"

#include "bus/soft_switches.h"

#include "pc/keyboard_joystick.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace kelvaron {
namespace {

bool keypad_mode(Machine& m) {
    return (m.pc.keyboard.keyboard_state & KS_KEYPAD_JOYSTICK) != 0;
}

// Replaces just the two button bits; the rest of joy_flags holds the keypad joystick's options and
// must survive a controller reading.
void set_buttons(Machine& m, const GamePortReading& reading) {
    auto& flags = m.pc.joystick.joy_flags;
    flags = static_cast<uint8_t>((flags & ~(JF_BUTTON0 | JF_BUTTON1)) |
                                 (reading.button0 ? JF_BUTTON0 : 0) |
                                 (reading.button1 ? JF_BUTTON1 : 0));
}

} // namespace

void joystick_probe(Machine& m) {
    if (!m.settings.joystick_enabled) return;
    if (!m.platform.game_port_probe()) {
        m.settings.joystick_enabled = 0;
        return;
    }
    // A count other than zero is what later makes joystick_tick poll the controller's buttons.
    m.pc.joystick.probe_count_x = m.platform.game_port_read().x;
}

uint8_t calibrated_paddle(int16_t& cal_min, int16_t& cal_max, uint16_t reading) {
    const auto value = static_cast<int16_t>(reading);
    if (value < cal_min) cal_min = value;
    if (value > cal_max) cal_max = value;
    // Adding 1 prevents division by zero while the range is still empty and keeps the result below
    // 255. With limits 10 and 1010 the divisor is 1000 / 255 + 1 = 4, so a reading of 510 gives
    // 500 / 4 = 125 and the top gives 250.
    const auto divisor = static_cast<uint16_t>(static_cast<uint16_t>(cal_max - cal_min) / 255 + 1);
    return static_cast<uint8_t>(static_cast<uint16_t>(value - cal_min) / divisor);
}

void paddle_trigger(Machine& m) {
    JoystickState& j = m.pc.joystick;
    if (keypad_mode(m)) {
        // The high byte of the 16-bit position is the paddle value: $8000 loads 128.
        j.paddle_countdown[0] = static_cast<uint8_t>(j.joy_x >> 8);
        j.paddle_countdown[1] = static_cast<uint8_t>(j.joy_y >> 8);
    } else if (m.settings.joystick_enabled) {
        const GamePortReading reading = m.platform.game_port_read();
        set_buttons(m, reading);
        j.paddle_countdown[0] = calibrated_paddle(j.cal_min_x, j.cal_max_x, reading.x);
        j.paddle_countdown[1] = calibrated_paddle(j.cal_min_y, j.cal_max_y, reading.y);
    }
}

// A loaded value of 3 gives $80 three times, then 0 until the next trigger. The paddle number
// indexes the countdowns directly, so it must be 0 or 1.
uint8_t paddle_read(Machine& m, int paddle) {
    uint8_t& countdown = m.pc.joystick.paddle_countdown[paddle];
    if (countdown == 0) return 0x00;
    --countdown;
    return 0x80;
}

uint8_t button_read(Machine& m, int button) {
    const uint8_t flags = m.pc.joystick.joy_flags;
    return (flags >> button) & 1 ? 0x80 : 0x00;
}

void joystick_tick(Machine& m) {
    if (keypad_mode(m))
        keyboard_joystick_step(m);
    else if (m.pc.joystick.probe_count_x != 0)
        set_buttons(m, m.platform.game_port_read());
}

namespace {

uint8_t button0_read(Machine& m, uint16_t) {
    return button_read(m, 0);
}

uint8_t button1_read(Machine& m, uint16_t) {
    return button_read(m, 1);
}

uint8_t paddle0_read(Machine& m, uint16_t) {
    return paddle_read(m, 0);
}

uint8_t paddle1_read(Machine& m, uint16_t) {
    return paddle_read(m, 1);
}

} // namespace

void install_game_port_switches(Machine& m) {
    auto& bus = m.bus;
    for (int n : {0x61, 0x69})
        bus.c0_read_handlers[n] = button0_read;
    for (int n : {0x62, 0x6A})
        bus.c0_read_handlers[n] = button1_read;
    for (int n : {0x64, 0x6C})
        bus.c0_read_handlers[n] = paddle0_read;
    for (int n : {0x65, 0x6D})
        bus.c0_read_handlers[n] = paddle1_read;
    for (int n = 0x70; n <= 0x7F; ++n) {
        bus.c0_read_handlers[n] = acting_read<paddle_trigger>;
        bus.c0_write_handlers[n] = acting_write<paddle_trigger>;
    }
}

} // namespace kelvaron
