// The drive's side of the image formats: what an image's type adds to opening it, and the
// file bytes of one track on their way between the file (or the tracks held in memory) and
// track_data_buffer.
#pragma once

#include "cards/disk/image_format.h"

namespace kelvaron {

struct Machine;
struct DiskState;

// Opens the drive's image file for writing under an advisory lock, or for reading when
// read_only is set or another program holds the lock (which is said on standard error, and
// makes read_only true). Returns the handle, or -1.
int open_image_handle(Machine& m, DiskState& disk, int drive, const std::string& name,
                      bool& read_only);

// After the open steps of a headerless image: a type by extension sets the image format and
// layout, reads a 2IMG header or a whole WOZ image. A damaged or unsupported image is
// refused with one line on standard error and leaves the drive empty.
void apply_image_type(Machine& m, DiskState& disk, int drive, ImageType type);

// Fills track_data_buffer with the bytes of the track under the head; bytes that do not
// arrive are 0 in a sector image and $FF (sync) in a nibble image.
void read_track_bytes(Machine& m, DiskState& disk, int drive);

// Writes track_data_buffer back as the track under the head. A track outside a fixed data
// area is not written; a failed seek or write is reported (see report_write_failure), and so
// is an image whose name no longer leads to its file, which is then kept beside the name.
void write_track_bytes(Machine& m, DiskState& disk, int drive);

// Closes the drive's file; a failed close of a writable image is reported.
void close_image_handle(Machine& m, DiskState& disk, int drive);

} // namespace kelvaron
