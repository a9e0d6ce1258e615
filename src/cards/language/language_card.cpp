// Language Card in slot 0: 32 KB of RAM over $D000-$FFFF in two 16 KB sets, each with two
// 4 KB banks for $D000-$DFFF and one 8 KB area for $E000-$FFFF. The switches $C080-$C08F act
// on reads and writes alike: bits 0-1 pick the mode (00 read RAM; 01 read ROM, writing on a
// second odd access; 10 read ROM; 11 read RAM, writing on a second odd access), bit 2 the set
// (A, B), bit 3 the $D000 bank (0 bank 2, 1 bank 1); any even switch turns writing off. The
// memory image always holds what reads see, the ROM or a copy of the selected RAM, so reads
// and fetches cost nothing and only the switches copy; writes come through the card's two
// page write handlers. Left out: the floating bus on switch reads (a read answers the switch
// number) and any effect of RESET: a reset or power cycle leaves the card as it is.
#include "cards/language/language_card.h"

#include "machine/machine.h"
#include "machine/start_errors.h"
#include "platform/platform.h"

#include <cstring>

namespace kelvaron {
namespace {

constexpr uint16_t LOWER_AREA = 0xD000;
constexpr uint16_t UPPER_AREA = 0xE000;
constexpr uint8_t SET_BIT = 0x04;
constexpr uint8_t BANK_BIT = 0x08;

constexpr uint8_t set_of(uint8_t s) {
    return (s & SET_BIT) ? LC_SET_B : LC_SET_A;
}

constexpr uint8_t bank_of(uint8_t s) {
    return (s & BANK_BIT) ? 1 : 2;
}

constexpr std::size_t bank_offset(uint8_t set, uint8_t bank) {
    return set * LC_SET_SIZE + (bank - 1) * LC_BANK_SIZE;
}

constexpr std::size_t upper_offset(uint8_t set) {
    return set * LC_SET_SIZE + 2 * LC_BANK_SIZE;
}

void lc_switch(Machine& m, LanguageCardState& lc, uint8_t s) {
    // A bus whose cards were never started (a bare machine in tests) has no card RAM to show.
    if (!lc.lc_ram) return;
    const uint8_t previous = lc.lc_last_switch;
    lc.lc_last_switch = s;

    if (!(s & 1)) {
        lc.lc_write_enabled = false;
    } else if (previous & 1) {
        lc.lc_write_enabled = true;
        lc.lc_write_bank = bank_of(s);
        lc.lc_write_set = set_of(s);
    }

    uint8_t* image = m.bus.memory_image;
    if (!lc_switch_reads_ram(s)) {
        if (lc.lc_ram_mapped) {
            lc.lc_ram_mapped = false;
            std::memcpy(image + LOWER_AREA, lc.lc_rom_copy.get(), LC_ROM_COPY_SIZE);
        }
        return;
    }
    // With RAM already shown, the image holds the previous switch's bank and set: copy only
    // what differs.
    const uint8_t changed = lc.lc_ram_mapped ? previous ^ s : SET_BIT | BANK_BIT;
    lc.lc_ram_mapped = true;
    if (changed & (SET_BIT | BANK_BIT))
        std::memcpy(image + LOWER_AREA, &lc.lc_ram[bank_offset(set_of(s), bank_of(s))],
                    LC_BANK_SIZE);
    if (changed & SET_BIT)
        std::memcpy(image + UPPER_AREA, &lc.lc_ram[upper_offset(set_of(s))], LC_UPPER_AREA_SIZE);
}

// Writing is on only after two odd switches in a row, the last of which gave the target; a
// RAM-reading switch that leaves writing on is such a switch, so a shown bank is the written
// one and the image copy never disagrees with the RAM.
void lc_write_d000(Machine& m, uint16_t address, uint8_t value) {
    LanguageCardState& lc = *language_card_state(m);
    if (!lc.lc_write_enabled) return;
    if (lc.lc_ram_mapped) m.bus.memory_image[address] = value;
    lc.lc_ram[bank_offset(lc.lc_write_set, lc.lc_write_bank) + (address - LOWER_AREA)] = value;
}

void lc_write_e000(Machine& m, uint16_t address, uint8_t value) {
    LanguageCardState& lc = *language_card_state(m);
    if (!lc.lc_write_enabled) return;
    if (lc.lc_ram_mapped) m.bus.memory_image[address] = value;
    lc.lc_ram[upper_offset(lc.lc_write_set) + (address - UPPER_AREA)] = value;
}

uint8_t lc_init(Machine& m, int slot) {
    LanguageCardState& lc = slot_state<LanguageCardState>(m.bus, slot);
    lc.lc_rom_copy = m.platform.reserve_memory(LC_ROM_COPY_SIZE);
    if (!lc.lc_rom_copy) return ERR_NO_MEMORY;
    std::memcpy(lc.lc_rom_copy.get(), m.bus.memory_image + LOWER_AREA, LC_ROM_COPY_SIZE);
    lc.lc_ram = m.platform.reserve_memory(LC_RAM_SIZE);
    if (!lc.lc_ram) return ERR_NO_MEMORY;
    lc.lc_last_switch = 0;
    lc.lc_write_enabled = false;
    lc.lc_ram_mapped = false;
    // Installed once the RAM exists, so that no write can reach a card without it.
    install_language_card_writes(m);
    return NO_CARD_ERROR;
}

uint8_t lc_io_read(Machine& m, int slot, uint16_t address) {
    lc_switch(m, slot_state<LanguageCardState>(m.bus, slot), address & 0x0F);
    return lc_switch_answer(address);
}

void lc_io_write(Machine& m, int slot, uint16_t address, uint8_t) {
    lc_switch(m, slot_state<LanguageCardState>(m.bus, slot), address & 0x0F);
}

} // namespace

void install_language_card_writes(Machine& m) {
    for (int page = 0xD0; page <= 0xDF; ++page)
        m.bus.page_write_handlers.set(page, lc_write_d000);
    for (int page = 0xE0; page <= 0xFF; ++page)
        m.bus.page_write_handlers.set(page, lc_write_e000);
}

// The name is spelled as the card interface has always named it [sic].
const CardType language_card{
    "Langauge Card",  lc_init,         card_no_op,       lc_io_read,      lc_io_write,
    card_read_memory, card_drop_write, card_read_memory, card_drop_write,
};

} // namespace kelvaron
