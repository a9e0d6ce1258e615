// The one check an image passes before it goes into a drive, whichever way it comes (the
// settings, a drop on the window, the picker, a script): a path to a readable regular file
// with an image extension, long enough for a track, whose header (2IMG) or contents (WOZ) are
// accepted.
#pragma once

#include <string>

namespace kelvaron {

// Why the file cannot go into a drive, in a few words naming it; empty when it can.
std::string image_problem(const std::string& path);

} // namespace kelvaron
