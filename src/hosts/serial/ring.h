// A fixed-size first-in first-out queue, reserved once, so that queueing a byte on the
// emulation thread never allocates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace kelvaron {

template <class T> class Ring {
  public:
    explicit Ring(std::size_t capacity) : items_(capacity) {}

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    std::size_t space() const { return items_.size() - count_; }

    // False, and nothing stored, when the ring is full.
    bool push(const T& item) {
        if (count_ == items_.size()) return false;
        items_[(first_ + count_) % items_.size()] = item;
        ++count_;
        return true;
    }

    std::optional<T> pop() {
        if (count_ == 0) return std::nullopt;
        const T item = items_[first_];
        drop(1);
        return item;
    }

    // The items from the front that lie one after the other in memory.
    const T* front_run(std::size_t& count) const {
        count = std::min(count_, items_.size() - first_);
        return items_.data() + first_;
    }

    void drop(std::size_t count) {
        first_ = (first_ + count) % items_.size();
        count_ -= count;
    }

    void clear() {
        first_ = 0;
        count_ = 0;
    }

  private:
    std::vector<T> items_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

} // namespace kelvaron
