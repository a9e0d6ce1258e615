/*
 * Routes each CPU access by its high address byte: the page tables hold one read and one write
 * handler per page, and the handlers here pass I/O, slot ROM and expansion addresses on to a soft
 * switch or to the card in a slot. They share current_expansion_slot, which a card I/O access sets
 * and the expansion window later reads.
 */
#include "bus/page_map.h"

#include "bus/bus_state.h"
#include "bus/memory.h"
#include "bus/slots.h"
#include "bus/soft_switches.h"

namespace kelvaron {
namespace {

uint8_t io_page_read(Machine& m, uint16_t address) {
    const uint8_t low = address & 0xFF;
    if (low < 0x80) return bus_of(m).c0_read_handlers[low](m, address);
    // Bits 4-6 pick the slot: for $C0E5, $E5 >> 4 is 14, and 14 & 7 is 6.
    const int slot = (low >> 4) & 7;
    // Writes select the window too; an access to a slot's ROM page does not.
    bus_of(m).current_expansion_slot = slot;
    return bus_of(m).slots[slot].type->io_read(m, slot, address);
}

void io_page_write(Machine& m, uint16_t address, uint8_t value) {
    const uint8_t low = address & 0xFF;
    if (low < 0x80) {
        bus_of(m).c0_write_handlers[low](m, address, value);
        return;
    }
    const int slot = (low >> 4) & 7;
    bus_of(m).current_expansion_slot = slot;
    bus_of(m).slots[slot].type->io_write(m, slot, address, value);
}

uint8_t slot_rom_read(Machine& m, uint16_t address) {
    // $C6xx gives slot 6; installed on pages $C1-$C7 only, so the slot stays within 1-7.
    const int slot = (address >> 8) - 0xC0;
    return bus_of(m).slots[slot].type->rom_read(m, slot, address);
}

void slot_rom_write(Machine& m, uint16_t address, uint8_t value) {
    const int slot = (address >> 8) - 0xC0;
    bus_of(m).slots[slot].type->rom_write(m, slot, address, value);
}

uint8_t expansion_read(Machine& m, uint16_t address) {
    const int slot = bus_of(m).current_expansion_slot;
    // Until the first card I/O access no card owns the window, and it acts as plain memory.
    if (slot == NO_SLOT) return bus_of(m).memory_image[address];
    return bus_of(m).slots[slot].type->expansion_read(m, slot, address);
}

void expansion_write(Machine& m, uint16_t address, uint8_t value) {
    const int slot = bus_of(m).current_expansion_slot;
    if (slot == NO_SLOT) {
        bus_of(m).memory_image[address] = value;
        return;
    }
    bus_of(m).slots[slot].type->expansion_write(m, slot, address, value);
}

} // namespace

bool steady_read(const Bus& bus, uint16_t address) {
    const unsigned low = address & 0xFF;
    // The page handler is compared because a flat map makes $C000 plain memory; low < $80 must
    // precede the table lookup.
    return (address >> 8) == 0xC0 && bus.page_read_handlers[0xC0] == io_page_read && low < 0x80 &&
           bus.c0_read_handlers[low] == keyboard_latch_read;
}

void install_initial_page_map(Machine& m) {
    auto& bus = bus_of(m);
    // Covers every page first; the later loops override parts of it, so it must stay first.
    for (int page = 0; page < 256; ++page) {
        bus.page_read_handlers.set(page, memory_read);
        bus.page_write_handlers.set(page, memory_write);
    }
    bus.page_read_handlers.set(0xC0, io_page_read);
    bus.page_write_handlers.set(0xC0, io_page_write);
    for (int page = 0xC1; page <= 0xC7; ++page) {
        bus.page_read_handlers.set(page, slot_rom_read);
        bus.page_write_handlers.set(page, slot_rom_write);
    }
    for (int page = 0xC8; page <= 0xCF; ++page) {
        bus.page_read_handlers.set(page, expansion_read);
        bus.page_write_handlers.set(page, expansion_write);
    }
    // Reads here keep memory_read from the first loop.
    for (int page = 0xD0; page <= 0xFF; ++page)
        bus.page_write_handlers.set(page, discard_write);
    install_soft_switches(m);
    // Empties every slot, so cards must be inserted after this call.
    for (Slot& slot : bus.slots)
        slot = {&empty_slot, nullptr};
    bus.current_expansion_slot = NO_SLOT;
}

void install_flat_ram_map(Bus& bus) {
    // Soft-switch handlers and slots stay untouched, but no page leads to them.
    for (int page = 0; page < 256; ++page) {
        bus.page_read_handlers.set(page, memory_read);
        bus.page_write_handlers.set(page, memory_write);
    }
}

} // namespace kelvaron
