// Disk II drives and image files. Headerless images are files of tracks: sector images (16 or
// 13 sectors of 256 bytes a track, turned into nibbles by the codec) and nibble images (6656
// raw nibbles a track); the name's extension can also choose ProDOS order, 2IMG and WOZ
// images (image_file.cpp). A file without write permission opens read-only and makes the
// drive write-protected; a name ending in ".d13" makes it a 13-sector image (the host's
// stand-ins for the DOS read-only and system attributes). Left out: no disk change is sensed;
// a new image takes effect when the drive is opened again.
#include "cards/disk/drives.h"

#include "bus/slots.h"
#include "cards/disk/image_file.h"
#include "cards/disk/nibble_codec.h"
#include "machine/machine.h"
#include "machine/rom_files.h"
#include "machine/start_errors.h"
#include "pc/speaker.h"
#include "platform/file_names.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>

namespace kelvaron {
namespace {

constexpr std::size_t CONTROLLER_ROM_SIZE = 256;
constexpr char DEFAULT_NAME_TEMPLATE[] = "z:Diskx.dsk";

uint8_t load_controller_rom(Machine& m, int slot) {
    return load_rom_file(m, "dsk.img", m.bus.memory_image + slot_rom_page(slot),
                         CONTROLLER_ROM_SIZE,
                         {ERR_MISSING_DISK_ROM, ERR_BAD_DISK_ROM_FILE, ERR_BAD_DISK_ROM_IMAGE});
}

void set_default_name(DiskDrive& d, int drive, int slot) {
    std::memcpy(d.image_name.data(), DEFAULT_NAME_TEMPLATE, sizeof DEFAULT_NAME_TEMPLATE);
    const char letter = static_cast<char>('A' + drive);
    d.image_name[0] = letter;
    d.image_name[1] = letter;
    d.image_name[6] = static_cast<char>('0' + slot);
}

// The name the drive starts with: the configured image (of the main controller), else the
// default name.
void set_start_name(Machine& m, DiskDrive& d, int drive, int slot) {
    const std::string& configured = m.config.disk_images[drive];
    if (slot != DISK_SLOT || configured.empty()) return set_default_name(d, drive, slot);
    d.image_name.fill('\0');
    configured.copy(d.image_name.data(), d.image_name.size() - 1);
}

const SectorOrder& order_of(const DiskDrive& d) {
    return d.layout.prodos_order ? prodos_sector_order : sector_order;
}

} // namespace

uint8_t disk_init(Machine& m, int slot) {
    if (const uint8_t error = load_controller_rom(m, slot); error != NO_CARD_ERROR) return error;
    DiskState& disk = slot_state<DiskState>(m.bus, slot);
    if (!disk.work_block) {
        disk.work_block = m.platform.reserve_memory(SECTOR_WORK_AREA_SIZE);
        disk.track_data_block = m.platform.reserve_memory(TRACK_DATA_BUFFER_SIZE);
        if (!disk.work_block || !disk.track_data_block) return ERR_NO_MEMORY;
        disk.sector_work_area = disk.work_block.get();
        disk.track_data_buffer = disk.track_data_block.get();
    }
    disk.drive_buffers_block = m.platform.reserve_memory(DRIVE_COUNT * NIBBLE_BUFFER_SIZE);
    if (!disk.drive_buffers_block) return ERR_NO_MEMORY;
    disk.controller.selected_drive = 0;
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        DiskDrive& d = disk.controller.drives[drive];
        set_start_name(m, d, drive, slot);
        d.status &= static_cast<uint8_t>(~DS_DISK_PRESENT);
        d.last_phase = 0;
        d.head_position = 0;
        d.nibble_position = 0;
        d.nibble_buffer = disk.drive_buffers_block.get() + drive * NIBBLE_BUFFER_SIZE;
    }
    disk.initialised = true;
    open_image(m, disk, 0);
    open_image(m, disk, 1);
    return NO_CARD_ERROR;
}

void open_image(Machine& m, DiskState& disk, int drive) {
    DiskDrive& d = disk.controller.drives[drive];
    // A second open without a close must not leak the handle or the modified track.
    if (d.file != NO_FILE) close_image(m, disk, drive);
    d.status = DS_DISK_PRESENT;
    d.track_length = TRACK_LENGTH_16;
    d.track_bytes = TRACK_BYTES_16;
    d.sectors_per_track = SECTORS_16;
    d.file = NO_FILE;
    d.layout = {};
    d.write_failure_reported = false;
    const std::string name = name_in_any_case(d.image_name.data());
    const ImageType type = image_type_for_name(name);
    const auto attributes = m.platform.file_attributes(name);
    if (!attributes) {
        d.status = 0;
    } else {
        // A WOZ image is never written back.
        bool read_only = (*attributes & FILE_ATTR_READ_ONLY) != 0 || type == ImageType::woz;
        const int handle = open_image_handle(m, disk, drive, name, read_only);
        if (handle < 0) {
            d.status = 0;
        } else {
            d.file = handle;
            if (*attributes & FILE_ATTR_SYSTEM) {
                d.status |= DS_13_SECTOR;
                d.track_length = TRACK_LENGTH_13;
                d.track_bytes = TRACK_BYTES_13;
                d.sectors_per_track = SECTORS_13;
            }
            if (read_only) d.status |= DS_WRITE_PROTECTED;
        }
    }
    d.image_format = disk.image_format_setting[drive];
    if (d.image_format == FORMAT_NIBBLES) {
        d.track_length = NIBBLE_TRACK_BYTES;
        d.track_bytes = NIBBLE_TRACK_BYTES;
    }
    if (d.file != NO_FILE) apply_image_type(m, disk, drive, type);
    // The head keeps its place on the ring, unless the ring became shorter than the place.
    if (d.nibble_position >= d.track_length) d.nibble_position = 0;
}

void close_image(Machine& m, DiskState& disk, int drive) {
    if (!disk.initialised) return;
    DiskDrive& d = disk.controller.drives[drive];
    if (d.file != NO_FILE) {
        const uint8_t dirty = DS_TRACK_LOADED | DS_TRACK_MODIFIED;
        if ((d.status & dirty) == dirty) write_back_track(m, disk, drive);
        close_image_handle(m, disk, drive);
        speaker_click(m);
    }
    d.status &= static_cast<uint8_t>(~DS_DISK_PRESENT);
    d.file = NO_FILE;
}

void change_image(Machine& m, DiskState& disk, int drive, std::string_view name) {
    close_image(m, disk, drive);
    auto& field = disk.controller.drives[drive].image_name;
    field.fill('\0');
    name.copy(field.data(), field.size() - 1);
    // Before the controller starts there is no file to open; the name waits for it.
    if (disk.initialised) open_image(m, disk, drive);
}

void get_image_name(Machine&, DiskState& disk, int drive) {
    const auto& name = disk.controller.drives[drive].image_name;
    auto& buffer = disk.image_name_buffer;
    std::fill(buffer.begin(), buffer.end(), '\0');
    std::memcpy(buffer.data(), name.data(), ::strnlen(name.data(), name.size() - 1));
}

void set_image_name(Machine&, DiskState& disk, int drive) {
    auto& name = disk.controller.drives[drive].image_name;
    const auto& buffer = disk.image_name_buffer;
    // The editor gives at most 63 characters; a path from elsewhere may be longer.
    const std::size_t length = ::strnlen(buffer.data(), name.size() - 1);
    std::fill(name.begin(), name.end(), '\0');
    std::memcpy(name.data(), buffer.data(), length);
}

void load_track(Machine& m, DiskState& disk, int drive) {
    DiskDrive& d = disk.controller.drives[drive];
    read_track_bytes(m, disk, drive);
    if (d.image_format == FORMAT_NIBBLES)
        std::memcpy(d.nibble_buffer, disk.track_data_buffer, NIBBLE_TRACK_BYTES);
    else
        encode_track(static_cast<uint8_t>(d.head_position / 2), d.sectors_per_track,
                     (d.status & DS_13_SECTOR) != 0, disk.track_data_buffer, d.nibble_buffer,
                     disk.sector_work_area, order_of(d));
    d.status |= DS_TRACK_LOADED;
}

void write_back_track(Machine& m, DiskState& disk, int drive) {
    DiskDrive& d = disk.controller.drives[drive];
    d.status &= static_cast<uint8_t>(~DS_TRACK_MODIFIED);
    if (d.status & DS_WRITE_PROTECTED) return;
    uint8_t* buffer = disk.track_data_buffer;
    if (d.image_format == FORMAT_NIBBLES) {
        std::memcpy(buffer, d.nibble_buffer, NIBBLE_TRACK_BYTES);
    } else {
        // Sectors the decoder does not find keep this track's own bytes from the file, not
        // whatever track passed through the shared buffer last.
        read_track_bytes(m, disk, drive);
        decode_track(d.nibble_buffer, d.track_length, (d.status & DS_13_SECTOR) != 0, buffer,
                     disk.sector_work_area, order_of(d));
    }
    write_track_bytes(m, disk, drive);
}

std::string drive_words(int slot, int drive) {
    const std::string number = std::to_string(drive + 1);
    if (slot == DISK_SLOT) return "Drive " + number;
    return "Slot " + std::to_string(slot) + " drive " + number;
}

void disk_close_all(Machine& m) {
    for (CardState& state : m.cards)
        if (DiskState* disk = std::get_if<DiskState>(&state))
            for (int drive = 0; drive < DRIVE_COUNT; ++drive)
                close_image(m, *disk, drive);
}

} // namespace kelvaron
