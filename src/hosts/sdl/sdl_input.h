// The PC keyboard of the desktop host, on the main thread (which plays the keyboard
// interrupt): every SDL key event becomes scan code set 1 bytes for keyboard_byte, in order
// (make, break, the $E0 prefix of the grey keys, auto-repeat as repeated makes). The host
// takes a few keys the Apple never sees: F9 reset, F10 paced/unpaced, F12 screenshot, and
// paste (Shift+Insert, Ctrl+Shift+V), which types the clipboard one character at a time.
// Also the game controller's axes and buttons, kept for the emulation thread to read.
#pragma once

#include "platform/platform.h"

#include <SDL.h>
#include <atomic>
#include <bitset>
#include <deque>
#include <functional>

namespace kelvaron {

struct Machine;

struct HostKeyActions {
    std::function<void()> toggle_pacing;
    std::function<void()> screenshot;
};

class SdlInput {
  public:
    explicit SdlInput(HostKeyActions actions) : actions_(std::move(actions)) {}
    ~SdlInput();

    // True when the event was the keyboard's or the controller's and has been handled.
    bool handle_event(const SDL_Event& event, Machine& m);
    // Types the next pasted character once the program has taken the one before.
    void serve_paste(Machine& m);
    bool pasting() const { return !paste_.empty(); }
    // Releases every key still down, for when the window loses the keyboard.
    void release_all(Machine& m);

    // Opens the first game controller, if any (main thread, at start).
    void open_controller();
    bool controller_present() const { return controller_present_.load(); }
    GamePortReading controller_reading() const;

  private:
    bool handle_key(const SDL_KeyboardEvent& key, Machine& m);
    bool host_key(const SDL_KeyboardEvent& key, Machine& m);
    void send_key(Machine& m, SDL_Scancode scancode, bool make);
    void start_paste();
    void set_axis(int axis, int value);
    void set_button(int button, bool down);

    HostKeyActions actions_;
    std::bitset<SDL_NUM_SCANCODES> down_;
    std::deque<uint8_t> paste_;
    bool paste_sent_ = false;

    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    std::atomic<bool> controller_present_{false};
    std::atomic<uint16_t> axis_x_{0};
    std::atomic<uint16_t> axis_y_{0};
    std::atomic<bool> button0_{false};
    std::atomic<bool> button1_{false};
};

} // namespace kelvaron
