// Global settings made at start-up from the option letters, read by the devices.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

// start_options bits
constexpr uint8_t OPT_DISK_OR_JOY = 0x01;
constexpr uint8_t OPT_AT_KEYBOARD = 0x02;
constexpr uint8_t OPT_FORCE_CGA = 0x04;
constexpr uint8_t OPT_MUTE = 0x08;

constexpr uint8_t CPU_CLASS_8088 = 0;
// A loaded state may hold either of these two values; the 1 between them is refused.
constexpr uint8_t CPU_CLASS_AT = 2;

// display_flags bits
constexpr uint8_t DF_EGA = 0x01;
constexpr uint8_t DF_ENHANCED = 0x02;
constexpr uint8_t DF_HOOKS_INSTALLED = 0x04;
constexpr uint8_t DF_VIDEO_SET = 0x08;
constexpr uint8_t DF_CONSOLE_KEYS = 0x10;

constexpr std::size_t COMMAND_LINE_ECHO_SIZE = 256;

// state_sections.cpp asserts that there are six members, so a new one stops the build until the
// SETT section has been dealt with.
struct Settings {
    uint8_t start_options = 0;
    uint8_t cpu_class = CPU_CLASS_8088;
    uint8_t joystick_enabled = 0;
    uint8_t ega_detection_enabled = 1;
    std::array<char, COMMAND_LINE_ECHO_SIZE> command_line_echo{};
    uint8_t display_flags{0};

    bool has_display_flag(uint8_t bit) const { return (display_flags & bit) != 0; }
    void set_display_flag(uint8_t bit) { display_flags |= bit; }
    // The complement is worked out as an int, and the cast cuts it back to eight bits: clearing
    // 0x08 masks with 0xF7.
    void clear_display_flag(uint8_t bit) { display_flags &= static_cast<uint8_t>(~bit); }
};

} // namespace kelvaron
