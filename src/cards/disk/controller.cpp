// Disk II controller switches, $C0E0-$C0EF for slot 6: four stepper phases (off, on), motor
// off and on, drive 1 and 2 select, Q6 (shift data / load latch) and Q7 (read / write mode).
// Reads and writes run the same switch; only the latch load uses the byte written. The head
// moves in half-tracks 0-159; nibbles pass under it one per data read (fast speed) or one per
// nibble time counted by the dispatch loop (slow speed). Left out: the motor's spin-up and
// spin-down (reads work with the motor off) and bit-level timing within a nibble.
#include "cards/disk/controller.h"

#include "cards/disk/drives.h"
#include "machine/machine.h"
#include "pc/speaker.h"

namespace kelvaron {
namespace {

constexpr uint8_t DIRTY = DS_TRACK_LOADED | DS_TRACK_MODIFIED;
constexpr uint8_t WRITE_PROTECT_SENSE = 0x80;

DiskDrive& selected(DiskState& disk) {
    return disk.controller.drives[disk.controller.selected_drive];
}

uint8_t selected_number(const DiskState& disk) {
    return static_cast<uint8_t>(disk.controller.selected_drive);
}

void write_back_if_dirty(Machine& m, DiskState& disk, int drive) {
    if ((disk.controller.drives[drive].status & DIRTY) == DIRTY) write_back_track(m, disk, drive);
}

void advance(DiskDrive& d) {
    d.nibble_position = d.nibble_position + 1 >= d.track_length ? 0 : d.nibble_position + 1;
}

// The phases form a ring; turning on a neighbour (or the opposite phase) moves half a track.
void step(Machine& m, DiskState& disk, uint8_t phase) {
    const int drive = disk.controller.selected_drive;
    DiskDrive& d = disk.controller.drives[drive];
    const int old_phase = d.last_phase;
    if (phase == old_phase) return;
    d.last_phase = phase;
    int direction = phase > old_phase ? 1 : -1;
    if (phase - old_phase == 3 || old_phase - phase == 3) direction = -direction;
    // The track is written back where it was read, even when the head then cannot move.
    write_back_if_dirty(m, disk, drive);
    const int next = d.head_position + direction;
    if (next < 0 || next > HALF_TRACK_LIMIT) return;
    // Moving down from the odd half-track onto its own even one keeps the track buffer.
    if (next != (d.head_position & ~1)) d.status &= static_cast<uint8_t>(~DS_TRACK_LOADED);
    d.head_position = static_cast<uint8_t>(next);
}

// The place a slow read takes after k nibble times: k - 1 nibbles went by unread; a whole
// turn or more changes nothing.
uint16_t position_after(const DiskDrive& d, unsigned k) {
    if (k <= 1 || k >= d.track_length) return d.nibble_position;
    return static_cast<uint16_t>((d.nibble_position + k - 1) % d.track_length);
}

uint8_t shift_data(Machine& m, DiskState& disk, int slot) {
    const int drive = disk.controller.selected_drive;
    DiskDrive& d = disk.controller.drives[drive];
    DiskTiming& timing = *m.bus.disk_timing;
    const bool write_mode = (d.status & DS_WRITE_MODE) != 0;
    if (!write_mode && timing.disk_speed_slow) {
        if (!timing.disk_nibble_due) return disk_open_bus(slot);
        d.nibble_position = position_after(d, timing.disk_nibble_periods);
        timing.disk_nibble_periods = 0;
    }
    timing.disk_nibble_due = 0;
    if (!(d.status & DS_DISK_PRESENT)) return DISK_NO_DISK;
    // Also before a write: the sectors not overwritten must be this track's own.
    if (!(d.status & DS_TRACK_LOADED)) load_track(m, disk, drive);
    if (write_mode) {
        if (d.write_latch & 0x80) d.nibble_buffer[d.nibble_position] = d.write_latch;
        advance(d);
        d.status |= DIRTY;
        return d.write_latch;
    }
    const uint8_t nibble = d.nibble_buffer[d.nibble_position];
    advance(d);
    return nibble;
}

void set_both(DiskState& disk, uint8_t flag) {
    for (auto& d : disk.controller.drives)
        d.status |= flag;
}

void clear_both(DiskState& disk, uint8_t flag) {
    for (auto& d : disk.controller.drives)
        d.status &= static_cast<uint8_t>(~flag);
}

// latch_value: the byte written, or the open-bus value for a read.
uint8_t run_switch(Machine& m, DiskState& disk, int slot, uint16_t address, uint8_t latch_value) {
    const int n = address & 0x0F;
    if (n < 8) {
        if (n & 1) {
            speaker_click(m);
            step(m, disk, static_cast<uint8_t>(n / 2));
        }
        return selected(disk).head_position;
    }
    switch (n) {
    case 0x8:
        for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
            disk.controller.drives[drive].status &= static_cast<uint8_t>(~DS_MOTOR_ON);
            write_back_if_dirty(m, disk, drive);
        }
        return selected_number(disk);
    case 0x9: set_both(disk, DS_MOTOR_ON); return selected_number(disk);
    case 0xA: disk.controller.selected_drive = 0; return 0;
    case 0xB: disk.controller.selected_drive = 1; return 1;
    case 0xC: return shift_data(m, disk, slot);
    case 0xD: selected(disk).write_latch = latch_value; return selected_number(disk);
    case 0xE:
        clear_both(disk, DS_WRITE_MODE);
        return (selected(disk).status & DS_WRITE_PROTECTED) ? WRITE_PROTECT_SENSE : 0;
    default: set_both(disk, DS_WRITE_MODE); return selected_number(disk);
    }
}

uint8_t disk_io_read(Machine& m, int slot, uint16_t address) {
    return run_switch(m, slot_state<DiskState>(m.bus, slot), slot, address, disk_open_bus(slot));
}

void disk_io_write(Machine& m, int slot, uint16_t address, uint8_t value) {
    run_switch(m, slot_state<DiskState>(m.bus, slot), slot, address, value);
}

} // namespace

uint8_t disk_peek(const Machine& m, int slot, uint16_t address) {
    const DiskState& disk = *card_in<DiskState>(m, slot);
    const DiskController& controller = disk.controller;
    const DiskDrive& d = controller.drives[controller.selected_drive];
    const auto number = static_cast<uint8_t>(controller.selected_drive);
    switch (address & 0x0F) {
    case 0x8:
    case 0x9:
    case 0xD:
    case 0xF: return number;
    case 0xA: return 0;
    case 0xB: return 1;
    case 0xC: {
        const bool write_mode = (d.status & DS_WRITE_MODE) != 0;
        uint16_t position = d.nibble_position;
        if (!write_mode && m.bus.disk_timing->disk_speed_slow) {
            if (!m.bus.disk_timing->disk_nibble_due) return disk_open_bus(slot);
            position = position_after(d, m.bus.disk_timing->disk_nibble_periods);
        }
        if (!(d.status & DS_DISK_PRESENT)) return DISK_NO_DISK;
        if (write_mode) return d.write_latch;
        if (!(d.status & DS_TRACK_LOADED)) return disk_open_bus(slot);
        return d.nibble_buffer[position];
    }
    case 0xE: return (d.status & DS_WRITE_PROTECTED) ? WRITE_PROTECT_SENSE : 0;
    default: return d.head_position;
    }
}

const CardType disk_controller_card{
    "Disk Controller", disk_init,       card_no_op,       disk_io_read,    disk_io_write,
    card_read_memory,  card_drop_write, card_read_memory, card_drop_write,
};

} // namespace kelvaron
