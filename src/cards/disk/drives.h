// The Disk II's two drives and their image files: the controller's start-up, opening and
// closing images, and the traffic of one track between the file and the drive's nibble ring.
// Drives are numbered 0 (drive 1) and 1 (drive 2).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaron {

struct Machine;
struct DiskState;

// The card's init: loads the boot ROM from "dsk.img", reserves the buffers, opens both images.
uint8_t disk_init(Machine& m, int slot);

void open_image(Machine& m, DiskState& disk, int drive);
// Puts another image into the drive, as the drive panel does: the old image is written back
// and closed, then the new one opened under the given name (cut at the name's room).
void change_image(Machine& m, DiskState& disk, int drive, std::string_view name);
// Writes a modified track back, then closes the file; nothing before the controller started.
void close_image(Machine& m, DiskState& disk, int drive);
void get_image_name(Machine& m, DiskState& disk, int drive);
void set_image_name(Machine& m, DiskState& disk, int drive);

void load_track(Machine& m, DiskState& disk, int drive);
void write_back_track(Machine& m, DiskState& disk, int drive);

// "Drive 1" of the main controller, "Slot 5 drive 1" of another, as messages name a drive.
std::string drive_words(int slot, int drive);

// Closes the images of every Disk II, drive 1 before drive 2; nothing for a controller that
// never started.
void disk_close_all(Machine& m);

} // namespace kelvaron
