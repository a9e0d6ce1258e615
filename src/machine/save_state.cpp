/*
 * Saves the whole machine to a state file and brings it back. Both ways pass through a
 * SavedMachine: encode_state fills it from the live machine and writes its sections, decode_state
 * reads the sections into it, checks them and copies them over the live machine. Loading only
 * fills in what the start-up has set up, so both refuse a machine that has not started. The checks
 * come before the first change, so a refused state leaves the machine as it was.
 */
#include "machine/save_state.h"

#include "bus/page_map.h"
#include "cards/disk/drives.h"
#include "cards/language/language_card.h"
#include "display/display.h"
#include "machine/apple_devices.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "machine/state_disks.h"
#include "machine/state_file.h"
#include "machine/state_sections.h"
#include "pc/keyboard.h"
#include "platform/platform.h"
#include "shell/banner.h"

#include <algorithm>
#include <optional>

namespace kelvaron {
namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;

StateOutcome failure(std::string reason) {
    return {std::move(reason), {}};
}

// A Language Card needs both its RAM and its ROM copy, since restoring writes through both
// pointers; a disk controller must be initialised. Other slots, empty ones included, have nothing
// to wait for.
bool card_started(const CardState& state) {
    if (auto* lc = std::get_if<LanguageCardState>(&state)) return lc->lc_ram && lc->lc_rom_copy;
    if (auto* disk = std::get_if<DiskState>(&state)) return disk->initialised;
    return true;
}

// What the start-up sets up and a state only fills in.
bool started(const Machine& m) {
    return m.bus.memory_image && std::all_of(m.cards.begin(), m.cards.end(), card_started) &&
           m.settings.has_display_flag(DF_VIDEO_SET) && !m.shutdown_done;
}

// A type not named here counts as an empty slot, so a new card needs a case here and in both slot
// functions, or its state is dropped without an error.
Card card_kind(const CardState& state) {
    if (std::holds_alternative<LanguageCardState>(state)) return Card::language_card;
    if (std::holds_alternative<SerialCardState>(state)) return Card::super_serial_card;
    if (std::holds_alternative<DiskState>(state)) return Card::disk_ii;
    return Card::empty;
}

const char* card_name(Card card) {
    switch (card) {
    case Card::empty: return "no card";
    case Card::language_card: return "a Language Card";
    case Card::super_serial_card: return "a Super Serial Card";
    case Card::disk_ii: return "a Disk II controller";
    }
    return "an unknown card";
}

// The image fields in s.drives are left untouched: encode_state has had them filled before this
// runs.
void capture_disk(const DiskState& disk, SavedDisk& s) {
    s.timing = disk.timing;
    s.selected_drive = static_cast<uint8_t>(disk.controller.selected_drive);
    s.image_format_setting = disk.image_format_setting;
    s.image_name_buffer = disk.image_name_buffer;
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        const DiskDrive& d = disk.controller.drives[drive];
        s.drives[drive].drive = d;
        s.drives[drive].nibbles = {d.nibble_buffer, NIBBLE_BUFFER_SIZE};
    }
}

void capture_slot(const CardState& state, SavedSlot& s) {
    s.card = card_kind(state);
    if (auto* lc = std::get_if<LanguageCardState>(&state)) {
        // These braces fill the members by position, so the order has to match the saved struct;
        // swapping two switches of the same type would still compile.
        s.language_card.switches = {lc->lc_last_switch, lc->lc_write_enabled, lc->lc_ram_mapped,
                                    lc->lc_write_bank, lc->lc_write_set};
        s.language_card.ram = {lc->lc_ram.get(), LC_RAM_SIZE};
        s.language_card.rom_copy = {lc->lc_rom_copy.get(), LC_ROM_COPY_SIZE};
    } else if (auto* card = std::get_if<SerialCardState>(&state)) {
        s.serial = {card->ssc_control,
                    card->ssc_command,
                    card->ssc_modem_mask,
                    card->ssc_switches_1,
                    card->ssc_switches_2,
                    static_cast<uint8_t>(card->expansion_rom_slot),
                    card->uart};
    } else if (auto* disk = std::get_if<DiskState>(&state)) {
        capture_disk(*disk, s.disk);
    }
}

const char* adapter_name(uint8_t kind) {
    switch (static_cast<AdapterChoice>(kind)) {
    case AdapterChoice::ega: return "ega";
    case AdapterChoice::ega_normal: return "ega-normal";
    case AdapterChoice::cga: return "cga";
    }
    return nullptr;
}

void copy_into(uint8_t* destination, std::span<const uint8_t> source) {
    std::copy(source.begin(), source.end(), destination);
}

// Everything but the drives' image fields, which prepare_drives_for_saving fills in.
void capture(Machine& m, SavedMachine& s) {
    s.cpu = m.cpu;
    s.events = m.events;
    s.settings = m.settings;
    s.timer_clock = saved_timer_clock(m);
    s.memory = {m.bus.memory_image, MEMORY_IMAGE_SIZE};
    s.current_expansion_slot = static_cast<uint8_t>(m.bus.current_expansion_slot);
    s.display = m.display;
    s.adapter = m.adapter.registers();
    s.adapter_memory = m.adapter.memory();
    s.pc = m.pc;
    s.panels = m.panels;
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        capture_slot(m.cards[slot], s.slots[slot]);
}

void restore_disk(DiskState& disk, const SavedDisk& s) {
    disk.timing = s.timing;
    disk.controller.selected_drive = s.selected_drive;
    disk.image_format_setting = s.image_format_setting;
    disk.image_name_buffer = s.image_name_buffer;
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        DiskDrive& d = disk.controller.drives[drive];
        // The assignment below overwrites the whole drive, buffer pointer included. This machine's
        // own pointer is kept aside and put back before the nibbles are copied through it.
        uint8_t* const buffer = d.nibble_buffer;
        d = s.drives[drive].drive;
        d.nibble_buffer = buffer;
        // A file handle from the saved machine means nothing here. The drive stays without a file
        // until decode_state calls reopen_image.
        d.file = NO_FILE;
        copy_into(buffer, s.drives[drive].nibbles);
    }
}

// The branch follows the card this machine has, not s.card, so the two must agree; decode_state
// compares them first. The Language Card's buffers must exist too, which the check for a started
// machine ensures.
void restore_slot(Machine& m, CardState& state, const SavedSlot& s) {
    if (auto* lc = std::get_if<LanguageCardState>(&state)) {
        lc->lc_last_switch = s.language_card.switches.last_switch;
        lc->lc_write_enabled = s.language_card.switches.write_enabled;
        lc->lc_ram_mapped = s.language_card.switches.ram_mapped;
        lc->lc_write_bank = s.language_card.switches.write_bank;
        lc->lc_write_set = s.language_card.switches.write_set;
        copy_into(lc->lc_ram.get(), s.language_card.ram);
        copy_into(lc->lc_rom_copy.get(), s.language_card.rom_copy);
    } else if (auto* card = std::get_if<SerialCardState>(&state)) {
        card->ssc_control = s.serial.control;
        card->ssc_command = s.serial.command;
        card->ssc_modem_mask = s.serial.modem_mask;
        card->ssc_switches_1 = s.serial.switches_1;
        card->ssc_switches_2 = s.serial.switches_2;
        card->expansion_rom_slot = s.serial.expansion_rom_slot;
        card->uart = s.serial.uart;
        // The saved flag speaks of the host that saved, so it is cleared before the settings go to
        // this one. The push takes the emulated cycle count, so restore has to set m.cpu before
        // the slots.
        card->uart.host_configured = false;
        uart_push_settings(card->uart, m.platform.serial_device(), m.cpu.emulated_cycles);
    } else if (auto* disk = std::get_if<DiskState>(&state)) {
        restore_disk(*disk, s.disk);
    }
}

// The handler tables as the machine's construction and start-up leave them, for the restored
// settings: the display's handlers follow its path (option C may differ from this machine's).
void rebuild_page_tables(Machine& m) {
    install_initial_page_map(m);
    install_apple_devices(m);
    install_language_card_writes(m);
    install_video_handlers(m);
}

// Everything but the image files, which the machine has closed before.
void restore(Machine& m, const SavedMachine& s) {
    // The settings have to be in place before the page tables are rebuilt, or the display's
    // handlers would follow the path this machine had before the load.
    m.settings = s.settings;
    rebuild_page_tables(m);
    m.cpu = s.cpu;
    m.events = s.events;
    copy_into(m.bus.memory_image, s.memory);
    m.bus.current_expansion_slot = s.current_expansion_slot;
    m.display = s.display;
    m.adapter.restore_registers(s.adapter);
    copy_into(m.adapter.memory().data(), s.adapter_memory);
    m.pc = s.pc;
    m.panels = s.panels;
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        restore_slot(m, m.cards[slot], s.slots[slot]);
}

// The whole file, or nothing with the reason.
std::optional<std::vector<uint8_t>> read_file(Platform& platform, const std::string& path,
                                              std::string& error) {
    const int handle = platform.file_open(path, FileAccess::read);
    if (handle < 0) {
        error = "cannot open the file";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // Each pass adds one chunk and trims it to what was read; a short read counts as the end. A
    // file of 150,000 bytes comes in as 65,536, 65,536 and 18,928 bytes. One of exactly 65,536
    // bytes takes a second read, which returns 0.
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + READ_CHUNK);
        const long got = platform.file_read(handle, bytes.data() + at, READ_CHUNK);
        if (got < 0) {
            error = "cannot read the file";
            platform.file_close(handle);
            return std::nullopt;
        }
        bytes.resize(at + static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < READ_CHUNK) break;
        // Tested after each full chunk, so reading stops soon after the limit instead of filling
        // memory with a huge file.
        if (bytes.size() > MAX_STATE_FILE_SIZE) {
            error = "too large to be a save state";
            platform.file_close(handle);
            return std::nullopt;
        }
    }
    platform.file_close(handle);
    return bytes;
}

} // namespace

// On failure the caller's file is left as it was, since it is assigned last. One drive that cannot
// be prepared gives up the whole save, though drives prepared before it may have changed.
StateOutcome encode_state(Machine& m, std::vector<uint8_t>& file) {
    if (!started(m)) return failure("the machine has not started");
    SavedMachine saved;
    // The tracks written back first: that changes the drives' status, which the state holds.
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (DiskState* disk = card_in<DiskState>(m, slot))
            if (std::string problem =
                    prepare_drives_for_saving(m, *disk, saved.slots[slot].disk.drives);
                !problem.empty())
                return failure(problem);
    capture(m, saved);
    StateWriter writer({STATE_FORMAT_VERSION, static_cast<uint8_t>(m.adapter.kind()),
                        m.settings.start_options, std::string(PROGRAM_VERSION)});
    write_sections(writer, saved);
    file = writer.finish();
    return {};
}

// Up to the check for a started machine this only fills saved; what follows changes the machine
// and returns no failure. A problem in reopening an image becomes a note and does not undo the
// load.
StateOutcome decode_state(Machine& m, std::span<const uint8_t> file) {
    SavedMachine saved;
    try {
        StateReader reader(file);
        const uint8_t kind = reader.header().adapter_kind;
        // Looked up before the kinds are compared, so an unknown number gets its own message and
        // theirs is not null below.
        const char* theirs = adapter_name(kind);
        if (!theirs) throw StateFormatError("unknown adapter kind " + std::to_string(kind));
        if (static_cast<AdapterChoice>(kind) != m.adapter.kind())
            throw StateFormatError(std::string("saved on a machine with KELVARON_ADAPTER=") +
                                   theirs + ", this one has " +
                                   adapter_name(static_cast<uint8_t>(m.adapter.kind())));
        read_sections(reader, saved);
    } catch (const StateFormatError& fault) {
        return failure(fault.what());
    }
    if (std::string problem = impossible_values(saved, m.adapter.kind()); !problem.empty())
        return failure("impossible values (" + problem + ")");
    // restore_slot needs the same card on both sides. A state with a Disk II controller in slot 6,
    // loaded where that slot is empty, fails with "saved with a Disk II controller in slot 6, this
    // machine has no card".
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (saved.slots[slot].card != card_kind(m.cards[slot]))
            return failure("saved with " + std::string(card_name(saved.slots[slot].card)) +
                           " in slot " + std::to_string(slot) + ", this machine has " +
                           card_name(card_kind(m.cards[slot])));
    if (!started(m)) return failure("the machine has not started");

    // The machine's own images keep what was written to them.
    disk_close_all(m);
    // The images have to be closed by now: restore_disk sets each drive's file to NO_FILE, which
    // would lose the handle of an open one.
    restore(m, saved);
    StateOutcome outcome;
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (DiskState* disk = card_in<DiskState>(m, slot))
            for (int drive = 0; drive < DRIVE_COUNT; ++drive)
                if (std::string note =
                        reopen_image(m, *disk, slot, drive, saved.slots[slot].disk.drives[drive]);
                    !note.empty())
                    outcome.notes.push_back(note);
    set_keyboard_leds(m);
    // On virtual time the saved clock is taken over; on real time it is ignored and the next tick
    // is set from the host's clock.
    time_line_restored(m, saved.timer_clock);
    return outcome;
}

// The file is replaced only when encoding worked, so a refused save leaves an earlier state file
// alone. The file's kind only picks the message.
StateOutcome save_state(Machine& m, const std::string& path) {
    std::vector<uint8_t> file;
    StateOutcome outcome = encode_state(m, file);
    if (outcome.ok() && !m.platform.file_replace(path, file.data(), file.size()))
        outcome.error = m.platform.file_kind(path) == FileKind::other
                            ? "it is not a regular file, and is left alone"
                            : "cannot write the file";
    return outcome;
}

StateOutcome load_state(Machine& m, const std::string& path) {
    std::string error;
    const std::optional<std::vector<uint8_t>> file = read_file(m.platform, path, error);
    if (!file) return failure(error);
    return decode_state(m, *file);
}

} // namespace kelvaron
