// State of the emulated PC devices that stand in for the Apple's: keyboard, timer, speaker,
// joystick. The run loop feeds them keys and ticks on the emulation thread, which alone touches
// them.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

// keyboard_state bits; bits 3 and 4 are never used.
constexpr uint8_t KS_SHIFT = 0x01;
constexpr uint8_t KS_CTRL = 0x02;
constexpr uint8_t KS_ALT = 0x04;
// The display keeps dual_page (dual_page_on); this bit only places it in the lamp mask.
constexpr uint8_t KS_DUAL_PAGE = 0x20;
constexpr uint8_t KS_KEYPAD_JOYSTICK = 0x40;
constexpr uint8_t KS_CAPS = 0x80;
// Caps Lock on and dual_page on.
constexpr uint8_t KEYBOARD_STATE_START = 0xA0;

// Keys typed while a panel waits, behind the one in the latch: a host hands over the keys
// that came since its last look all at once, and a panel takes one per look.
constexpr std::size_t PANEL_TYPE_AHEAD = 64;

struct KeyboardState {
    uint8_t keyboard_state{KEYBOARD_STATE_START};
    // Set while a panel is open: a key that finds the latch full waits in type_ahead.
    bool panel_type_ahead = false;
    std::array<uint8_t, PANEL_TYPE_AHEAD> type_ahead{};
    uint8_t type_ahead_count = 0;
};

constexpr uint16_t TICK_ACCUMULATOR_START = 1800;

struct TimerState {
    // Touched only by whoever calls timer_tick.
    uint16_t tick_accumulator = TICK_ACCUMULATOR_START;
    uint16_t spinner_countdown = 0;
    uint8_t spinner_index = 0;
    // The 18.2 Hz clock that the host's own clock would keep; the banner wait counts it.
    uint32_t bios_ticks{0};
    // Cell 36 of the name editor's window line, which the editor shows.
    char spinner_cell{' '};
};

// joy_flags bits
constexpr uint8_t JF_BUTTON0 = 0x01;
constexpr uint8_t JF_BUTTON1 = 0x02;
constexpr uint8_t JF_DIGITAL = 0x04;
constexpr uint8_t JF_SPRING = 0x08;
constexpr uint8_t JF_KEEP_AXIS = 0x10;
constexpr uint8_t JF_RECENTER = 0x20;
constexpr uint8_t JOY_FLAGS_START = JF_DIGITAL;

constexpr uint16_t JOY_CENTER_START = 0x7F00;
constexpr uint16_t JOY_STEP_START = 40;

// joy_held bits, one per keypad direction key.
constexpr uint8_t JH_UP = 0x01;
constexpr uint8_t JH_DOWN = 0x02;
constexpr uint8_t JH_LEFT = 0x04;
constexpr uint8_t JH_RIGHT = 0x08;
constexpr uint8_t JH_UP_LEFT = 0x10;
constexpr uint8_t JH_UP_RIGHT = 0x20;
constexpr uint8_t JH_DOWN_LEFT = 0x40;
constexpr uint8_t JH_DOWN_RIGHT = 0x80;

struct JoystickState {
    // Written by the start-up probe before the timer runs; non-zero lets the tick sample
    // the buttons.
    uint16_t probe_count_x = 0;
    // Emulation thread only: the paddle timers and the calibration they are scaled by.
    std::array<uint8_t, 2> paddle_countdown{};
    int16_t cal_min_x = 0;
    int16_t cal_max_x = 0;
    int16_t cal_min_y = 0;
    int16_t cal_max_y = 0;

    uint8_t joy_flags{JOY_FLAGS_START};
    // The keyboard joystick, moved by the keys and by the timer tick.
    uint16_t joy_x{JOY_CENTER_START};
    uint16_t joy_y{JOY_CENTER_START};
    uint16_t joy_center_x{JOY_CENTER_START};
    uint16_t joy_center_y{JOY_CENTER_START};
    uint16_t joy_step_x{JOY_STEP_START};
    uint16_t joy_step_y{JOY_STEP_START};
    uint8_t joy_held{0};
};

struct PcState {
    KeyboardState keyboard;
    TimerState timer;
    JoystickState joystick;
};

} // namespace kelvaron
