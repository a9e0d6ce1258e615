#include "cards/disk/drives.h"

namespace kelvaron {

void disk_close_all(Machine&) {}

} // namespace kelvaron
