// Whole disk images in memory, for conversions between the file formats: a disk is either
// sectors (16 or 13 a track, each track's sectors in DOS order) or nibble tracks of 6656
// bytes. Reading a file of a known type gives such a disk; writing lays it out in a type's
// own order and header. Sectors become nibbles through the track encoder and nibbles sectors
// through the decoder, as the drive does.
#pragma once

#include "cards/disk/image_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvaron {

struct DiskImage {
    enum class Content : uint8_t { sectors_16, sectors_13, nibbles };
    Content content = Content::sectors_16;
    int tracks = 0;
    // Sector images: track t's sector f at (t × sectors + f) × 256; nibble images: track t at
    // t × 6656.
    std::vector<uint8_t> bytes;
    // What the file was, in words, e.g. "2IMG image, ProDOS order".
    std::string description;
};

struct DiskImageResult {
    DiskImage image;
    std::string error;
};

// The bytes a track of this content takes in memory.
std::size_t track_size(DiskImage::Content content);

// The disk a file of the given type (not unknown) holds.
DiskImageResult disk_image_from_file(ImageType type, const std::vector<uint8_t>& file);

// The disk in the other content: nibbles from sectors (each track encoded and padded with
// $FF), sectors from nibbles (each track decoded over zero bytes). 13 and 16 sectors do not
// convert into each other.
DiskImageResult converted(const DiskImage& image, DiskImage::Content content);

// The file of the given type that holds the disk; an error for WOZ (never written) and for
// a disk the type cannot hold.
struct FileResult {
    std::vector<uint8_t> bytes;
    std::string error;
};
FileResult file_from_disk_image(ImageType type, const DiskImage& image);

// The content a file type keeps: sectors of 16 or 13, or nibbles.
DiskImage::Content content_of(ImageType type);

// Which sectors of each track decode with a good checksum: one 16-bit mask per track,
// bit p for physical sector p, for the given sector count.
std::vector<uint16_t> decodable_sectors(const DiskImage& image, bool thirteen_sector);

} // namespace kelvaron
