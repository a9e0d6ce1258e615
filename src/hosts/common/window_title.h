// The window's title: the program's name and the image in each drive, with a mark for one
// that is write-protected.
#pragma once

#include <string>

namespace kelvaron {

class Emulator;

// "Kelvaron - 1: AADisk6.dsk  2: (empty)", a drive's file by its name alone, "[locked]" after
// a write-protected one. Emulation thread.
std::string window_title(const Emulator& emulator);

} // namespace kelvaron
