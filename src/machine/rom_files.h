// The ROM files (iip.img, dsk.img, ser.img): looked up in the machine's ROM folder, read
// whole or refused with their numbered errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaron {

struct Machine;

// The numbered errors of one ROM file: it cannot be opened, it is not a file that can be
// read (a read error, a folder, a FIFO), it is too short.
struct RomFileErrors {
    uint8_t missing;
    uint8_t bad_file;
    uint8_t bad_image;
};

// The ROM's path: a plain name in the current folder, or in the configured ROM folder.
std::string rom_file_path(const Machine& m, const char* name);

// Reads the first size bytes of the ROM file into destination; a longer file is accepted.
// Returns the fitting error code otherwise, NO_CARD_ERROR when it worked.
uint8_t load_rom_file(Machine& m, const char* name, uint8_t* destination, std::size_t size,
                      const RomFileErrors& errors);

} // namespace kelvaron
