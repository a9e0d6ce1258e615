/*
 * Moves a 16-bit position on two axes by means of the keypad's direction keys. joy_direction
 * records which keys are held and, with JF_DIGITAL set, jumps straight to an end; otherwise
 * keyboard_joystick_step moves the position a little on each call for as long as keys stay held.
 * Centres, steps and option flags sit beside the position in JoystickState, where joy_adjust and
 * joy_option change them. Positions are kept within 0 to $FFFF by clamping, so they stop at an end
 * instead of wrapping round.
 */
#include "pc/keyboard_joystick.h"

#include "machine/machine.h"

#include <algorithm>

namespace kelvaron {
namespace {

// How a direction key moves one axis: not at all, toward 0 or toward $FFFF.
enum class Push { none, low, high };

struct DirectionKey {
    uint8_t held_bit;
    Push x, y;
};

// Indexed by the numeric value of JoyDirection, so the rows must stand in the order of that
// enumeration.
constexpr DirectionKey direction_keys[] = {
    {JH_UP, Push::none, Push::low},        {JH_DOWN, Push::none, Push::high},
    {JH_LEFT, Push::low, Push::none},      {JH_RIGHT, Push::high, Push::none},
    {JH_UP_LEFT, Push::low, Push::low},    {JH_UP_RIGHT, Push::high, Push::low},
    {JH_DOWN_LEFT, Push::low, Push::high}, {JH_DOWN_RIGHT, Push::high, Push::high},
};

// The diagonal keys belong to two of these masks, which is how one held key moves both axes.
constexpr uint8_t PUSH_UP = JH_UP | JH_UP_LEFT | JH_UP_RIGHT;
constexpr uint8_t PUSH_DOWN = JH_DOWN | JH_DOWN_LEFT | JH_DOWN_RIGHT;
constexpr uint8_t PUSH_LEFT = JH_LEFT | JH_UP_LEFT | JH_DOWN_LEFT;
constexpr uint8_t PUSH_RIGHT = JH_RIGHT | JH_UP_RIGHT | JH_DOWN_RIGHT;

// Holds references into JoystickState, so an Axis passed by value still changes the real position,
// centre and step.
struct Axis {
    uint16_t& position;
    uint16_t& center;
    uint16_t& step;
};

Axis axis(JoystickState& j, JoyAxis which) {
    if (which == JoyAxis::x) return {j.joy_x, j.joy_center_x, j.joy_step_x};
    return {j.joy_y, j.joy_center_y, j.joy_step_y};
}

// Takes a signed value wider than 16 bits, so that sums beyond either end arrive intact: $0200 -
// $0400 is negative and becomes low instead of wrapping to $FE00.
uint16_t clamp16(long value, long low = 0) {
    return static_cast<uint16_t>(std::clamp(value, low, 0xFFFFL));
}

template <typename Change> void update(uint16_t& position, Change change) {
    position = change(position);
}

bool flag(JoystickState& j, uint8_t bit) {
    return (j.joy_flags & bit) != 0;
}

void push_to_end(Axis a, Push push) {
    if (push == Push::none) return;
    a.position = push == Push::low ? 0 : 0xFFFF;
}

// Saves the walk back through the far half when the direction reverses. With the centre at $8000
// and the position at $C000, a push to the low side first jumps to $8000 and the steps go on from
// there. Repeated makes do no harm, as the position is then no longer on the far side.
void recenter_before_reversal(Axis a, Push push) {
    if (push == Push::none) return;
    const uint16_t center = a.center;
    update(a.position, [&](uint16_t p) {
        const bool far_side = push == Push::low ? p > center : p <= center;
        return far_side ? center : p;
    });
}

void spring_back(Axis a, Push push) {
    if (push != Push::none) a.position = a.center;
}

} // namespace

void joy_direction(Machine& m, JoyDirection direction, bool make) {
    JoystickState& j = m.pc.joystick;
    const DirectionKey& key = direction_keys[static_cast<int>(direction)];
    const Axis x = axis(j, JoyAxis::x);
    const Axis y = axis(j, JoyAxis::y);
    if (!make) {
        // The held bit is cleared in every mode, since keyboard_joystick_step would otherwise go
        // on moving. Springing back touches just the axes this key drives.
        j.joy_held &= static_cast<uint8_t>(~key.held_bit);
        if (flag(j, JF_SPRING)) {
            spring_back(x, key.x);
            spring_back(y, key.y);
        }
        return;
    }
    j.joy_held |= key.held_bit;
    if (flag(j, JF_DIGITAL)) {
        // Without JF_KEEP_AXIS the axis the key does not drive returns to its centre: Up after
        // Left gives x at the centre and y at 0. With it, x stays at 0.
        if (!flag(j, JF_KEEP_AXIS)) {
            if (key.x == Push::none) x.position = x.center;
            if (key.y == Push::none) y.position = y.center;
        }
        push_to_end(x, key.x);
        push_to_end(y, key.y);
    } else if (flag(j, JF_RECENTER)) {
        recenter_before_reversal(x, key.x);
        recenter_before_reversal(y, key.y);
    }
}

void joy_center(Machine& m) {
    JoystickState& j = m.pc.joystick;
    j.joy_x = j.joy_center_x;
    j.joy_y = j.joy_center_y;
}

void joy_button(Machine& m, int button, bool down) {
    const uint8_t bit = button == 0 ? JF_BUTTON0 : JF_BUTTON1;
    auto& flags = m.pc.joystick.joy_flags;
    if (down)
        flags |= bit;
    else
        flags &= static_cast<uint8_t>(~bit);
}

// Ctrl changes the step and is tested before Alt, which moves the centre; Shift makes either
// change finer. With neither Ctrl nor Alt down nothing happens.
void joy_adjust(Machine& m, JoyAxis which, bool increase) {
    const uint8_t ks = m.pc.keyboard.keyboard_state;
    const bool fine = (ks & KS_SHIFT) != 0;
    const Axis a = axis(m.pc.joystick, which);
    if (ks & KS_CTRL) {
        const long d = fine ? 1 : 16;
        const long step = a.step;
        // The step is held between 1 and $7FFF, so a decrease cannot stop the movement altogether:
        // 16 less 16 gives 1.
        a.step =
            static_cast<uint16_t>(increase ? std::min(step + d, 0x7FFFL) : std::max(step - d, 1L));
    } else if (ks & KS_ALT) {
        // In paddle values, which are the position's high byte, these are moves of 1 and 4.
        const long d = fine ? 0x0100 : 0x0400;
        const long center = a.center;
        a.center = increase ? clamp16(center + d) : clamp16(center - d, 1);
        // The position shifts by the same amount as the centre, so the stick keeps its offset from
        // it until one of them meets a limit.
        update(a.position, [&](uint16_t p) { return clamp16(increase ? p + d : p - d); });
    }
}

// k is the sum of Shift 1, Ctrl 2 and Alt 4. Combinations 3 and 5 have no option and change
// nothing.
void joy_option(Machine& m, unsigned k) {
    JoystickState& j = m.pc.joystick;
    auto toggle = [&](uint8_t bit) { j.joy_flags ^= bit; };
    switch (k) {
    // Reached when keypad mode is switched on, so a button bit left by the controller does not
    // stay pressed.
    case 0: j.joy_flags &= static_cast<uint8_t>(~(JF_BUTTON0 | JF_BUTTON1)); break;
    case 1: toggle(JF_DIGITAL); break;
    case 2: toggle(JF_KEEP_AXIS); break;
    case 4: toggle(JF_SPRING); break;
    case 6: toggle(JF_RECENTER); break;
    case 7:
        for (auto* value : {&j.joy_x, &j.joy_y, &j.joy_center_x, &j.joy_center_y})
            *value = JOY_CENTER_START;
        j.joy_step_x = JOY_STEP_START;
        j.joy_step_y = JOY_STEP_START;
        // Assigns the whole byte, which resets the button bits along with the options.
        j.joy_flags = JOY_FLAGS_START;
        break;
    default: break;
    }
}

void keyboard_joystick_step(Machine& m) {
    JoystickState& j = m.pc.joystick;
    // In digital mode joy_direction has already placed the position, so stepping would disturb it.
    if (flag(j, JF_DIGITAL)) return;
    const uint8_t held = j.joy_held;
    long dx = 0;
    long dy = 0;
    // Opposite directions cancel out, while two held keys for the same direction, such as Up and
    // Up-left, count once. With a step of $0100, Right moves x from $FF80 to $FFFF and it stays
    // there.
    if (held & PUSH_UP) dy -= j.joy_step_y;
    if (held & PUSH_DOWN) dy += j.joy_step_y;
    if (held & PUSH_LEFT) dx -= j.joy_step_x;
    if (held & PUSH_RIGHT) dx += j.joy_step_x;
    update(j.joy_x, [&](uint16_t p) { return clamp16(p + dx); });
    update(j.joy_y, [&](uint16_t p) { return clamp16(p + dy); });
}

} // namespace kelvaron
