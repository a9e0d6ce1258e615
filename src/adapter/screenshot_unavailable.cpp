// Builds without libpng (the web build, whose page saves its canvas itself) write no PNG: a
// screenshot asked of the machine is refused, and says so.
#include "adapter/screenshot.h"

namespace kelvaron {

bool write_frame_png(const Frame&, const std::string&) {
    return false;
}

} // namespace kelvaron
