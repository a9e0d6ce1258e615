// Image files by type. Headerless images keep track t at t × track bytes, sector images in
// DOS or ProDOS order; a 2IMG image keeps its 35 tracks in the data area its header gives,
// and nothing is written outside it; a WOZ image is read whole when it opens, its tracks held
// in memory as nibbles, and never written. Images opened for writing hold an advisory lock.
// A failed write-back is told once per opened image and makes the run's exit code 1; the
// machine goes on, the file keeps what it had. So does a write-back to an image deleted or
// replaced while in the drive, whose writes are kept beside its name (moved_image.h).
#include "cards/disk/image_file.h"

#include "cards/disk/moved_image.h"
#include "cards/disk/woz.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>

namespace kelvaron {
namespace {

constexpr uint8_t SYNC = 0xFF;

std::string quoted_name(const DiskDrive& d) {
    return "disk image \"" + std::string(d.image_name.data()) + "\"";
}

// what: what went wrong, right after the image's name.
void report_write_trouble(Machine& m, DiskState& disk, int drive, const std::string& what) {
    disk.write_failed = true;
    DiskDrive& d = disk.controller.drives[drive];
    if (d.write_failure_reported) return;
    d.write_failure_reported = true;
    notify(m, {Notification::Kind::message, -1, drive, d.image_name.data(), quoted_name(d) + what});
}

// what: the failed step and the track, e.g. "writing track 17 failed".
void report_write_failure(Machine& m, DiskState& disk, int drive, const std::string& what) {
    report_write_trouble(m, disk, drive, ": " + what + "; changes to it may be lost");
}

std::string track_words(int track) {
    return "track " + std::to_string(track);
}

void refuse(Machine& m, DiskState& disk, int drive, const std::string& why) {
    DiskDrive& d = disk.controller.drives[drive];
    notify(m, {Notification::Kind::image_refused, -1, drive, d.image_name.data(),
               quoted_name(d) + " is refused: " + why});
    m.platform.file_close(d.file);
    d.file = NO_FILE;
    d.status = 0;
    disk.held_tracks[drive].reset();
}

void set_sector_format(DiskDrive& d) {
    d.image_format = FORMAT_SECTORS;
    d.track_length = TRACK_LENGTH_16;
    d.track_bytes = TRACK_BYTES_16;
}

void set_nibble_format(DiskDrive& d) {
    d.image_format = FORMAT_NIBBLES;
    d.track_length = NIBBLE_TRACK_BYTES;
    d.track_bytes = NIBBLE_TRACK_BYTES;
}

// Reads the whole file from its start; false when it does not all arrive.
bool read_whole(Machine& m, int handle, uint8_t* destination, std::size_t size) {
    return m.platform.file_seek(handle, 0) &&
           m.platform.file_read(handle, destination, size) == static_cast<long>(size);
}

void apply_two_img(Machine& m, DiskState& disk, int drive) {
    DiskDrive& d = disk.controller.drives[drive];
    uint8_t header[TWO_IMG_HEADER_BYTES] = {};
    const long size = m.platform.file_size(d.file);
    long got = 0;
    if (m.platform.file_seek(d.file, 0)) got = m.platform.file_read(d.file, header, sizeof header);
    const TwoImgResult result =
        read_two_img_header(header, static_cast<std::size_t>(std::max(0L, got)),
                            static_cast<std::size_t>(std::max(0L, size)));
    if (!result.error.empty()) return refuse(m, disk, drive, result.error);
    if (result.layout.order == TwoImgLayout::nibbles)
        set_nibble_format(d);
    else
        set_sector_format(d);
    d.layout.prodos_order = result.layout.order == TwoImgLayout::prodos;
    d.layout.data_offset = result.layout.data_offset;
    d.layout.data_tracks = STANDARD_TRACKS;
    if (result.layout.locked) d.status |= DS_WRITE_PROTECTED;
}

void apply_woz(Machine& m, DiskState& disk, int drive) {
    DiskDrive& d = disk.controller.drives[drive];
    const long size = m.platform.file_size(d.file);
    if (size < 0) return refuse(m, disk, drive, "its size cannot be read");
    if (const std::string error = woz_size_error(static_cast<std::size_t>(size)); !error.empty())
        return refuse(m, disk, drive, error);
    MemoryBlock file = m.platform.reserve_memory(static_cast<std::size_t>(size) + 1);
    MemoryBlock tracks = m.platform.reserve_memory(WOZ_TRACKS_BYTES);
    if (!file || !tracks) return refuse(m, disk, drive, "not enough memory for its tracks");
    if (!read_whole(m, d.file, file.get(), static_cast<std::size_t>(size)))
        return refuse(m, disk, drive, "it cannot be read");
    const WozResult result = read_woz(file.get(), static_cast<std::size_t>(size), tracks.get());
    if (!result.error.empty()) return refuse(m, disk, drive, result.error);
    set_nibble_format(d);
    d.layout.held = true;
    d.layout.data_tracks = WOZ_TRACKS;
    d.status |= DS_WRITE_PROTECTED;
    disk.held_tracks[drive] = std::move(tracks);
}

long track_offset(const DiskDrive& d, int track) {
    return static_cast<long>(d.layout.data_offset) + static_cast<long>(track) * d.track_bytes;
}

bool track_in_image(const DiskDrive& d, int track) {
    return d.layout.data_tracks == 0 || track < d.layout.data_tracks;
}

} // namespace

int open_image_handle(Machine& m, DiskState& disk, int drive, const std::string& name,
                      bool& read_only) {
    if (read_only) return m.platform.file_open(name, FileAccess::read);
    const int handle = m.platform.file_open(name, FileAccess::read_write);
    if (handle >= 0 && m.platform.file_lock(handle)) return handle;
    if (handle >= 0) {
        m.platform.file_close(handle);
        const DiskDrive& d = disk.controller.drives[drive];
        notify(m, {Notification::Kind::message, -1, drive, d.image_name.data(),
                   quoted_name(d) + " is locked by another program; it opens write-protected"});
    }
    read_only = true;
    return m.platform.file_open(name, FileAccess::read);
}

void apply_image_type(Machine& m, DiskState& disk, int drive, ImageType type) {
    DiskDrive& d = disk.controller.drives[drive];
    switch (type) {
    case ImageType::unknown:
    case ImageType::dsk:
    case ImageType::thirteen_sector: break;
    case ImageType::dos_order: set_sector_format(d); break;
    case ImageType::prodos_order:
        set_sector_format(d);
        d.layout.prodos_order = true;
        break;
    case ImageType::nibbles: set_nibble_format(d); break;
    case ImageType::two_img: apply_two_img(m, disk, drive); break;
    case ImageType::woz: apply_woz(m, disk, drive); break;
    }
}

void read_track_bytes(Machine& m, DiskState& disk, int drive) {
    const DiskDrive& d = disk.controller.drives[drive];
    uint8_t* buffer = disk.track_data_buffer;
    const int track = d.head_position / 2;
    long got = 0;
    if (d.layout.held) {
        if (track < WOZ_TRACKS) {
            std::memcpy(buffer, disk.held_tracks[drive].get() + track * NIBBLE_TRACK_BYTES,
                        NIBBLE_TRACK_BYTES);
            got = NIBBLE_TRACK_BYTES;
        }
    } else if (d.file != NO_FILE && track_in_image(d, track) &&
               m.platform.file_seek(d.file, track_offset(d, track))) {
        got = std::max(0L, m.platform.file_read(d.file, buffer, d.track_bytes));
    }
    const uint8_t missing = d.image_format == FORMAT_NIBBLES ? SYNC : 0;
    std::memset(buffer + got, missing, d.track_bytes - static_cast<std::size_t>(got));
}

void write_track_bytes(Machine& m, DiskState& disk, int drive) {
    const DiskDrive& d = disk.controller.drives[drive];
    const int track = d.head_position / 2;
    if (!track_in_image(d, track)) return;
    if (!m.platform.file_seek(d.file, track_offset(d, track)))
        report_write_failure(m, disk, drive, "seeking to " + track_words(track) + " failed");
    else if (m.platform.file_write(d.file, disk.track_data_buffer, d.track_bytes) != d.track_bytes)
        report_write_failure(m, disk, drive, "writing " + track_words(track) + " failed");
    else if (const std::string moved = keep_writes_of_moved_image(m.platform, d); !moved.empty())
        report_write_trouble(m, disk, drive, " " + moved);
}

void close_image_handle(Machine& m, DiskState& disk, int drive) {
    DiskDrive& d = disk.controller.drives[drive];
    const bool closed = m.platform.file_close_checked(d.file);
    if (!closed && !(d.status & DS_WRITE_PROTECTED))
        report_write_failure(
            m, disk, drive, "closing it failed (head on " + track_words(d.head_position / 2) + ")");
    d.file = NO_FILE;
    disk.held_tracks[drive].reset();
}

} // namespace kelvaron
