// The card interface: a card type is a name and eight operations; the slot table (Bus::slots)
// says which card sits in which slot. The machine's configuration fills it once.
#pragma once

#include <array>
#include <cstdint>

namespace kelvaron {

struct Machine;

struct CardType {
    const char* name;
    // Returns a fatal start-up error code, or NO_CARD_ERROR.
    uint8_t (*init)(Machine& m, int slot);
    void (*reserved)();
    uint8_t (*io_read)(Machine& m, int slot, uint16_t address);
    void (*io_write)(Machine& m, int slot, uint16_t address, uint8_t value);
    uint8_t (*rom_read)(Machine& m, int slot, uint16_t address);
    void (*rom_write)(Machine& m, int slot, uint16_t address, uint8_t value);
    uint8_t (*expansion_read)(Machine& m, int slot, uint16_t address);
    void (*expansion_write)(Machine& m, int slot, uint16_t address, uint8_t value);
};

extern const CardType empty_slot;

constexpr uint16_t slot_rom_page(int slot) {
    return static_cast<uint16_t>(0xC000 + 256 * slot);
}

constexpr uint8_t NO_CARD_ERROR = 0xFF;

// Calls init of slots 0-7 in order; stops at the first card that fails, with its error.
uint8_t slot_init_all(Machine& m);

// Operations that several card types share.
void card_no_op();
uint8_t card_read_memory(Machine& m, int slot, uint16_t address);
void card_write_memory(Machine& m, int slot, uint16_t address, uint8_t value);
void card_drop_write(Machine& m, int slot, uint16_t address, uint8_t value);

} // namespace kelvaron
