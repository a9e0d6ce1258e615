// Disk image formats, told apart by the file name's extension (any case): headerless sector
// images in DOS order (.dsk, .do) or ProDOS order (.po), 13-sector images (.d13), nibble images
// (.nib), 2IMG images with their 64-byte header (.2mg, .2img) and WOZ bit-stream images
// (.woz). Only 5.25-inch disks of 35 tracks are taken from a 2IMG header.
#pragma once

#include "cards/disk/nibble_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaron {

enum class ImageType : uint8_t {
    unknown, // no extension of the list: the drive panel's type setting decides
    dsk,     // DOS order, or nibbles when the panel says so (the default names' type)
    dos_order,
    prodos_order,
    thirteen_sector,
    nibbles,
    two_img,
    woz,
};

ImageType image_type_for_name(std::string_view name);

// The extensions the settings accept, for messages.
constexpr const char* KNOWN_IMAGE_EXTENSIONS = ".dsk, .do, .po, .d13, .nib, .2mg, .2img, .woz";

constexpr int STANDARD_TRACKS = 35;
constexpr std::size_t STANDARD_SECTOR_IMAGE_BYTES = STANDARD_TRACKS * TRACK_BYTES_16;
constexpr std::size_t TWO_IMG_HEADER_BYTES = 64;

// What a 2IMG header says: the order of its data area, where that area lies, and whether
// the image is locked.
struct TwoImgLayout {
    enum Order : uint8_t { dos = 0, prodos = 1, nibbles = 2 } order = dos;
    uint32_t data_offset = 0;
    uint32_t data_length = 0;
    bool locked = false;
};

struct TwoImgResult {
    TwoImgLayout layout;
    // Empty when the header is accepted; else why not.
    std::string error;
};

// Reads the header (the file's first TWO_IMG_HEADER_BYTES bytes, fewer when the file is
// shorter) of a file of file_size bytes.
TwoImgResult read_two_img_header(const uint8_t* header, std::size_t available,
                                 std::size_t file_size);

// A header for a 35-track image of the given order, its data right after the header.
void write_two_img_header(TwoImgLayout::Order order, uint8_t* header);

} // namespace kelvaron
