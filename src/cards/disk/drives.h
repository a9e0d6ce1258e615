// The two drives and their image files.
#pragma once

namespace kelvaron {

struct Machine;

// Closes the image of drive 1, then of drive 2; nothing when the controller never started.
void disk_close_all(Machine& m);

} // namespace kelvaron
