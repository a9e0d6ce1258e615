#include "hosts/sdl/sdl_platform.h"

#include "adapter/screenshot.h"
#include "bus/memory.h"
#include "cards/disk/drives.h"
#include "display/screen_copy.h"
#include "pc/keyboard.h"
#include "pc/scan_codes.h"
#include "pc/timer.h"
#include "hosts/common/run_statistics.h"
#include "hosts/common/standard_streams.h"
#include "hosts/common/state_files.h"
#include "hosts/common/window_title.h"
#include "hosts/sdl/x11_errors.h"
#include "hosts/serial/open_serial_device.h"
#include "machine/clock.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "panels/panels.h"
#include "shell/startup.h"

#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>

namespace kelvaron {
namespace {

constexpr auto TICK_PERIOD = std::chrono::nanoseconds(TIMER_DIVISOR * 1'000'000'000ULL / PIT_HZ);
constexpr auto MAX_TICK_LAG = std::chrono::milliseconds(100);
constexpr auto FRAME_PERIOD = std::chrono::milliseconds(16);
constexpr auto TITLE_PERIOD = std::chrono::milliseconds(250);
// A paced slice is 2 ms of host time: short enough for the sound and the keys, long enough
// that waking for it costs next to nothing. Unpaced slices only bound how often the host is
// asked.
constexpr double PACED_SLICE_SECONDS = 0.002;
constexpr uint64_t UNPACED_SLICE_CYCLES = 1'000'000;
constexpr int FRAME_MS = 16;
constexpr int NO_WINDOW_WAIT_MS = 5;

volatile std::sig_atomic_t quit_signal = 0;
constexpr auto SHUTDOWN_WAIT = std::chrono::seconds(10);
SdlPlatform* running_platform = nullptr;

extern "C" void on_quit_signal(int) {
    quit_signal = 1;
}

void install_quit_signals() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the program at once, should the shutdown hang.
    action.sa_flags = SA_RESETHAND;
    // A closed terminal (SIGHUP) and SIGQUIT quit in the same orderly way, disks written back.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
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
    : settings_(settings), serial_(open_serial_device_or_exit(settings.serial)), window_(settings_),
      input_(
          HostKeyActions{[this] { paced_.store(!paced_.load()); }, [this] { take_screenshot(); }},
          input_queue_) {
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
            input_queue_.push({HostInput::Kind::quit});
        }
        serve_display_request();
        if (window_.is_open()) {
            serve_events(FRAME_MS);
            present_latest_frame();
            serve_window_requests();
        }
    }
    emulation.join();
    audio_.close();
    if (settings_.stats) write_statistics(m);
    return exit_code_;
}

// On the main thread, inside a failed X call: the emulation thread quits in the orderly way
// (the disks written back), then the program ends with code 1.
void SdlPlatform::display_lost(const char* what) {
    input_queue_.push({HostInput::Kind::quit});
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, SHUTDOWN_WAIT, [this] { return finished_; });
    }
    write_stderr(std::string("The display went away (") + what + "); Kelvaron stopped.\n");
    std::_Exit(1);
}

void SdlPlatform::emulation_thread(Machine& m, std::string command_tail) {
    int code = 0;
    try {
        start(m, command_tail);
        if (!settings_.state.empty()) load_state_and_report(m, settings_.state);
        machine_running_ = true;
        code = run(m).value_or(EXIT_SUCCESS);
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
    if (display_open_.load()) return true;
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
    if (display_request_ == DisplayRequest::opened) {
        running_platform = this;
        install_x11_error_handlers([](const char* what) { running_platform->display_lost(what); });
    }
    display_open_.store(display_request_ == DisplayRequest::opened);
    changed_.notify_all();
}

// Waits up to the timeout for the first event, so the main thread sleeps between frames
// instead of spinning, then takes every event that is waiting.
void SdlPlatform::serve_events(int timeout_ms) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeout_ms)) return;
    do {
        if (event.type == SDL_QUIT) {
            input_queue_.push({HostInput::Kind::quit});
            continue;
        }
        if (event.type == SDL_DROPFILE) {
            take_drop(event.drop.file);
            continue;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            input_.release_all();
        if (window_.handle_event(event)) continue;
        input_.handle_event(event);
    } while (SDL_PollEvent(&event));
}

// The window presents a picture again only when it has changed or was uncovered, so an idle
// Apple costs next to nothing to show.
void SdlPlatform::present_latest_frame() {
    bool fresh = false;
    {
        std::lock_guard lock(frame_mutex_);
        if (ready_sequence_ != presented_sequence_) {
            std::swap(front_frame_, ready_frame_);
            presented_sequence_ = ready_sequence_;
            fresh = true;
        }
    }
    if (presented_sequence_ == 0) return;
    window_.present(front_frame_);
    if (fresh) ++frames_;
}

// A file dropped on the window goes into drive 1, or drive 2 with Shift held.
void SdlPlatform::take_drop(char* file) {
    if (file == nullptr) return;
    const int drive = (SDL_GetModState() & KMOD_SHIFT) != 0 ? 1 : 0;
    {
        std::lock_guard lock(window_mutex_);
        drops_.emplace_back(drive, file);
    }
    drops_pending_.store(true, std::memory_order_release);
    SDL_free(file);
}

// As the drive panel would change the image: the old one written back and closed first. A
// drop waits while a panel is open, since the drive panel may hold the drive's file closed.
void SdlPlatform::insert_dropped_images(Machine& m) {
    if (!drops_pending_.load(std::memory_order_acquire) || panel_open(m)) return;
    std::deque<std::pair<int, std::string>> drops;
    {
        std::lock_guard lock(window_mutex_);
        drops.swap(drops_);
        drops_pending_.store(false, std::memory_order_relaxed);
    }
    for (const auto& [drive, path] : drops)
        change_image(m, drive, path);
}

// What the emulation thread left for the window: the text to copy, a new title.
void SdlPlatform::serve_window_requests() {
    std::lock_guard lock(window_mutex_);
    if (clipboard_ready_) {
        SDL_SetClipboardText(clipboard_text_.c_str());
        clipboard_ready_ = false;
    }
    if (title_changed_) {
        window_.set_title(title_);
        title_changed_ = false;
    }
}

// The drives' images change rarely; the title follows a few times a second.
void SdlPlatform::publish_title(const Machine& m) {
    std::string title = window_title(m);
    std::lock_guard lock(window_mutex_);
    if (title == title_) return;
    title_ = std::move(title);
    title_changed_ = true;
}

Frame* SdlPlatform::frame_to_fill(uint64_t& time_ms) {
    if (!display_open_.load(std::memory_order_relaxed)) return nullptr;
    const Clock::time_point now = Clock::now();
    if (now < frame_due_) return nullptr;
    frame_due_ = now + FRAME_PERIOD;
    time_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    return &back_frame_;
}

void SdlPlatform::frame_filled() {
    std::lock_guard lock(frame_mutex_);
    std::swap(back_frame_, ready_frame_);
    ++ready_sequence_;
}

// The picture last presented, as the user sees it.
void SdlPlatform::take_screenshot() {
    const std::string name = screenshot_name();
    if (presented_sequence_ != 0 && write_frame_png(front_frame_, name))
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

void SdlPlatform::hook_timer(Machine&) {
    if (timer_hooked_) return;
    timer_hooked_ = true;
    next_tick_ = Clock::now() + TICK_PERIOD;
}

void SdlPlatform::unhook_timer() {
    timer_hooked_ = false;
}

void SdlPlatform::fire_due_ticks(Machine& m) {
    if (!timer_hooked_) return;
    const auto now = Clock::now();
    // After a stall of the host the ticks go on from now, instead of firing the missed ones
    // in a burst that would make the keypad joystick jump.
    if (now - next_tick_ > MAX_TICK_LAG) next_tick_ = now;
    while (next_tick_ <= now) {
        timer_tick(m);
        next_tick_ += TICK_PERIOD;
    }
}

void SdlPlatform::deliver_input(Machine& m) {
    insert_dropped_images(m);
    while (const auto input = input_queue_.pop()) {
        switch (input->kind) {
        case HostInput::Kind::scan_byte: keyboard_byte(m, input->byte); break;
        case HostInput::Kind::paste_character: paste_.push_back(input->byte); break;
        case HostInput::Kind::quit: raise_quit_event(m, SC_KP_STAR); break;
        case HostInput::Kind::reset: raise_reset_event(m, SC_SCROLL_LOCK); break;
        case HostInput::Kind::copy_screen: {
            std::lock_guard lock(window_mutex_);
            clipboard_text_ = shown_apple_text(m);
            clipboard_ready_ = true;
            break;
        }
        case HostInput::Kind::save_state: save_or_load_state(m, true); break;
        case HostInput::Kind::load_state: save_or_load_state(m, false); break;
        }
    }
    // A pasted character waits until the program has taken the one before (its strobe is
    // clear) and the Apple has the keyboard.
    uint8_t& latch = keyboard_latch(m);
    if (paste_.empty() || (latch & 0x80) != 0 || m.settings.has_display_flag(DF_CONSOLE_KEYS))
        return;
    latch = static_cast<uint8_t>(paste_.front() | 0x80);
    paste_.pop_front();
}

void SdlPlatform::save_or_load_state(Machine& m, bool save) {
    if (!machine_running_) {
        write_stderr("Save states wait until the Apple runs.\n");
        return;
    }
    if (save)
        save_state_and_report(m, DEFAULT_STATE_FILE);
    else
        load_state_and_report(m, DEFAULT_STATE_FILE);
}

void SdlPlatform::time_line_restored(Machine&, const TimerClock&) {
    // The emulated clock has jumped: the pace starts again from here, the sound afresh, and
    // what was being pasted was meant for the machine before.
    if (pacer_) pacer_->restart();
    audio_.restart_time_line();
    paste_.clear();
}

void SdlPlatform::idle_wait(Machine& m) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    deliver_input(m);
    fire_due_ticks(m);
    publish_title_if_due(m);
}

void SdlPlatform::publish_title_if_due(const Machine& m) {
    const Clock::time_point now = Clock::now();
    if (now < title_due_ || !display_open_.load(std::memory_order_relaxed)) return;
    title_due_ = now + TITLE_PERIOD;
    publish_title(m);
}

void SdlPlatform::speaker_toggle(uint64_t cycle) {
    if (audio_.is_open() && paced_.load(std::memory_order_relaxed)) audio_.toggle(cycle);
}

void SdlPlatform::speaker_click(uint64_t) {
    if (audio_.is_open()) audio_.click();
}

uint64_t SdlPlatform::end_slice(Machine& m) {
    deliver_input(m);
    fire_due_ticks(m);
    publish_title_if_due(m);
    const uint64_t cycles = m.cpu.emulated_cycles;
    const Clock::time_point now = Clock::now();
    if (!first_slice_) first_slice_ = now;
    if (!paced_.load(std::memory_order_relaxed)) {
        if (pacer_) pacer_->restart();
        audio_.publish(cycles, 0);
        return cycles + UNPACED_SLICE_CYCLES;
    }
    if (!pacer_)
        pacer_.emplace(static_cast<double>(APPLE_CYCLES_PER_SECOND) *
                       settings_.speed.value_or(1.0));
    const int64_t due = pacer_->due(cycles, nanoseconds(now));
    audio_.publish(cycles, pacer_->cycles_per_second());
    if (due > nanoseconds(now))
        std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(due)));
    return cycles + static_cast<uint64_t>(pacer_->cycles_per_second() * PACED_SLICE_SECONDS);
}

} // namespace kelvaron
