/*
 * Runs the emulation on a thread of its own while the calling thread serves the window, and a
 * third thread calls timer_tick at a fixed period. The first two meet under mutex_: open_display
 * posts a request and sleeps on changed_ until serve_display_request has answered it, and the
 * emulation thread ends by storing the exit code and setting finished_. run_program joins that
 * thread before it returns the code.
 */
#include "platform/sdl/sdl_platform.h"

#include "cpu/cpu.h"
#include "cpu/events.h"
#include "host/timer.h"
#include "machine.h"
#include "platform/cp437.h"
#include "shell/startup.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace kelvaron {
namespace {

// About 7.81 ms, or 128 ticks a second. The multiplication comes first because 9320 / 1193182 is 0
// in integers.
constexpr auto TICK_PERIOD = std::chrono::nanoseconds(9320LL * 1000000000LL / 1193182LL);
constexpr uint64_t SLICE_CYCLES = 1020;
constexpr int EVENT_WAIT_MS = 5;

} // namespace

// The window keeps a reference to the settings, so it gets the member copy, which must be declared
// before window_.
SdlPlatform::SdlPlatform(const HostSettings& settings) : settings_(settings), window_(settings_) {}

SdlPlatform::~SdlPlatform() {
    unhook_timer();
    SDL_Quit();
}

int SdlPlatform::run_program(Machine& m, std::string_view command_tail) {
    std::thread emulation(&SdlPlatform::emulation_thread, this, std::ref(m),
                          std::string(command_tail));
    for (;;) {
        {
            // The lock ends with this block because serve_display_request takes the same mutex,
            // which is not recursive.
            std::unique_lock lock(mutex_);
            if (finished_) break;
            // Once the window is open this wait is skipped and the vsynced present paces the loop.
            if (!window_.is_open())
                changed_.wait_for(lock, std::chrono::milliseconds(EVENT_WAIT_MS));
        }
        serve_display_request();
        if (window_.is_open()) {
            serve_events(m);
            window_.present(adapter_);
        }
    }
    emulation.join();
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
    changed_.notify_all();
}

bool SdlPlatform::open_display() {
    if (window_.is_open()) return true;
    std::unique_lock lock(mutex_);
    display_request_ = DisplayRequest::asked;
    changed_.notify_all();
    // The answer comes from run_program's loop, so a call on that thread would wait for itself.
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

void SdlPlatform::serve_events(Machine& m) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            raise_quit_event(m, 0x37);
            continue;
        }
        if (window_.handle_event(event)) continue;
        input_.handle_event(event, m);
    }
}

void SdlPlatform::write_stdout(std::string_view cp437) {
    // A terminal gets UTF-8; a pipe or file gets the code page 437 bytes unchanged.
    const std::string text = isatty(STDOUT_FILENO) ? cp437_to_utf8(cp437) : std::string(cp437);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void SdlPlatform::write_stderr(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

void SdlPlatform::hook_timer(Machine& m) {
    // A second call while the timer runs must not start a second thread.
    if (timer_running_.exchange(true)) return;
    timer_thread_ = std::thread([this, &m] {
        auto next = std::chrono::steady_clock::now();
        while (timer_running_.load(std::memory_order_relaxed)) {
            // Counts on from the planned time, not from now, so a late tick causes no drift; after
            // a stall the overdue ticks follow at once.
            next += TICK_PERIOD;
            std::this_thread::sleep_until(next);
            timer_tick(m);
        }
    });
}

void SdlPlatform::unhook_timer() {
    if (!timer_running_.exchange(false)) return;
    // The join waits out the current sleep, so no tick comes after the return.
    if (timer_thread_.joinable()) timer_thread_.join();
}

void SdlPlatform::idle_wait(Machine&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

uint64_t SdlPlatform::end_slice(Machine& m) {
    return m.cpu.emulated_cycles + SLICE_CYCLES;
}

} // namespace kelvaron
