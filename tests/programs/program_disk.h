// The disk builder of the test programs: a cc65 program (an AppleSingle file that loads at
// $0803) and our boot sector, laid out as a 16-sector disk image in DOS 3.3 sector order,
// in the sector slots the boot sector reads (see boot_loader.s).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvaron::test {

struct AppleProgram {
    uint16_t load_address = 0;
    std::vector<uint8_t> bytes;
};

// The data fork and the load address (the ProDOS auxiliary type) of an AppleSingle file;
// nothing when the file is not one or lacks either entry.
std::optional<AppleProgram> read_apple_single(const std::vector<uint8_t>& file);

// The disk image, or an error message: the boot sector must be one sector, the program
// must load at $0803 and fit on the disk.
struct ProgramDisk {
    std::vector<uint8_t> image;
    std::string error;
};
ProgramDisk program_disk(const std::vector<uint8_t>& boot_sector, const AppleProgram& program);

} // namespace kelvaron::test
