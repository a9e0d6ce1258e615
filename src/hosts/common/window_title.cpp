/*
 * Builds the title from the emulator's drive list, passing over drives outside the main disk slot.
 */
#include "hosts/common/window_title.h"

#include "machine/emulator.h"

namespace kelvaron {

std::string window_title(const Emulator& emulator) {
    std::string title = "Kelvaron - ";
    for (const DriveView& d : emulator.drives()) {
        if (d.slot != MAIN_DISK_SLOT) continue;
        // Drives count from 0 inside and from 1 in the title; only drive 0 goes without the
        // separating blanks.
        if (d.drive != 0) title += "  ";
        title += std::to_string(d.drive + 1) + ": ";
        if (d.image.empty()) {
            title += "(empty)";
            continue;
        }
        const auto slash = d.image.find_last_of('/');
        // "/disks/a.dsk" becomes "a.dsk"; a path without a slash stays whole.
        title += slash == std::string::npos ? d.image : d.image.substr(slash + 1);
        if (d.write_protected) title += " [locked]";
    }
    return title;
}

} // namespace kelvaron
