#include "hosts/common/window_title.h"

#include "machine/machine.h"

#include <cstring>

namespace kelvaron {

std::string window_title(const Machine& m) {
    std::string title = "Kelvaron - ";
    for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
        const DiskDrive& d = m.disk.controller.drives[drive];
        if (drive != 0) title += "  ";
        title += std::to_string(drive + 1) + ": ";
        if ((d.status & DS_DISK_PRESENT) == 0) {
            title += "(empty)";
            continue;
        }
        const std::string name(d.image_name.data(),
                               ::strnlen(d.image_name.data(), d.image_name.size()));
        const auto slash = name.find_last_of('/');
        title += slash == std::string::npos ? name : name.substr(slash + 1);
        if ((d.status & DS_WRITE_PROTECTED) != 0) title += " [locked]";
    }
    return title;
}

} // namespace kelvaron
