// The disk images around a save state. Saving first writes every modified track back, then
// measures each open image (its size and the CRC-32 of its contents). Loading closes the
// machine's own images (their modified tracks written back) and opens the state's images
// again, but only one whose size and contents are still those measured: a changed or missing
// image leaves its drive empty.
#pragma once

#include "machine/saved_machine.h"

#include <string>

namespace kelvaron {

struct Machine;

// Writes back the modified tracks and fills in the image fields of saved; returns the reason
// when an image cannot be read, else nothing.
std::string prepare_drives_for_saving(Machine& m, DiskState& disk,
                                      std::array<SavedDrive, DRIVE_COUNT>& saved);

// Opens the drive's image as the state had it open, after the drive's record has been restored;
// returns the line that says why the drive was left empty instead, else nothing.
std::string reopen_image(Machine& m, DiskState& disk, int slot, int drive, const SavedDrive& saved);

} // namespace kelvaron
