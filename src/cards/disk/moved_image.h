// An image whose name stopped leading to its open file while it was in the drive: deleted, or
// another file moved onto the name. Writes to it would reach a file nobody can open again, so
// the whole open file, the writes included, goes beside the name as NAME.kelvaron-saved.
#pragma once

#include <string>

namespace kelvaron {

class Platform;
struct DiskDrive;

constexpr char SAVED_IMAGE_SUFFIX[] = ".kelvaron-saved";

// After a track was written to the drive's open file: nothing while the image's name still
// leads to that file; otherwise the file is kept beside the name, and what to tell after the
// image's name comes back ("was deleted or replaced while in the drive; ...").
std::string keep_writes_of_moved_image(Platform& platform, const DiskDrive& d);

} // namespace kelvaron
