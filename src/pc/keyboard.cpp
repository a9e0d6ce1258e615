/*
 * Translates scan code bytes into Apple characters or special actions through a table built at
 * compile time from three short key lists. keyboard_byte picks the variant from the current
 * modifier state, then either stores a character in the latch or lets run_special change
 * modifiers, lock states, the keypad joystick or raise an event. The previous byte is recorded
 * after the action, so that lock keys can tell a first press from a repeat. While a panel holds
 * the keys, store_key queues behind an unread latch and next_panel_key refills the latch in order.
 */
#include "pc/keyboard.h"

#include "bus/soft_switches.h"

#include "bus/memory.h"
#include "display/display.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "pc/keyboard_joystick.h"
#include "platform/scan_codes.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"

namespace kelvaron {
namespace {

// Special codes share the table with characters by having bit 7 set: S_F1, number 23, is stored as
// $97. Number 0 becomes $80, which equals NO_KEY, so S_NONE must stay first in the enumeration.
constexpr uint8_t special(int s) {
    return static_cast<uint8_t>(0x80 + s);
}

enum SpecialCode : uint8_t {
    S_NONE,
    S_CTRL,
    S_TAB,
    S_ALT,
    S_SHIFT,
    S_CAPS_LOCK,
    S_RESET,
    S_QUIT,
    S_NUM_LOCK,
    S_KP7,
    S_KP8,
    S_KP9,
    S_KP4,
    S_KP5,
    S_KP6,
    S_KP1,
    S_KP2,
    S_KP3,
    S_KP0,
    S_KP_PERIOD,
    S_KP_PLUS,
    S_KP_MINUS,
    S_SCROLL_LOCK,
    S_F1,
};

// The four codes fill columns 0-3 of row k; the Alt columns keep NO_KEY. A 0x00 here is a real
// character, stored in the latch as $80, because the absence of a key is marked by $80 in the
// table and not by zero.
struct CharacterKey {
    uint8_t k, none, shift, ctrl, ctrl_shift;
};

constexpr CharacterKey character_keys[] = {
    {0x01, 0x1B, 0x1B, 0x1B, 0x1B}, {0x02, 0x31, 0x21, 0x31, 0x21}, {0x03, 0x32, 0x40, 0x00, 0x00},
    {0x04, 0x33, 0x23, 0x33, 0x23}, {0x05, 0x34, 0x24, 0x34, 0x24}, {0x06, 0x35, 0x25, 0x35, 0x25},
    {0x07, 0x36, 0x5E, 0x1E, 0x1E}, {0x08, 0x37, 0x26, 0x37, 0x26}, {0x09, 0x38, 0x2A, 0x38, 0x2A},
    {0x0A, 0x39, 0x28, 0x39, 0x28}, {0x0B, 0x30, 0x29, 0x30, 0x29}, {0x0C, 0x2D, 0x5F, 0x1F, 0x1F},
    {0x0D, 0x3D, 0x2B, 0x3D, 0x2B}, {0x0E, 0x08, 0x08, 0x08, 0x08}, {0x1A, 0x5B, 0x7B, 0x1B, 0x1B},
    {0x1B, 0x5D, 0x7D, 0x1D, 0x1D}, {0x1C, 0x0D, 0x0D, 0x0D, 0x0D}, {0x27, 0x3B, 0x3A, 0x3B, 0x3A},
    {0x28, 0x27, 0x22, 0x27, 0x22}, {0x29, 0x60, 0x7E, 0x60, 0x7E}, {0x2B, 0x5C, 0x7C, 0x1C, 0x1C},
    {0x33, 0x2C, 0x3C, 0x2C, 0x3C}, {0x34, 0x2E, 0x3E, 0x2E, 0x3E}, {0x35, 0x2F, 0x3F, 0x2F, 0x3F},
    {0x39, 0x20, 0x20, 0x20, 0x20},
};

// Columns 0-3, 4-5 and 6-7 of a key with special codes; 0 is no key.
struct SpecialKey {
    uint8_t k, plain, alt, alt_ctrl;
};

// Modifier keys carry their code in all variants, since their break byte must be recognised
// whatever other modifiers are down; otherwise the state bit would stay set after the release.
constexpr SpecialKey special_keys[] = {
    {SC_TAB, S_TAB, 0, 0},
    {SC_CTRL, S_CTRL, S_CTRL, S_CTRL},
    {SC_LEFT_SHIFT, S_SHIFT, S_SHIFT, S_SHIFT},
    {SC_RIGHT_SHIFT, S_SHIFT, S_SHIFT, S_SHIFT},
    {SC_KP_STAR, S_QUIT, S_QUIT, S_QUIT},
    {SC_ALT, S_ALT, S_ALT, S_ALT},
    {SC_CAPS_LOCK, S_CAPS_LOCK, S_CAPS_LOCK, S_CAPS_LOCK},
    {SC_F1, S_F1, S_F1, S_F1},
    {SC_NUM_LOCK, S_NUM_LOCK, S_NUM_LOCK, S_NUM_LOCK},
    {SC_KP7, S_KP7, 0, 0},
    {SC_KP8, S_KP8, 0, 0},
    {SC_KP9, S_KP9, 0, 0},
    {SC_KP_MINUS, S_KP_MINUS, S_KP_MINUS, 0},
    {SC_KP4, S_KP4, 0, 0},
    {SC_KP5, S_KP5, 0, 0},
    {SC_KP6, S_KP6, 0, 0},
    {SC_KP_PLUS, S_KP_PLUS, S_KP_PLUS, 0},
    {SC_KP1, S_KP1, 0, 0},
    {SC_KP2, S_KP2, 0, 0},
    {SC_KP3, S_KP3, 0, 0},
    {SC_KP0, S_KP0, S_KP0, 0},
    {SC_KP_DOT, S_KP_PERIOD, S_KP_PERIOD, 0},
    {SC_SYSREQ, S_QUIT, S_QUIT, S_QUIT},
};

// The mask is $80 so that key_variant can AND it with the Caps Lock bit and rotate the result into
// the Shift position. For keys with mask 0 Caps Lock therefore has no effect.
constexpr std::array<uint8_t, 128> make_letter_key_mask() {
    std::array<uint8_t, 128> mask{};
    for (const uint8_t k : SC_LETTERS)
        mask[k] = 0x80;
    return mask;
}

constexpr KeyTranslationTable make_key_translation_table() {
    KeyTranslationTable table{};
    // Zero would count as a character, so the rows must be filled with NO_KEY before the lists
    // write their entries.
    for (auto& row : table)
        row.fill(NO_KEY);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const auto upper = static_cast<uint8_t>(letter);
        auto& row = table[sc_letter(letter)];
        // For 'A' ($41) the row gets $61 plain, $41 with Shift and $01 with Ctrl, with or without
        // Shift.
        row[0] = static_cast<uint8_t>(upper + 0x20);
        row[1] = upper;
        row[2] = row[3] = static_cast<uint8_t>(upper - 0x40);
    }
    for (const CharacterKey& key : character_keys) {
        auto& row = table[key.k];
        row[0] = key.none;
        row[1] = key.shift;
        row[2] = key.ctrl;
        row[3] = key.ctrl_shift;
    }
    for (const SpecialKey& key : special_keys) {
        auto& row = table[key.k];
        for (int v = 0; v < 4; ++v)
            row[v] = special(key.plain);
        row[4] = row[5] = special(key.alt);
        row[6] = row[7] = special(key.alt_ctrl);
    }
    auto& scroll_lock = table[SC_SCROLL_LOCK];
    scroll_lock[0] = scroll_lock[1] = special(S_SCROLL_LOCK);
    // Ctrl selects columns 2 and 3, which turns the same key into reset. The Alt columns are left
    // without a key.
    scroll_lock[2] = scroll_lock[3] = special(S_RESET);
    return table;
}

bool is_make(uint8_t b) {
    return b < 0x80;
}

uint8_t state(Machine& m) {
    return m.pc.keyboard.keyboard_state;
}

void set_state_bit(Machine& m, uint8_t bit, bool on) {
    auto& ks = m.pc.keyboard.keyboard_state;
    if (on)
        ks |= bit;
    else
        ks &= static_cast<uint8_t>(~bit);
}

bool keypad_mode(Machine& m) {
    return (state(m) & KS_KEYPAD_JOYSTICK) != 0;
}

// A held key repeats its make byte. Comparing with the last recorded byte lets the first one
// through and drops the repeats, so a lock does not flip back and forth while its key is down.
bool fresh_make(Machine& m, uint8_t b) {
    return is_make(b) && b != m.events.prev_scancode;
}

void store_key(Machine& m, uint8_t code) {
    uint8_t& latch = keyboard_latch(m);
    KeyboardState& k = m.pc.keyboard;
    // The queue is tested as well as the latch: once the latch has been read, a new key must still
    // go behind those already waiting. A key that finds the queue full is dropped. Without the
    // hold, a new key replaces an unread one.
    if (k.panel_type_ahead && ((latch & 0x80) != 0 || k.type_ahead_count != 0)) {
        if (k.type_ahead_count < k.type_ahead.size()) k.type_ahead[k.type_ahead_count++] = code;
        return;
    }
    latch = static_cast<uint8_t>(code | 0x80);
}

// A keypad key outside keypad mode: the cursor keys give control codes, the others nothing.
void keypad_key(Machine& m, uint8_t b, JoyDirection direction, uint8_t code_outside) {
    // The joystick needs the break too, to stop the movement; characters are stored on the make
    // alone.
    if (keypad_mode(m))
        joy_direction(m, direction, is_make(b));
    else if (code_outside != 0 && is_make(b))
        store_key(m, code_outside);
}

// Acts on make bytes including repeats, so holding the key keeps adjusting. Nothing has to be
// undone on release, so breaks are ignored.
void keypad_adjust(Machine& m, uint8_t b, JoyAxis axis, bool increase, uint8_t code_outside) {
    if (keypad_mode(m)) {
        if (is_make(b)) joy_adjust(m, axis, increase);
    } else if (code_outside != 0 && is_make(b)) {
        store_key(m, code_outside);
    }
}

// s is the table code less $80, while b is the whole byte from the keyboard, whose bit 7 still
// tells press from release.
void run_special(Machine& m, uint8_t s, uint8_t b) {
    switch (s) {
    case S_NONE: break;
    case S_CTRL: set_state_bit(m, KS_CTRL, is_make(b)); break;
    case S_TAB:
        if (keypad_mode(m))
            joy_button(m, 0, is_make(b));
        else if (is_make(b))
            store_key(m, 0x09);
        break;
    case S_ALT:
        set_state_bit(m, KS_ALT, is_make(b));
        if (keypad_mode(m)) joy_button(m, 1, is_make(b));
        break;
    case S_SHIFT: set_state_bit(m, KS_SHIFT, is_make(b)); break;
    case S_CAPS_LOCK:
        if (fresh_make(m, b)) m.pc.keyboard.keyboard_state ^= KS_CAPS;
        // The lamps are written on repeats and on the break as well, not just when the lock
        // changes.
        set_keyboard_leds(m);
        break;
    case S_RESET: raise_reset_event(m, b); break;
    case S_QUIT: raise_quit_event(m, b); break;
    case S_NUM_LOCK:
        if (fresh_make(m, b)) {
            // The modifiers are sampled once, and their three low bits become the option number.
            // Num Lock alone flips keypad mode, and if that turns it on, option 0 follows. With
            // modifiers the mode stays as it is and an option is applied only while it is on:
            // Ctrl+Alt gives 2 + 4 = 6.
            const uint8_t ks = state(m);
            if ((ks & (KS_SHIFT | KS_CTRL | KS_ALT)) == 0)
                m.pc.keyboard.keyboard_state ^= KS_KEYPAD_JOYSTICK;
            if (keypad_mode(m)) joy_option(m, ks & 7);
        }
        set_keyboard_leds(m);
        break;
    case S_KP7: keypad_key(m, b, JoyDirection::up_left, 0); break;
    case S_KP8: keypad_key(m, b, JoyDirection::up, 0x0B); break;
    case S_KP9: keypad_key(m, b, JoyDirection::up_right, 0); break;
    case S_KP4: keypad_key(m, b, JoyDirection::left, 0x08); break;
    case S_KP5:
        if (keypad_mode(m) && is_make(b)) joy_center(m);
        break;
    case S_KP6: keypad_key(m, b, JoyDirection::right, 0x15); break;
    case S_KP1: keypad_key(m, b, JoyDirection::down_left, 0); break;
    case S_KP2: keypad_key(m, b, JoyDirection::down, 0x0A); break;
    case S_KP3: keypad_key(m, b, JoyDirection::down_right, 0); break;
    case S_KP0: keypad_adjust(m, b, JoyAxis::x, true, 0); break;
    case S_KP_PERIOD: keypad_adjust(m, b, JoyAxis::x, false, 0x7F); break;
    case S_KP_PLUS: keypad_adjust(m, b, JoyAxis::y, true, 0); break;
    case S_KP_MINUS: keypad_adjust(m, b, JoyAxis::y, false, 0); break;
    case S_SCROLL_LOCK:
        // The toggle must come before the lamps are set, because the Scroll Lock lamp is derived
        // from the display's current state.
        if (fresh_make(m, b)) toggle_dual_page(m);
        set_keyboard_leds(m);
        break;
    case S_F1: raise_panel_event(m, b); break;
    default: break;
    }
}

} // namespace

// Built at compile time, so both tables are ready before any other static initialisation could use
// them.
constinit const KeyTranslationTable key_translation_table = make_key_translation_table();
constinit const std::array<uint8_t, 128> letter_key_mask = make_letter_key_mask();

// Make and break share a row because bit 7 is masked off for the lookup. With Shift down, $1E (the
// A key) selects variant 1, gives $41 and leaves $C1 in the latch; its break $9E finds the same
// entry but stores nothing. With DF_CONSOLE_KEYS set, ordinary characters are withheld from the
// latch while special keys still run.
void keyboard_byte(Machine& m, uint8_t b) {
    const uint8_t k = b & 0x7F;
    const uint8_t c = key_translation_table[k][key_variant(state(m), letter_key_mask[k])];
    if (c >= 0x80)
        run_special(m, static_cast<uint8_t>(c - 0x80), b);
    else if (is_make(b) && !m.settings.has_display_flag(DF_CONSOLE_KEYS))
        store_key(m, c);
    // Must follow run_special, whose handlers compare with the byte before this one. Bytes that
    // mean no key leave the record alone, so a prefix between two repeats does not make the second
    // look like a new press.
    if (c != NO_KEY) m.events.prev_scancode = b;
}

// The queue is emptied both when the hold begins and when it ends; a key already in the latch
// stays there.
void hold_keys_for_panel(Machine& m, bool hold) {
    m.pc.keyboard.panel_type_ahead = hold;
    m.pc.keyboard.type_ahead_count = 0;
}

// An unread latch is left untouched, so the caller must clear bit 7 before the next queued key can
// move up. Queued codes have no strobe bit, which is added here.
bool next_panel_key(Machine& m) {
    uint8_t& latch = keyboard_latch(m);
    KeyboardState& k = m.pc.keyboard;
    if ((latch & 0x80) != 0) return true;
    if (k.type_ahead_count == 0) return false;
    latch = static_cast<uint8_t>(k.type_ahead[0] | 0x80);
    // Closes the gap at the front. The ranges overlap, which std::copy permits because the
    // destination starts before the source; with one key queued nothing is copied.
    std::copy(k.type_ahead.begin() + 1, k.type_ahead.begin() + k.type_ahead_count,
              k.type_ahead.begin());
    --k.type_ahead_count;
    return true;
}

void set_keyboard_leds(Machine& m) {
    if (m.settings.cpu_class != CPU_CLASS_AT) return;
    // dual_page itself is kept by the display.
    const uint8_t lamps =
        static_cast<uint8_t>((state(m) & ~KS_DUAL_PAGE) | (dual_page_on(m) ? KS_DUAL_PAGE : 0));
    m.platform.set_keyboard_leds(keyboard_led_mask(lamps));
}

void restore_keyboard_leds(Machine& m) {
    if (m.settings.cpu_class != CPU_CLASS_AT) return;
    m.platform.restore_keyboard_leds();
}

void keyboard_setup(Machine& m) {
    set_keyboard_leds(m);
}

void keyboard_restore(Machine& m) {
    restore_keyboard_leds(m);
}

namespace {

// Removes just the strobe bit, so the code of the last key can still be read from the latch.
void clear_strobe(Machine& m) {
    keyboard_latch(m) &= 0x7F;
}

} // namespace

void install_keyboard_switches(Machine& m) {
    for (int n = 0x00; n <= 0x0F; ++n)
        m.bus.c0_read_handlers[n] = keyboard_latch_read;
    // Reads and writes both clear the strobe, at all sixteen addresses.
    for (int n = 0x10; n <= 0x1F; ++n) {
        m.bus.c0_read_handlers[n] = acting_read<clear_strobe>;
        m.bus.c0_write_handlers[n] = acting_write<clear_strobe>;
    }
}

} // namespace kelvaron
