// The desktop host. The main thread owns SDL: it opens the window when the display is first
// set up, takes the keyboard and window events, and presents the picture; the emulation runs
// on a thread of its own; a timer thread ticks at 1,193,182 / 9,320 Hz.
#pragma once

#include "platform/adapter/adapter.h"
#include "platform/host_settings.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

namespace kelvaron {

class SdlPlatform : public Platform {
  public:
    explicit SdlPlatform(const HostSettings& settings);
    ~SdlPlatform() override;

    // Starts the machine with the command tail and serves the window until the program
    // ends; returns the exit code.
    int run_program(Machine& m, std::string_view command_tail);

    void write_stdout(std::string_view cp437) override;
    void write_stderr(std::string_view bytes) override;
    Adapter& adapter() override { return adapter_; }
    bool open_display() override;
    void hook_timer(Machine& m) override;
    void unhook_timer() override;
    void idle_wait(Machine& m) override;
    uint64_t end_slice(Machine& m) override;

  private:
    void emulation_thread(Machine& m, std::string command_tail);
    // Opens the window on the main thread when the emulation thread has asked for it.
    void serve_display_request();
    void serve_events(Machine& m);

    HostSettings settings_;
    Adapter adapter_;
    SdlWindow window_;
    SdlInput input_;

    std::thread timer_thread_;
    std::atomic<bool> timer_running_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    enum class DisplayRequest { none, asked, opened, failed };
    DisplayRequest display_request_ = DisplayRequest::none;
    bool finished_ = false;
    int exit_code_ = 0;
};

} // namespace kelvaron
