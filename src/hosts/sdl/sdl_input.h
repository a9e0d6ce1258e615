// The PC keyboard of the desktop host, on the main thread: every SDL key event becomes scan
// code set 1 bytes queued for the emulation thread's keyboard handler, in order (make, break,
// the $E0 prefix of the grey keys, auto-repeat as repeated makes). The host takes a few keys
// the Apple never sees: F5 save state, F8 load state, F9 reset, F10 paced/unpaced, F12
// screenshot, Ctrl+Shift+C copy of the text screen, paste (Shift+Insert, Ctrl+Shift+V), whose
// characters the emulation thread types one at a time as the program takes them, Ctrl+Shift+H
// help, Ctrl+Shift+O the disk picker. Ctrl+Shift+Q is Print Screen to the Apple: the same
// quit, for desktops that keep Print Screen for their own screenshots. Also
// the game controller's axes and buttons, kept for the emulation thread to read (host state,
// not the Apple's).
#pragma once

#include "hosts/common/input_queue.h"
#include "platform/platform.h"

#include <SDL.h>
#include <atomic>
#include <bitset>
#include <functional>

namespace kelvaron {

struct HostKeyActions {
    std::function<void()> toggle_pacing;
    std::function<void()> screenshot;
    std::function<void()> toggle_help{};
    std::function<void()> open_picker{};
};

class SdlInput {
  public:
    SdlInput(HostKeyActions actions, InputQueue& queue)
        : actions_(std::move(actions)), queue_(queue) {}
    ~SdlInput();

    // True when the event was the keyboard's or the controller's and has been handled.
    bool handle_event(const SDL_Event& event);
    // Releases every key still down, for when the window loses the keyboard.
    void release_all();

    // Opens the first game controller, if any (main thread, at start).
    void open_controller();
    bool controller_present() const { return controller_present_.load(); }
    GamePortReading controller_reading() const;

  private:
    bool handle_key(const SDL_KeyboardEvent& key);
    bool host_key(const SDL_KeyboardEvent& key);
    void send_key(SDL_Scancode scancode, bool make);
    void send_byte(uint8_t byte) { queue_.push({HostInput::Kind::scan_byte, byte}); }
    void start_paste();
    void set_axis(int axis, int value);
    void set_button(int button, bool down);

    HostKeyActions actions_;
    InputQueue& queue_;
    std::bitset<SDL_NUM_SCANCODES> down_;

    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    std::atomic<bool> controller_present_{false};
    std::atomic<uint16_t> axis_x_{0};
    std::atomic<uint16_t> axis_y_{0};
    std::atomic<bool> button0_{false};
    std::atomic<bool> button1_{false};
};

} // namespace kelvaron
