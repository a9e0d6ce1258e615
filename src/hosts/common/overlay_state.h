// What the window shows over the picture, apart from the picture itself: the messages of the
// last few seconds, the start hint, a lamp per disk drive and the help list. Plain state with
// the time passed in, so that it is tested without a window; the emulation thread adds
// messages and lamps while the window's thread draws, hence the lock.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

// How long a message and the start hint stay, and how many messages show at once.
constexpr int64_t MESSAGE_MS = 4000;
constexpr int64_t HINT_MS = 6000;
constexpr std::size_t MAX_MESSAGES = 3;

constexpr std::string_view START_HINT = "F1: control panel    Ctrl+Shift+H: help";

// The help overlay: every key the host takes and what a drop does.
constexpr std::array<std::string_view, 17> HELP_LINES{
    "Kelvaron keys",
    "",
    "F1               control panel (Apple side)",
    "F5 / F8          save / load kelvaron-state.kvs",
    "F9, Ctrl+Break   reset the Apple",
    "F10              paced (1x) / unpaced",
    "F11              fullscreen",
    "F12              screenshot (PNG)",
    "Ctrl+Shift+C     copy the text screen",
    "Ctrl+Shift+V     paste (also Shift+Insert)",
    "Ctrl+Shift+O     disk picker (or click a lamp)",
    "Ctrl+Shift+H     this help",
    "Ctrl+Shift+Q     quit (also Print Screen)",
    "Num Lock         keypad joystick",
    "Scroll Lock      dual page (EGA)",
    "Drop a file      drive 1 (Shift: drive 2)",
    "Any key closes this help",
};

struct DriveLamp {
    int slot = 6;
    int drive = 0; // 0 = drive 1
    bool on = false;
};

// The text in lines of at most columns characters (UTF-8), broken at spaces where it can be.
std::vector<std::string> wrap_text(std::string_view text, std::size_t columns);

// A copy of what to draw at one moment.
struct OverlayView {
    std::vector<std::string> messages; // oldest first
    std::optional<std::string> hint;
    std::vector<DriveLamp> lamps;
    bool help = false;
};

class OverlayState {
  public:
    // The start hint shows from now for HINT_MS.
    void start(int64_t now_ms);
    void show(std::string text, int64_t now_ms);
    // A drive gets a lamp when it is first named here.
    void set_lamp(int slot, int drive, bool on);
    void toggle_help();
    void close_help();

    OverlayView view(int64_t now_ms) const;
    // Changes with everything added; with next_expiry, tells when the look is stale.
    uint64_t version() const;
    // When the next message or the hint goes away; nothing when none shows.
    std::optional<int64_t> next_expiry(int64_t now_ms) const;
    bool help_shown() const;

  private:
    struct Message {
        std::string text;
        int64_t until_ms;
    };
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    int64_t hint_until_ms_ = 0;
    std::vector<DriveLamp> lamps_;
    bool help_ = false;
    uint64_t version_ = 0;
};

} // namespace kelvaron
