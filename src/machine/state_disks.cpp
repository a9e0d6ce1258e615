#include "machine/state_disks.h"

#include "cards/disk/drives.h"
#include "cards/disk/image_file.h"
#include "machine/crc32.h"
#include "machine/machine.h"
#include "platform/platform.h"

#include <optional>
#include <vector>

namespace kelvaron {
namespace {

constexpr std::size_t DIGEST_CHUNK = 64 * 1024;

struct ImageDigest {
    uint64_t size = 0;
    uint32_t crc = 0;
};

// The whole file behind the handle, or as much of it as tells that it is longer than limit
// bytes; nothing when it cannot be read.
std::optional<ImageDigest> digest(Platform& platform, int handle, uint64_t limit = UINT64_MAX) {
    if (!platform.file_seek(handle, 0)) return std::nullopt;
    std::vector<uint8_t> chunk(DIGEST_CHUNK);
    ImageDigest result;
    for (;;) {
        const long got = platform.file_read(handle, chunk.data(), chunk.size());
        if (got < 0) return std::nullopt;
        result.crc = crc32({chunk.data(), static_cast<std::size_t>(got)}, result.crc);
        result.size += static_cast<uint64_t>(got);
        if (static_cast<std::size_t>(got) < chunk.size() || result.size > limit) break;
    }
    return result;
}

void leave_empty(DiskDrive& d) {
    d.status &= static_cast<uint8_t>(~(DS_DISK_PRESENT | DS_TRACK_LOADED | DS_TRACK_MODIFIED));
    d.file = NO_FILE;
}

} // namespace

std::string prepare_drives_for_saving(Machine& m, DiskState& disk,
                                      std::array<SavedDrive, DRIVE_COUNT>& saved) {
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        const DiskDrive& d = disk.controller.drives[drive];
        saved[drive].image_open = d.file != NO_FILE;
        if (!saved[drive].image_open) continue;
        const uint8_t dirty = DS_TRACK_LOADED | DS_TRACK_MODIFIED;
        if ((d.status & dirty) == dirty) write_back_track(m, disk, drive);
        const std::optional<ImageDigest> measured = digest(m.platform, d.file);
        if (!measured) return "the image of drive " + std::to_string(drive + 1) + " cannot be read";
        saved[drive].image_size = measured->size;
        saved[drive].image_crc = measured->crc;
    }
    return {};
}

std::string reopen_image(Machine& m, DiskState& disk, int slot, int drive,
                         const SavedDrive& saved) {
    DiskDrive& d = disk.controller.drives[drive];
    d.file = NO_FILE;
    if (!saved.image_open) return {};
    const std::string name(d.image_name.data());
    const std::string left_empty = drive_words(slot, drive) + " left empty: " + name;
    // Only a regular file was ever saved as an image: a device or a FIFO named by the state
    // is not opened, so that it can neither block the load nor feed it without end.
    switch (m.platform.file_kind(name)) {
    case FileKind::missing: leave_empty(d); return left_empty + " is missing";
    case FileKind::other: leave_empty(d); return left_empty + " is not a regular file";
    case FileKind::regular: break;
    }
    // As the drive opens an image: under its lock, which another program may hold by now.
    bool read_only = (d.status & DS_WRITE_PROTECTED) != 0;
    const int handle = open_image_handle(m, disk, drive, name, read_only);
    if (handle < 0) {
        leave_empty(d);
        if (!m.platform.file_attributes(name)) return left_empty + " is missing";
        return left_empty + " can no longer be opened for writing";
    }
    const std::optional<ImageDigest> now = digest(m.platform, handle, saved.image_size);
    if (!now || now->size != saved.image_size || now->crc != saved.image_crc) {
        m.platform.file_close(handle);
        leave_empty(d);
        return left_empty + " has changed since the state was saved";
    }
    if (read_only) d.status |= DS_WRITE_PROTECTED;
    d.file = handle;
    // The image's type gives its layout again (a 2IMG header, a WOZ image's tracks).
    apply_image_type(m, disk, drive, image_type_for_name(name));
    return {};
}

} // namespace kelvaron
