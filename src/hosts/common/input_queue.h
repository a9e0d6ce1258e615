// What the window's thread hands the emulation thread: scan code bytes, pasted characters and
// the host's own requests, in order, through a lock-free ring with one producer and one
// consumer. A full ring drops the newest input rather than block the window.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvaron {

struct HostInput {
    enum class Kind : uint8_t {
        scan_byte,
        paste_character,
        quit,
        reset,
        copy_screen,
        save_state,
        load_state,
        toggle_pacing,
        screenshot
    };
    Kind kind;
    uint8_t byte = 0;
};

class InputQueue {
  public:
    // Producer side; false when the ring is full.
    bool push(HostInput input) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % CAPACITY;
        if (next == head_.load(std::memory_order_acquire)) return false;
        items_[tail] = input;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side.
    std::optional<HostInput> pop() {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
        const HostInput input = items_[head];
        head_.store((head + 1) % CAPACITY, std::memory_order_release);
        return input;
    }

  private:
    // Room for a long paste.
    static constexpr std::size_t CAPACITY = 1 << 16;
    std::array<HostInput, CAPACITY> items_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

} // namespace kelvaron
