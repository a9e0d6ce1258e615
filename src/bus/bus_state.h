// The Apple's 64 KB address space: the memory image, the two 256-entry page tables that route
// every data access of the processor, the 128 + 128 soft-switch tables of $C000-$C07F, and the
// owner of the $C800-$CFFF expansion window, and the slot table: which card sits in each slot. A
// device joins the bus only by storing its handlers into these tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace kelvaron {

struct Machine;
struct CardType;

using ReadHandler = uint8_t (*)(Machine&, uint16_t address);
using WriteHandler = void (*)(Machine&, uint16_t address, uint8_t value);

using MemoryBlock = std::unique_ptr<uint8_t[]>;

// The plain-memory handlers (defined in bus/memory.cpp), which most pages use.
uint8_t memory_read(Machine& m, uint16_t address);
void memory_write(Machine& m, uint16_t address, uint8_t value);

// A handler for each of the 256 pages, and beside it whether that is the plain-memory one, which
// the dispatch loop then bypasses: one byte to test, not a handler to load and compare. The
// two change together, through set() alone.
template <class Handler, Handler Plain> class PageHandlers {
  public:
    const Handler& operator[](std::size_t page) const { return handlers_[page]; }
    void set(std::size_t page, Handler handler) {
        handlers_[page] = handler;
        plain_[page] = handler == Plain;
    }
    bool plain(std::size_t page) const { return plain_[page] != 0; }
    bool operator==(const PageHandlers&) const = default;

  private:
    std::array<Handler, 256> handlers_{};
    std::array<uint8_t, 256> plain_{};
};

// The nibble-time counters of a Disk II in slow mode. The card owns them and lends them to the
// bus; the dispatch loop counts the cycles of every instruction into them while the disk is
// slow, so that a read of the data latch sees the nibbles that passed under the head.
constexpr int NIBBLE_PERIOD_CYCLES = 28;

struct DiskTiming {
    uint8_t disk_speed_slow = 0;
    int8_t disk_cycle_accumulator = 0;
    uint16_t disk_nibble_periods = 0;
    uint8_t disk_nibble_due = 0;
};

constexpr std::size_t MEMORY_IMAGE_SIZE = 0x10000;
constexpr int SLOT_COUNT = 8;
constexpr int NO_SLOT = 8;
constexpr uint16_t KEYBOARD_LATCH_ADDRESS = 0xC000;

// What sits in a slot: the card type and the card's own state, which its operations reach
// through the slot.
struct Slot {
    const CardType* type = nullptr;
    void* state = nullptr;
};

struct Bus {
    // The machine the handlers are called with.
    Machine* machine = nullptr;

    // memory_image; reserved at start-up, so it may be null before that.
    MemoryBlock memory_block;
    uint8_t* memory_image = nullptr;
    MemoryBlock spare_memory_block;

    PageHandlers<ReadHandler, memory_read> page_read_handlers;
    PageHandlers<WriteHandler, memory_write> page_write_handlers;
    std::array<ReadHandler, 128> c0_read_handlers{};
    std::array<WriteHandler, 128> c0_write_handlers{};

    std::array<Slot, SLOT_COUNT> slots{};
    // Lent by the first Disk II; null when the machine has none (the bare processor).
    DiskTiming* disk_timing = nullptr;
    int current_expansion_slot = NO_SLOT;
};

// The bus of the machine a handler is called with.
// Address arithmetic only, so the compiler may call it once per handler.
[[gnu::const]] Bus& bus_of(Machine& m);

template <class State> State& slot_state(Bus& bus, int slot) {
    return *static_cast<State*>(bus.slots[slot].state);
}

} // namespace kelvaron
