// keyboard_byte: the translation table, the special keys and the hot keys.
#include "host_fixture.h"

namespace kelvaron::host_test {
namespace {

using KeyboardByte = HostTest;

// Latch codes are the character with bit 7 set: Q is 0x51, giving 0xD1, and q is 0x71, giving
// 0xF1. The latch isn't cleared between checks, but each expected code differs from the one
// before, so a key that stored nothing would show.
TEST_F(KeyboardByte, CapsLockIsOnAtStartUpAndSwapsOnlyLetters) {
    EXPECT_EQ(state(), 0xA0);
    tap(SC_Q);
    EXPECT_EQ(latch(), 0xD1);
    bytes({SC_LSHIFT, SC_Q, brk(SC_Q), brk(SC_LSHIFT)});
    EXPECT_EQ(latch(), 0xF1);
    bytes({SC_LSHIFT, SC_1, brk(SC_1), brk(SC_LSHIFT)});
    EXPECT_EQ(latch(), 0xA1);

    tap(SC_CAPS);
    tap(SC_Q);
    EXPECT_EQ(latch(), 0xF1) << "Caps Lock off: the lower-case letter";
    bytes({SC_LSHIFT, SC_1, brk(SC_1), brk(SC_LSHIFT)});
    EXPECT_EQ(latch(), 0xA1) << "digits are not touched by Caps Lock";
}

// Bit 7 is what tells code zero from an empty latch, which reads 0. Ctrl is never released, so the
// second part tests Ctrl and Shift together.
TEST_F(KeyboardByte, ControlTwoGivesCodeZero) {
    bytes({SC_CTRL, SC_2});
    EXPECT_EQ(latch(), 0x80);
    clear_latch();
    bytes({SC_LSHIFT, SC_2});
    EXPECT_EQ(latch(), 0x80);
}

TEST_F(KeyboardByte, AltWithACharacterAndFunctionKeysGiveNothingAndKeepPrevScancode) {
    bytes({SC_ALT});
    bytes({SC_A, brk(SC_A)});
    EXPECT_EQ(latch(), 0);
    EXPECT_EQ(prev_scancode(), SC_ALT);
    bytes({brk(SC_ALT)});
    // These scan codes are F2 to F10 (0x3C - 0x3A = 2). F1 is left out because it raises the panel
    // event. Neither the make nor the break may replace the Alt break as the previous scan code.
    for (uint8_t f = 0x3C; f <= 0x44; ++f) {
        tap(f);
        EXPECT_EQ(prev_scancode(), brk(SC_ALT)) << "F" << int(f - 0x3A);
    }
    EXPECT_EQ(latch(), 0);
}

TEST_F(KeyboardByte, AutoRepeatStoresAgainAndTheBreakStoresNothing) {
    bytes({SC_A});
    clear_latch();
    bytes({SC_A});
    EXPECT_EQ(latch(), 0xC1);
    clear_latch();
    bytes({brk(SC_A)});
    EXPECT_EQ(latch(), 0);
}

TEST_F(KeyboardByte, ReleasingOneShiftClearsShiftWhileTheOtherIsDown) {
    // The left Shift gets no break code here. The state keeps no count of held Shift keys, so
    // either release clears it.
    bytes({SC_LSHIFT, SC_RSHIFT, brk(SC_RSHIFT)});
    EXPECT_EQ(state() & KS_SHIFT, 0);
}

TEST_F(KeyboardByte, HeldHotKeysActOnceUntilReleased) {
    bytes({SC_F1, SC_F1, SC_F1});
    EXPECT_EQ(pending(), EV_PANEL);
    // Cleared by hand, since an event that is already pending would hide whether the next bytes
    // raised it again.
    m().events.pending_events = 0;
    bytes({SC_F1, SC_F1});
    EXPECT_EQ(pending(), 0) << "repeats are ignored";
    bytes({brk(SC_F1), SC_F1});
    EXPECT_EQ(pending(), EV_PANEL) << "a fresh press acts again";

    m().events.pending_events = 0;
    bytes({SC_CAPS, SC_CAPS, SC_CAPS});
    EXPECT_EQ(state() & KS_CAPS, 0) << "one toggle for a held Caps Lock";
}

TEST_F(KeyboardByte, CtrlBreakResetsOnceWithPrefixBytesBetweenRepeats) {
    bytes({SC_CTRL, SC_GREY, SC_SCROLL});
    EXPECT_EQ(pending(), EV_RESET);
    m().events.pending_events = 0;
    // Ctrl is still down, so nothing but the repeat check prevents a second reset. Each repeat
    // arrives as a prefix and key pair, which puts $E0 between the two equal codes.
    bytes({SC_GREY, SC_SCROLL, SC_GREY, SC_SCROLL});
    EXPECT_EQ(pending(), 0) << "the $E0 prefix does not hide the repeat";
    bytes({SC_GREY, brk(SC_SCROLL)});
    EXPECT_EQ(pending(), 0) << "a release does nothing";
}

TEST_F(KeyboardByte, PrintScreenAndSysRqQuit) {
    bytes({SC_GREY, 0x37});
    EXPECT_EQ(pending(), EV_QUIT);
    m().events.pending_events = 0;
    bytes({SC_ALT, 0x54});
    EXPECT_EQ(pending(), EV_QUIT);
}

TEST_F(KeyboardByte, KeypadKeysOutsideKeypadMode) {
    // Each pair is a scan code and the latch value it must leave; 0 means no character, as the
    // latch is cleared before each try. Every key is sent plain and then with the $E0 prefix on
    // both make and break, and must act the same.
    const std::pair<uint8_t, uint8_t> cases[] = {
        {SC_KP8, 0x8B}, {SC_KP4, 0x88}, {SC_KP6, 0x95},  {SC_KP2, 0x8A}, {SC_KPDOT, 0xFF},
        {SC_KP7, 0},    {SC_KP9, 0},    {SC_KP1, 0},     {SC_KP3, 0},    {SC_KP5, 0},
        {SC_KP0, 0},    {SC_KPPLUS, 0}, {SC_KPMINUS, 0},
    };
    for (const auto& [scan, code] : cases) {
        clear_latch();
        tap(scan);
        EXPECT_EQ(latch(), code) << std::hex << int(scan);
        clear_latch();
        bytes({SC_GREY, scan, SC_GREY, brk(scan)});
        EXPECT_EQ(latch(), code) << "grey " << std::hex << int(scan);
    }
    clear_latch();
    bytes({SC_ALT, SC_KPDOT});
    EXPECT_EQ(latch(), 0xFF) << "keypad period also with Alt";
    clear_latch();
    // Alt is still held from the lines above, so adding Ctrl completes the combination. The break
    // comes first to make the period a fresh press rather than a repeat.
    bytes({SC_CTRL, brk(SC_KPDOT), SC_KPDOT});
    EXPECT_EQ(latch(), 0) << "Ctrl+Alt+Del is no key";
}

TEST_F(KeyboardByte, KeypadKeysInKeypadModeMoveTheStick) {
    tap(SC_NUM);
    ASSERT_NE(state() & KS_KEYPAD_JOYSTICK, 0);
    // From here to the second Num Lock tap the latch must stay empty, so the Tab check also covers
    // the keypad 4 release.
    clear_latch();
    bytes({SC_GREY, SC_KP4});
    EXPECT_EQ(latch(), 0) << "no character in keypad mode";
    EXPECT_EQ(paddle(0), 0);
    bytes({SC_GREY, brk(SC_KP4)});
    tap(SC_TAB);
    EXPECT_EQ(latch(), 0) << "Tab is button 0";
    tap(SC_NUM);
    EXPECT_EQ(state() & KS_KEYPAD_JOYSTICK, 0);
    tap(SC_TAB);
    EXPECT_EQ(latch(), 0x89);
}

TEST_F(KeyboardByte, NumLockWithAModifierKeepsKeypadMode) {
    // Keypad mode is off here, and a modified Num Lock must not turn it on. The second half shows
    // the same tap doesn't turn it off either.
    for (const uint8_t modifier : {SC_LSHIFT, SC_CTRL, SC_ALT}) {
        bytes({modifier, SC_NUM, brk(SC_NUM), brk(modifier)});
        EXPECT_EQ(state() & KS_KEYPAD_JOYSTICK, 0) << std::hex << int(modifier);
    }
    tap(SC_NUM);
    bytes({SC_LSHIFT, SC_NUM, brk(SC_NUM), brk(SC_LSHIFT)});
    EXPECT_NE(state() & KS_KEYPAD_JOYSTICK, 0);
    EXPECT_EQ(m().pc.joystick.joy_flags & JF_DIGITAL, 0) << "Shift+Num Lock: analog";
}

TEST_F(KeyboardByte, ConsoleKeysStopCharactersButNotSpecialCodes) {
    m().settings.set_display_flag(DF_CONSOLE_KEYS);
    tap(SC_A);
    EXPECT_EQ(latch(), 0);
    tap(SC_KP8);
    EXPECT_EQ(latch(), 0x8B);
}

TEST_F(KeyboardByte, LampsFollowTheLockKeys) {
    m().settings.cpu_class = CPU_CLASS_AT;
    // Bit 0x04 is Caps Lock, 0x02 Num Lock and 0x01 Scroll Lock. Starting with Caps Lock on gives
    // 0x04, Num Lock makes it 0x06, and Caps Lock off leaves 0x02.
    EXPECT_EQ(keyboard_led_mask(KEYBOARD_STATE_START), 0x04);
    tap(SC_NUM);
    EXPECT_EQ(headless.host.keyboard_leds(), 0x06);
    tap(SC_CAPS);
    EXPECT_EQ(headless.host.keyboard_leds(), 0x02);
    EXPECT_EQ(keyboard_led_mask(KS_CAPS), 0x05) << "Scroll Lock lamp shows dual_page off";
}

} // namespace
} // namespace kelvaron::host_test
