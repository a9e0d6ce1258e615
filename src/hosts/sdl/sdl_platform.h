// The desktop host. The main thread owns SDL: it opens the window when the display is first
// set up, takes the keyboard, controller and window events, queues the keys for the emulation
// thread and presents the frames it has finished. The emulation thread owns the whole machine:
// it runs the run loop, takes the queued keys, fires the timer ticks when their time comes on
// the real clock, paces the emulation to the Apple's clock and scans out the frames. SDL's
// audio thread plays the speaker.
#pragma once

#include "hosts/common/dap/adapter.h"
#include "hosts/common/dap/emulator_session.h"
#include "hosts/common/dap/link.h"
#include "hosts/common/disk_picker.h"
#include "hosts/common/host_settings.h"
#include "hosts/common/input_queue.h"
#include "hosts/common/overlay_state.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_input.h"
#include "hosts/sdl/sdl_overlay.h"
#include "hosts/sdl/sdl_picker.h"
#include "hosts/sdl/sdl_window.h"
#include "machine/emulator.h"
#include "platform/posix_platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace kelvaron {

class SdlPlatform : public PosixPlatform {
  public:
    // dap: a debug adapter on standard input and output, whose launch starts the machine.
    explicit SdlPlatform(const HostSettings& settings, bool dap = false);
    ~SdlPlatform() override;

    // Starts the machine with the command tail and serves the window until the program
    // ends; returns the exit code. SIGINT, SIGTERM, SIGHUP and SIGQUIT quit meanwhile.
    int run_program(std::string_view command_tail);

    void write_stdout(std::string_view cp437) override;
    void write_stderr(std::string_view bytes) override;
    bool open_display() override;
    int64_t now_ns() override;
    bool quit_requested() override;
    void speaker_toggle(uint64_t cycle) override;
    void speaker_click(uint64_t cycle) override;
    bool game_port_probe() override { return input_.controller_present(); }
    GamePortReading game_port_read() override { return input_.controller_reading(); }
    SerialDevice* serial_device() override { return serial_.get(); }

  private:
    using Clock = std::chrono::steady_clock;

    void emulation_thread(std::string command_tail);
    // The machine's run, on the emulation thread; returns the exit code.
    int run_machine(const std::string& command_tail);
    // The X display went away: the orderly shutdown, then exit code 1.
    [[noreturn]] void display_lost(const char* what);
    // Opens the window on the main thread when the emulation thread has asked for it.
    void serve_display_request();
    void serve_events(int timeout_ms);
    void present_latest_frame();
    void serve_window_requests();
    void take_drop(char* file);
    void insert_dropped_images();
    void publish_title_if_due();
    void take_screenshot();
    void write_statistics();
    // Emulation thread: the queued input to the machine.
    void deliver_input();
    // Emulation thread: a frame for the window when one is due.
    void produce_frame();
    void take_notifications();
    // Emulation thread: the editor's requests since the last look.
    void serve_debugger();
    void open_debugger();
    std::variant<Emulator*, std::string> launch(const dap::LaunchArguments& arguments);
    // A drop or the picker's choice, for the emulation thread.
    void queue_insert(int drive, std::string path);
    // The hint and the lamps once the Apple runs.
    void start_overlay();
    bool overlay_started_ = false;

    HostSettings settings_;
    std::unique_ptr<SerialDevice> serial_;
    // Emulation thread only, once the constructor has run.
    Emulator emulator_;
    InputQueue input_queue_;
    // The overlay's state is locked: the emulation thread tells it what happened, the window
    // draws it. The picker and its recent images belong to the main thread.
    OverlayState overlay_state_;
    SdlOverlay overlay_{overlay_state_};
    RecentImages recents_;
    DiskPicker picker_model_;
    SdlPicker picker_;
    SdlWindow window_;
    SdlInput input_;
    SdlAudio audio_;

    // The debug adapter (--dap, or KELVARON_DEBUG): emulation thread only, but for the link.
    bool dap_stdio_ = false;
    std::unique_ptr<dap::Link> debug_link_;
    std::unique_ptr<dap::Adapter> debug_adapter_;
    std::unique_ptr<dap::EmulatorSession> debug_session_;

    // Emulation thread only, but for the flag the audio reads.
    std::atomic<bool> paced_{true};
    std::optional<Clock::time_point> first_slice_;
    Clock::time_point frame_due_;
    Clock::time_point title_due_;
    Frame back_frame_;

    // Main thread only.
    uint64_t frames_ = 0;
    uint64_t presented_sequence_ = 0;
    Frame front_frame_;
    uint64_t final_cycles_ = 0;

    // The finished frame, handed from the emulation thread to the window.
    std::mutex frame_mutex_;
    Frame ready_frame_;
    uint64_t ready_sequence_ = 0;

    // The window's title and the text to copy, handed from the emulation thread.
    std::mutex window_mutex_;
    std::string title_;
    bool title_changed_ = false;
    std::string clipboard_text_;
    // Images that went into a drive, for the picker's recent list.
    std::deque<std::string> inserted_;
    bool clipboard_ready_ = false;
    // Image files dropped on the window, by drive.
    std::deque<std::pair<int, std::string>> drops_;
    std::atomic<bool> drops_pending_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    enum class DisplayRequest { none, asked, opened, failed };
    DisplayRequest display_request_ = DisplayRequest::none;
    std::atomic<bool> display_open_{false};
    bool finished_ = false;
    int exit_code_ = 0;
    Clock::time_point finished_at_;
};

} // namespace kelvaron
