// The keypad as a joystick: digital and analog sticks and their options, through the keys.
#include "pc/joystick.h"
#include "host_fixture.h"

namespace kelvaron::host_test {
namespace {

// Every test starts in keypad mode, because the fixture taps Num Lock alone once; a second plain
// tap would switch the mode off again.
class KeypadJoystick : public HostTest {
  protected:
    void SetUp() override { tap(SC_NUM); }
    JoystickState& joy() { return m().pc.joystick; }
    // Bit 1 holds Shift, 2 Ctrl and 4 Alt around a Num Lock tap. The modifiers must be down before
    // the tap, as Num Lock without them leaves keypad mode instead of setting an option. The tests
    // use 1 for analog, 2 for keep axis, 4 for spring, 6 for recenter and 7 for a full reset.
    void option(uint8_t modifiers) {
        std::vector<uint8_t> held;
        if (modifiers & 1) held.push_back(SC_LSHIFT);
        if (modifiers & 2) held.push_back(SC_CTRL);
        if (modifiers & 4) held.push_back(SC_ALT);
        for (uint8_t key : held)
            bytes({key});
        tap(SC_NUM);
        for (uint8_t key : held)
            bytes({brk(key)});
    }
    void analog() { option(1); }
    void ticks(int count) {
        for (int i = 0; i < count; ++i)
            joystick_tick(m());
    }
};

TEST_F(KeypadJoystick, DigitalJumpsToTheEndsAndCentresTheOtherAxis) {
    tap(SC_KP8);
    tap(SC_KP4);
    EXPECT_EQ(paddle(0), 0);
    EXPECT_EQ(paddle(1), 127) << "Y centred by the single-axis key";
    EXPECT_EQ(joy().joy_x, 0) << "no spring: the release leaves it left";
    tap(SC_KP3);
    EXPECT_EQ(paddle(0), 255);
    EXPECT_EQ(paddle(1), 255);
    tap(SC_KP5);
    EXPECT_EQ(joy().joy_x, JOY_CENTER_START);
}

TEST_F(KeypadJoystick, KeepAxisLeavesTheOtherAxisWhereItIs) {
    option(2);
    ASSERT_NE(joy().joy_flags & JF_KEEP_AXIS, 0);
    tap(SC_KP8);
    tap(SC_KP4);
    EXPECT_EQ(joy().joy_x, 0);
    EXPECT_EQ(joy().joy_y, 0) << "top left";
}

TEST_F(KeypadJoystick, AnalogGlidesToTheEndIn826Ticks) {
    analog();
    bytes({SC_KP6});
    // At the starting step of 40 a tick, 825 ticks cover 33000 and 826 cover 33040; the distance
    // from the centre to 0xFFFF lies between the two.
    ticks(825);
    EXPECT_LT(joy().joy_x, 0xFFFF);
    ticks(1);
    EXPECT_EQ(joy().joy_x, 0xFFFF);
    ticks(5);
    EXPECT_EQ(joy().joy_x, 0xFFFF) << "clamped";
    EXPECT_EQ(joy().joy_y, JOY_CENTER_START);
}

TEST_F(KeypadJoystick, OppositeKeysCancelAndSameWayKeysDoNotAdd) {
    analog();
    bytes({SC_KP4, SC_KP6});
    ticks(10);
    EXPECT_EQ(joy().joy_x, JOY_CENTER_START);
    // Keypad 4 is still down and keypad 7 also points left, yet X moves 10 * 40 = 400, not 800. Y
    // gets its 400 from keypad 7 alone.
    bytes({brk(SC_KP6), SC_KP7});
    ticks(10);
    EXPECT_EQ(joy().joy_x, JOY_CENTER_START - 400);
    EXPECT_EQ(joy().joy_y, JOY_CENTER_START - 400);
}

TEST_F(KeypadJoystick, RecenterPutsAFarAxisBackBeforeGliding) {
    analog();
    option(6);
    // The stick is planted at the far right, so the press to the left has to cross the centre. The
    // jump comes with the key itself, before any tick.
    joy().joy_x = 0xFFFF;
    bytes({SC_KP4});
    EXPECT_EQ(joy().joy_x, JOY_CENTER_START);
    ticks(1);
    EXPECT_EQ(joy().joy_x, JOY_CENTER_START - 40);
}

TEST_F(KeypadJoystick, SpringReturnsTheAxesOfTheReleasedKey) {
    option(4);
    tap(SC_KP7);
    EXPECT_EQ(joy().joy_x, JOY_CENTER_START);
    EXPECT_EQ(joy().joy_y, JOY_CENTER_START);
    bytes({SC_KP9});
    joy().joy_x = 0x1234;
    bytes({brk(SC_KP9)});
    bytes({SC_KP8});
    // X is planted after the press because a digital keypad 8 centres X on the way down; set
    // earlier, the value would be lost before the release is tested.
    joy().joy_x = 0x1234;
    bytes({brk(SC_KP8)});
    EXPECT_EQ(joy().joy_x, 0x1234) << "keypad 8 springs only Y";
    EXPECT_EQ(joy().joy_y, JOY_CENTER_START);
}

TEST_F(KeypadJoystick, AdjustKeepsStepAndCentreInBounds) {
    // Ctrl stays down until the last break below. With Shift a press changes the step by 1 (40 to
    // 41), without it by 16 (41 to 57).
    bytes({SC_CTRL, SC_LSHIFT, SC_KP0, brk(SC_KP0), brk(SC_LSHIFT)});
    EXPECT_EQ(joy().joy_step_x, 41);
    bytes({SC_KP0, brk(SC_KP0)});
    EXPECT_EQ(joy().joy_step_x, 57);
    // 0x7FF8 + 16 would pass 0x7FFF, so the step stops there, and the second press leaves it
    // there. In the same way 5 - 16 stops at 1.
    joy().joy_step_x = 0x7FF8;
    bytes({SC_KP0, SC_KP0});
    EXPECT_EQ(joy().joy_step_x, 0x7FFF);
    joy().joy_step_y = 5;
    bytes({SC_KPMINUS, brk(SC_KPMINUS), brk(SC_CTRL)});
    EXPECT_EQ(joy().joy_step_y, 1);

    joy().joy_center_y = 0x0300;
    joy().joy_y = 0x0200;
    bytes({SC_ALT, SC_KPMINUS});
    EXPECT_EQ(joy().joy_center_y, 1) << "the centre never reaches 0";
    EXPECT_EQ(joy().joy_y, 0);
    EXPECT_EQ(read_byte(m(), 0xC062), 0x80) << "Alt is button 1 meanwhile";
    bytes({brk(SC_KPMINUS), brk(SC_ALT)});
    EXPECT_EQ(read_byte(m(), 0xC062), 0x00);
}

TEST_F(KeypadJoystick, AltCtrlShiftNumLockResetsTheStick) {
    analog();
    // Tab is left down so that a button flag is set before the reset; the comparison with
    // JOY_FLAGS_START then needs it cleared along with the analog option.
    bytes({SC_TAB});
    joy().joy_x = 3;
    joy().joy_step_y = 99;
    option(7);
    EXPECT_EQ(joy().joy_x, JOY_CENTER_START);
    EXPECT_EQ(joy().joy_step_y, JOY_STEP_START);
    EXPECT_EQ(joy().joy_flags, JOY_FLAGS_START);
    EXPECT_NE(state() & KS_KEYPAD_JOYSTICK, 0);
}

TEST_F(KeypadJoystick, SwitchingKeypadModeOnReleasesTheButtons) {
    bytes({SC_TAB});
    EXPECT_EQ(read_byte(m(), 0xC061), 0x80);
    // Off and on again. No break code for Tab is sent, so the button can be let go only by the
    // mode change.
    tap(SC_NUM);
    tap(SC_NUM);
    EXPECT_EQ(read_byte(m(), 0xC061), 0x00);
}

} // namespace
} // namespace kelvaron::host_test
