// State of the Disk II controller and its two drives.
#pragma once

namespace kelvaron {

struct DiskState {
    bool initialised = false;
};

} // namespace kelvaron
