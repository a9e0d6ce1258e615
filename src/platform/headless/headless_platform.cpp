/*
 * Runs the machine on counted time, the processor's cycles plus idle_cycles_ for when it stood
 * still, so ticks do not depend on the host's speed. run_cycles alternates end_slice and
 * run_slice, and fire_due_ticks catches up with that time. Output is kept as given, and echoed
 * only when echo_ is set.
 */
#include "platform/headless/headless_platform.h"

#include "cpu/cpu.h"
#include "host/timer.h"
#include "machine.h"
#include "platform/cp437.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace kelvaron {

void HeadlessPlatform::write_stdout(std::string_view cp437) {
    stdout_.append(cp437);
    if (!echo_) return;
    const std::string text = isatty(STDOUT_FILENO) ? cp437_to_utf8(cp437) : std::string(cp437);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void HeadlessPlatform::write_stderr(std::string_view bytes) {
    stderr_.append(bytes);
    if (!echo_) return;
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

MemoryBlock HeadlessPlatform::reserve_memory(std::size_t bytes) {
    const int index = reservations_++;
    // Reservations fail from this index on; a negative value passes them all to the base class.
    if (failing_reservation_ >= 0 && index >= failing_reservation_) return nullptr;
    return Platform::reserve_memory(bytes);
}

uint64_t HeadlessPlatform::next_tick_virtual() const {
    // Tick k falls at k * 9320 / 1193182 seconds, in whole cycles, with no drift.
    return (ticks_ + 1) * TIMER_DIVISOR * APPLE_CYCLES_PER_SECOND / PIT_HZ;
}

void HeadlessPlatform::fire_due_ticks(Machine& m) {
    const uint64_t now = m.cpu.emulated_cycles + idle_cycles_;
    while (next_tick_virtual() <= now) {
        // Counted even while unhooked, so that hooking later sets off no burst of missed ticks.
        ++ticks_;
        if (timer_hooked_) timer_tick(m);
    }
}

void HeadlessPlatform::idle_wait(Machine& m) {
    const uint64_t now = m.cpu.emulated_cycles + idle_cycles_;
    // The processor's count stays put, so idle time takes up the whole gap and the next tick falls
    // due at once.
    idle_cycles_ += next_tick_virtual() - now;
    fire_due_ticks(m);
}

uint64_t HeadlessPlatform::end_slice(Machine& m) {
    fire_due_ticks(m);
    // Idle time is taken off again because slices end on the processor's own count.
    const uint64_t next_tick = next_tick_virtual() - idle_cycles_;
    return std::min(next_tick, run_target_);
}

void HeadlessPlatform::run_cycles(Machine& m, uint64_t cycles) {
    run_target_ = m.cpu.emulated_cycles + cycles;
    while (m.cpu.emulated_cycles < run_target_)
        run_slice(m, end_slice(m));
    fire_due_ticks(m);
    run_target_ = UINT64_MAX;
}

void HeadlessPlatform::run_milliseconds(Machine& m, uint64_t milliseconds) {
    run_cycles(m, milliseconds * APPLE_CYCLES_PER_SECOND / 1000);
}

} // namespace kelvaron
