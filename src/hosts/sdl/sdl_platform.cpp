#include "hosts/sdl/sdl_platform.h"

#include "cpu/cpu.h"
#include "cpu/events.h"
#include "display/display.h"
#include "host/timer.h"
#include "machine/machine.h"
#include "adapter/screenshot.h"
#include "hosts/common/run_statistics.h"
#include "hosts/common/standard_streams.h"
#include "hosts/serial/open_serial_device.h"
#include "shell/startup.h"

#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>

namespace kelvaron {
namespace {

constexpr auto TICK_PERIOD = std::chrono::nanoseconds(9320LL * 1000000000LL / 1193182LL);
constexpr auto MAX_TICK_LAG = std::chrono::milliseconds(100);
constexpr double APPLE_CYCLES_PER_SECOND = 1020484;
// A paced slice is 2 ms of host time: short enough for the sound and the keys, long enough
// that waking for it costs next to nothing. Unpaced slices only bound how often the host is
// asked.
constexpr double PACED_SLICE_SECONDS = 0.002;
constexpr uint64_t UNPACED_SLICE_CYCLES = 1'000'000;
constexpr int FRAME_MS = 16;
constexpr auto REFRESH_PERIOD = std::chrono::milliseconds(100);
constexpr int PASTE_POLL_MS = 1;
constexpr int NO_WINDOW_WAIT_MS = 5;
constexpr uint8_t QUIT_KEY_MAKE = 0x37;

volatile std::sig_atomic_t quit_signal = 0;

extern "C" void on_quit_signal(int) {
    quit_signal = 1;
}

void install_quit_signals() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the program at once, should the shutdown hang.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int64_t nanoseconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::string screenshot_name() {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string name = std::string("kelvaron-") + stamp + ".png";
    for (int n = 2; std::filesystem::exists(name); ++n)
        name = std::string("kelvaron-") + stamp + "-" + std::to_string(n) + ".png";
    return name;
}

} // namespace

SdlPlatform::SdlPlatform(const HostSettings& settings)
    : settings_(settings), serial_(open_serial_device_or_exit(settings.serial)),
      adapter_(settings.adapter), window_(settings_),
      input_(
          HostKeyActions{[this] { paced_.store(!paced_.load()); }, [this] { take_screenshot(); }}) {
    paced_.store(settings_.speed.has_value());
}

SdlPlatform::~SdlPlatform() {
    unhook_timer();
    audio_.close();
    SDL_Quit();
}

int SdlPlatform::run_program(Machine& m, std::string_view command_tail) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    install_quit_signals();
    input_.open_controller();
    if (settings_.audio && !audio_.open())
        write_stderr("No audio output (" + audio_.error() + "); running without sound.\n");

    std::thread emulation(&SdlPlatform::emulation_thread, this, std::ref(m),
                          std::string(command_tail));
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (finished_) break;
            if (!window_.is_open())
                changed_.wait_for(lock, std::chrono::milliseconds(NO_WINDOW_WAIT_MS));
        }
        if (quit_signal) {
            quit_signal = 0;
            raise_quit_event(m, QUIT_KEY_MAKE);
        }
        serve_display_request();
        if (window_.is_open()) {
            serve_events(m, input_.pasting() ? PASTE_POLL_MS : FRAME_MS);
            input_.serve_paste(m);
            present_if_due();
        }
    }
    emulation.join();
    audio_.close();
    if (settings_.stats) write_statistics(m);
    return exit_code_;
}

void SdlPlatform::emulation_thread(Machine& m, std::string command_tail) {
    int code = 0;
    try {
        start(m, command_tail);
        run(m);
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    std::lock_guard lock(mutex_);
    exit_code_ = code;
    finished_ = true;
    finished_at_ = Clock::now();
    changed_.notify_all();
}

bool SdlPlatform::open_display() {
    if (window_.is_open()) return true;
    std::unique_lock lock(mutex_);
    display_request_ = DisplayRequest::asked;
    changed_.notify_all();
    changed_.wait(lock, [this] { return display_request_ != DisplayRequest::asked; });
    if (display_request_ == DisplayRequest::opened) return true;
    write_stderr(std::string("No display available (") + window_.error() +
                 "); kelvaron-headless runs the machine without a window.\n");
    return false;
}

void SdlPlatform::serve_display_request() {
    std::lock_guard lock(mutex_);
    if (display_request_ != DisplayRequest::asked) return;
    display_request_ = window_.open() ? DisplayRequest::opened : DisplayRequest::failed;
    changed_.notify_all();
}

// Waits up to the timeout for the first event, so the main thread sleeps between frames
// instead of spinning, then takes every event that is waiting.
void SdlPlatform::serve_events(Machine& m, int timeout_ms) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeout_ms)) return;
    do {
        if (event.type == SDL_QUIT) {
            raise_quit_event(m, QUIT_KEY_MAKE);
            continue;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            input_.release_all(m);
        if (window_.handle_event(event)) continue;
        input_.handle_event(event, m);
    } while (SDL_PollEvent(&event));
}

// A picture that has not changed is presented again only now and then (for the blinking
// characters and a window uncovered), so an idle Apple costs next to nothing to show.
void SdlPlatform::present_if_due() {
    const uint32_t sequence = adapter_.update_sequence();
    const Clock::time_point now = Clock::now();
    if (frames_ != 0 && sequence == presented_sequence_ && now - presented_at_ < REFRESH_PERIOD)
        return;
    window_.present(adapter_);
    presented_sequence_ = sequence;
    presented_at_ = now;
    ++frames_;
}

void SdlPlatform::take_screenshot() {
    const std::string name = screenshot_name();
    const auto ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count());
    if (write_screenshot_png(adapter_, name, ms))
        write_stderr("Screenshot written to " + name + "\n");
    else
        write_stderr("Cannot write the screenshot " + name + "\n");
}

void SdlPlatform::write_statistics(const Machine& m) {
    const Clock::time_point start = first_slice_.value_or(finished_at_);
    const std::chrono::duration<double> wall = finished_at_ - start;
    write_stderr(
        statistics_line({m.cpu.emulated_cycles, wall.count(), frames_, audio_.underruns()}) + "\n");
}

void SdlPlatform::write_stdout(std::string_view cp437) {
    write_process_stdout(cp437);
}

void SdlPlatform::write_stderr(std::string_view bytes) {
    write_process_stderr(bytes);
}

void SdlPlatform::hook_timer(Machine& m) {
    if (timer_running_.exchange(true)) return;
    timer_thread_ = std::thread([this, &m] {
        auto next = Clock::now();
        while (timer_running_.load(std::memory_order_relaxed)) {
            next += TICK_PERIOD;
            // After a stall of the host the ticks go on from now, instead of firing the
            // missed ones in a burst that would make the keypad joystick jump.
            const auto now = Clock::now();
            if (now - next > MAX_TICK_LAG) next = now;
            std::this_thread::sleep_until(next);
            timer_tick(m);
        }
    });
}

void SdlPlatform::unhook_timer() {
    if (!timer_running_.exchange(false)) return;
    if (timer_thread_.joinable()) timer_thread_.join();
}

void SdlPlatform::idle_wait(Machine&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SdlPlatform::speaker_toggle(uint64_t cycle) {
    if (audio_.is_open() && paced_.load(std::memory_order_relaxed)) audio_.toggle(cycle);
}

void SdlPlatform::speaker_click(uint64_t) {
    if (audio_.is_open()) audio_.click();
}

uint64_t SdlPlatform::end_slice(Machine& m) {
    service_display_requests(m);
    const uint64_t cycles = m.cpu.emulated_cycles;
    const Clock::time_point now = Clock::now();
    if (!first_slice_) first_slice_ = now;
    if (!paced_.load(std::memory_order_relaxed)) {
        if (pacer_) pacer_->restart();
        audio_.publish(cycles, 0);
        return cycles + UNPACED_SLICE_CYCLES;
    }
    if (!pacer_) pacer_.emplace(APPLE_CYCLES_PER_SECOND * settings_.speed.value_or(1.0));
    const int64_t due = pacer_->due(cycles, nanoseconds(now));
    audio_.publish(cycles, pacer_->cycles_per_second());
    if (due > nanoseconds(now))
        std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(due)));
    return cycles + static_cast<uint64_t>(pacer_->cycles_per_second() * PACED_SLICE_SECONDS);
}

} // namespace kelvaron
