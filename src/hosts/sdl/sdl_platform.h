// The desktop host. The main thread owns SDL: it opens the window when the display is first
// set up, takes the keyboard, controller and window events, and presents the picture; the
// emulation runs on a thread of its own, paced to the Apple's clock at the end of every slice;
// a timer thread ticks at 1,193,182 / 9,320 Hz; SDL's audio thread plays the speaker.
#pragma once

#include "adapter/adapter.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/pacer.h"
#include "platform/platform.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_input.h"
#include "hosts/sdl/sdl_window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace kelvaron {

class SdlPlatform : public Platform {
  public:
    explicit SdlPlatform(const HostSettings& settings);
    ~SdlPlatform() override;

    // Starts the machine with the command tail and serves the window until the program
    // ends; returns the exit code. SIGINT and SIGTERM raise the quit event meanwhile.
    int run_program(Machine& m, std::string_view command_tail);

    void write_stdout(std::string_view cp437) override;
    void write_stderr(std::string_view bytes) override;
    Adapter& adapter() override { return adapter_; }
    bool open_display() override;
    void hook_timer(Machine& m) override;
    void unhook_timer() override;
    void idle_wait(Machine& m) override;
    uint64_t end_slice(Machine& m) override;
    void speaker_toggle(uint64_t cycle) override;
    void speaker_click(uint64_t cycle) override;
    bool game_port_probe() override { return input_.controller_present(); }
    GamePortReading game_port_read() override { return input_.controller_reading(); }
    SerialDevice* serial_device() override { return serial_.get(); }

  private:
    using Clock = std::chrono::steady_clock;

    void emulation_thread(Machine& m, std::string command_tail);
    // Opens the window on the main thread when the emulation thread has asked for it.
    void serve_display_request();
    void serve_events(Machine& m, int timeout_ms);
    void present_if_due();
    void take_screenshot();
    void write_statistics(const Machine& m);

    HostSettings settings_;
    std::unique_ptr<SerialDevice> serial_;
    Adapter adapter_;
    SdlWindow window_;
    SdlInput input_;
    SdlAudio audio_;

    std::thread timer_thread_;
    std::atomic<bool> timer_running_{false};

    // Emulation thread only, but for the flag F10 flips.
    std::optional<Pacer> pacer_;
    std::atomic<bool> paced_{true};
    std::optional<Clock::time_point> first_slice_;
    // Main thread only.
    uint64_t frames_ = 0;
    uint32_t presented_sequence_ = 0;
    Clock::time_point presented_at_;

    std::mutex mutex_;
    std::condition_variable changed_;
    enum class DisplayRequest { none, asked, opened, failed };
    DisplayRequest display_request_ = DisplayRequest::none;
    bool finished_ = false;
    int exit_code_ = 0;
    Clock::time_point finished_at_;
};

} // namespace kelvaron
