// The PC keyboard standing in for the Apple's. Every scan code set 1 byte the host delivers
// (make, break = make + $80, the $E0 and $E1 prefixes as ordinary bytes) goes through
// keyboard_byte: a table with eight variants per key (Shift, Ctrl, Alt, with Caps Lock folded
// in for letters) gives either an Apple character for the latch at $C000 or one of 24 special
// actions: modifiers, lock keys, the hot keys (F1 panel, Ctrl+Scroll Lock reset, Print Screen
// quit) and the numeric keypad, which doubles as a joystick. The host's lock lamps follow the
// emulator's own lock state where the host can drive them.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

struct Machine;

constexpr uint8_t NO_KEY = 0x80;
constexpr int SPECIAL_KEY_COUNT = 24;

using KeyTranslationTable = std::array<std::array<uint8_t, 8>, 128>;

// By scan code and variant: below $80 an Apple code, $80 + s special code s (s 0 = no key).
extern const KeyTranslationTable key_translation_table;
// $80 for the 26 letter keys, 0 for the others.
extern const std::array<uint8_t, 128> letter_key_mask;

// 0 none, 1 Shift, 2 Ctrl, 3 Ctrl+Shift, 4-7 the same with Alt; Caps Lock swaps the Shift
// columns of letter keys.
constexpr unsigned key_variant(uint8_t keyboard_state, uint8_t letter_mask) {
    const unsigned caps = static_cast<uint8_t>(keyboard_state & letter_mask);
    const unsigned rotated = static_cast<uint8_t>((caps << 1) | (caps >> 7));
    return (keyboard_state ^ rotated) & 7u;
}

// The lamps: bit 0 Scroll Lock (= not dual_page), bit 1 Num Lock (keypad joystick), bit 2
// Caps Lock.
constexpr uint8_t keyboard_led_mask(uint8_t keyboard_state) {
    return static_cast<uint8_t>(((keyboard_state & 0xE0) ^ 0x20) >> 5);
}

// $C000-$C00F keyboard data, $C010-$C01F the strobe.
void install_keyboard_switches(Machine& m);

// One byte from the keyboard; the run loop passes on what the host queued.
void keyboard_byte(Machine& m, uint8_t b);

// While a panel is open (hold), keys that arrive while one waits in the latch queue behind
// it instead of replacing it; closing the panel drops what is left.
void hold_keys_for_panel(Machine& m, bool hold);
// Puts the next queued key into an empty latch; true when the latch then holds a key.
bool next_panel_key(Machine& m);

void set_keyboard_leds(Machine& m);
void restore_keyboard_leds(Machine& m);

// Start-up after the banner and shutdown.
void keyboard_setup(Machine& m);
void keyboard_restore(Machine& m);

} // namespace kelvaron
