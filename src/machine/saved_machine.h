// Everything a save state holds, as plain values: the devices' own structs less what a restore
// rebuilds (handler pointers, the slot table, buffers' addresses, host file handles). The large
// blocks point into the machine while it is saved and into the file while it is loaded.
#pragma once

#include "adapter/adapter.h"
#include "cards/disk/disk_state.h"
#include "cards/language/language_card_state.h"
#include "cards/serial/serial_card_state.h"
#include "cpu/processor_state.h"
#include "display/display_state.h"
#include "machine/events.h"
#include "machine/panel_state.h"
#include "machine/run_state.h"
#include "machine/settings.h"
#include "pc/pc_state.h"

#include <array>
#include <cstdint>
#include <span>

namespace kelvaron {

// A drive's record, and what the state knows of the image file it had open.
struct SavedDrive {
    // All but the file handle and the buffer's address.
    DiskDrive drive;
    bool image_open = false;
    uint64_t image_size = 0;
    uint32_t image_crc = 0;
    std::span<const uint8_t> nibbles;
};

// The Language Card's switch state; its mapping in the memory image is part of the image.
struct LanguageCardSwitches {
    uint8_t last_switch = 0;
    bool write_enabled = false;
    bool ram_mapped = false;
    uint8_t write_bank = 2;
    uint8_t write_set = LC_SET_A;
};

// The serial card's registers, switches and UART; its ROM comes from ser.img again, and the
// host line is given the restored settings.
struct SavedSerialCard {
    uint8_t control = 0;
    uint8_t command = 0;
    uint8_t modem_mask = 0;
    uint8_t switches_1 = 0;
    uint8_t switches_2 = 0;
    uint8_t expansion_rom_slot = NO_SLOT;
    UartState uart;
};

// The Disk II controller and its drives.
struct SavedDisk {
    DiskTiming timing;
    uint8_t selected_drive = 0;
    std::array<uint8_t, DRIVE_COUNT> image_format_setting{};
    std::array<char, IMAGE_NAME_BUFFER_SIZE> image_name_buffer{};
    std::array<SavedDrive, DRIVE_COUNT> drives;
};

struct SavedLanguageCard {
    LanguageCardSwitches switches;
    std::span<const uint8_t> ram;
    std::span<const uint8_t> rom_copy;
};

// A slot: the card type it held and that card's state.
struct SavedSlot {
    Card card = Card::empty;
    SavedLanguageCard language_card;
    SavedSerialCard serial;
    SavedDisk disk;
};

struct SavedMachine {
    ProcessorState cpu;
    EventState events;
    Settings settings;
    TimerClock timer_clock;

    std::span<const uint8_t> memory;
    uint8_t current_expansion_slot = NO_SLOT;

    DisplayState display;
    AdapterRegisters adapter;
    std::span<const uint8_t> adapter_memory;

    PcState pc;
    PanelState panels;

    std::array<SavedSlot, SLOT_COUNT> slots;
};

} // namespace kelvaron
