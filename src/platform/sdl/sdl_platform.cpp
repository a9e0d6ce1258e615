#include "platform/sdl/sdl_platform.h"

#include "host/timer.h"
#include "machine.h"
#include "platform/cp437.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace kelvaron {
namespace {

constexpr auto TICK_PERIOD = std::chrono::nanoseconds(9320LL * 1000000000LL / 1193182LL);
constexpr uint64_t SLICE_CYCLES = 1020;

} // namespace

SdlPlatform::~SdlPlatform() {
    unhook_timer();
}

void SdlPlatform::write_stdout(std::string_view cp437) {
    const std::string text = isatty(STDOUT_FILENO) ? cp437_to_utf8(cp437) : std::string(cp437);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void SdlPlatform::write_stderr(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

void SdlPlatform::hook_timer(Machine& m) {
    if (timer_running_.exchange(true)) return;
    timer_thread_ = std::thread([this, &m] {
        auto next = std::chrono::steady_clock::now();
        while (timer_running_.load(std::memory_order_relaxed)) {
            next += TICK_PERIOD;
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

uint64_t SdlPlatform::end_slice(Machine& m) {
    return m.cpu.emulated_cycles + SLICE_CYCLES;
}

} // namespace kelvaron
