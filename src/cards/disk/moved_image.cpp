/*
 * Asks after a track write whether the image's name still leads to the open handle. If not, the
 * whole file is read back through that handle, which still reaches the written data, and stored
 * under the suffixed name; each later write repeats this, so the copy stays current.
 */
#include "cards/disk/moved_image.h"

#include "cards/disk/disk_state.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelvaron {

std::string keep_writes_of_moved_image(Platform& platform, const DiskDrive& d) {
    const std::string name(d.image_name.data());
    if (platform.file_still_named(d.file, name)) return {};
    const std::string saved = name + SAVED_IMAGE_SUFFIX;
    const long size = platform.file_size(d.file);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max(0L, size)));
    // A negative size counts as failure, though the buffer above is clamped to empty for it; the
    // first failing step skips the rest, so a partial read is never stored.
    const bool kept = size >= 0 && platform.file_seek(d.file, 0) &&
                      platform.file_read(d.file, bytes.data(), bytes.size()) == size &&
                      platform.file_replace(saved, bytes.data(), bytes.size());
    const std::string what = "was deleted or replaced while in the drive; ";
    if (kept) return what + "its writes are kept in \"" + saved + "\"";
    return what + "keeping its writes in \"" + saved + "\" failed; changes to it may be lost";
}

} // namespace kelvaron
