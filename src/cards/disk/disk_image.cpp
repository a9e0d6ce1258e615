/*
 * Turns the bytes of an image file into one common in-memory disk and back into a file. Reading
 * picks a path by type: plain track files go straight to a size check and copy, 2IMG files have
 * their header parsed first, and WOZ files are unpacked into nibble tracks. Writing first converts
 * the disk to the content the target type keeps, then applies sector order and header. In memory,
 * sectors stay in DOS order, so ProDOS order exists only at the file boundary. Failures come back
 * as text in the result, and an empty error means success.
 */
#include "cards/disk/disk_image.h"

#include "cards/disk/woz.h"

#include <algorithm>
#include <cstring>

namespace kelvaron {
namespace {

constexpr uint8_t SYNC = 0xFF;

bool is_sectors(DiskImage::Content content) {
    return content != DiskImage::Content::nibbles;
}

bool thirteen(DiskImage::Content content) {
    return content == DiskImage::Content::sectors_13;
}

// Copies whole tracks between file order and DOS order; to_file chooses the direction.
void reorder(const uint8_t* from, uint8_t* to, int tracks, const SectorOrder& file_order,
             bool to_file) {
    // The two buffers must not overlap: a sector copied to its new place could overwrite one that
    // is still to be read.
    for (int t = 0; t < tracks; ++t) {
        const std::size_t base = static_cast<std::size_t>(t) * TRACK_BYTES_16;
        // Both tables are indexed by the same p, which pairs the two places one sector has in the
        // two layouts.
        for (int p = 0; p < SECTORS_16; ++p) {
            const std::size_t dos = base + sector_order[p] * SECTOR_BYTES;
            const std::size_t file = base + file_order[p] * SECTOR_BYTES;
            std::memcpy(to + (to_file ? file : dos), from + (to_file ? dos : file), SECTOR_BYTES);
        }
    }
}

// Copies the data, so the caller's buffer is needed only during the call. The description is taken
// over by move.
DiskImageResult headerless(const uint8_t* data, std::size_t size, DiskImage::Content content,
                           bool prodos_order, std::string description) {
    DiskImageResult result;
    const std::size_t track_bytes = track_size(content);
    // Zero needs its own test because 0 % track_bytes is 0 and would pass as a disk without
    // tracks. With 4096-byte tracks, 143360 bytes give 35 tracks, while 143488 leave 128 over and
    // are refused.
    if (size == 0 || size % track_bytes != 0) {
        result.error = std::to_string(size) + " bytes, not a whole number of " +
                       std::to_string(track_bytes) + "-byte tracks";
        return result;
    }
    DiskImage& image = result.image;
    image.content = content;
    image.tracks = static_cast<int>(size / track_bytes);
    image.bytes.assign(data, data + size);
    // Reads from the caller's bytes, not from the copy just made, since reorder cannot work in
    // place. The assign above has already given the target its full size.
    if (prodos_order) reorder(data, image.bytes.data(), image.tracks, prodos_sector_order, false);
    image.description = std::move(description);
    return result;
}

DiskImageResult from_two_img(const std::vector<uint8_t>& file) {
    const TwoImgResult header = read_two_img_header(file.data(), file.size(), file.size());
    if (!header.error.empty()) return {{}, header.error};
    const TwoImgLayout& layout = header.layout;
    const uint8_t* data = file.data() + layout.data_offset;
    switch (layout.order) {
    case TwoImgLayout::dos:
        // The lock survives only as a word in the description; DiskImage has no field for it.
        return headerless(data, layout.data_length, DiskImage::Content::sectors_16, false,
                          "2IMG image, DOS order" + std::string(layout.locked ? ", locked" : ""));
    case TwoImgLayout::prodos:
        return headerless(data, layout.data_length, DiskImage::Content::sectors_16, true,
                          "2IMG image, ProDOS order" +
                              std::string(layout.locked ? ", locked" : ""));
    case TwoImgLayout::nibbles: break;
    }
    return headerless(data, layout.data_length, DiskImage::Content::nibbles, false,
                      "2IMG image, nibbles" + std::string(layout.locked ? ", locked" : ""));
}

DiskImageResult from_woz(const std::vector<uint8_t>& file) {
    DiskImageResult result;
    std::vector<uint8_t> tracks(WOZ_TRACKS_BYTES);
    const WozResult woz = read_woz(file.data(), file.size(), tracks.data());
    if (!woz.error.empty()) {
        result.error = woz.error;
        return result;
    }
    DiskImage& image = result.image;
    image.content = DiskImage::Content::nibbles;
    // Keeps at least 35 tracks even when the image uses fewer: 30 used tracks give 35, and 40 give
    // 40.
    image.tracks = std::max(STANDARD_TRACKS, woz.tracks_used);
    // The byte count must equal tracks × 6656, because converted steps through the tracks by that
    // stride.
    tracks.resize(static_cast<std::size_t>(image.tracks) * NIBBLE_TRACK_BYTES);
    image.bytes = std::move(tracks);
    // The fourth byte of a WOZ file is its version digit as a character, so it goes into the text
    // unchanged.
    image.description = std::string("WOZ ") + static_cast<char>(file[3]) + " image, 5.25-inch";
    return result;
}

} // namespace

// The size is both the divisor that headerless checks files with and the stride converted uses
// between tracks.
std::size_t track_size(DiskImage::Content content) {
    switch (content) {
    case DiskImage::Content::sectors_16: return TRACK_BYTES_16;
    case DiskImage::Content::sectors_13: return TRACK_BYTES_13;
    case DiskImage::Content::nibbles: break;
    }
    return NIBBLE_TRACK_BYTES;
}

DiskImage::Content content_of(ImageType type) {
    switch (type) {
    case ImageType::thirteen_sector: return DiskImage::Content::sectors_13;
    case ImageType::nibbles:
    case ImageType::woz: return DiskImage::Content::nibbles;
    // Also catches unknown, so a caller has to turn that type away first, as file_from_disk_image
    // does.
    default: return DiskImage::Content::sectors_16;
    }
}

// There is no default case, so a compiler that checks enum switches can point out a new type left
// unhandled here. Unknown leaves the switch for the error at the end.
DiskImageResult disk_image_from_file(ImageType type, const std::vector<uint8_t>& file) {
    switch (type) {
    case ImageType::unknown: break;
    case ImageType::dsk:
    case ImageType::dos_order:
        return headerless(file.data(), file.size(), DiskImage::Content::sectors_16, false,
                          "sector image, DOS order");
    case ImageType::prodos_order:
        return headerless(file.data(), file.size(), DiskImage::Content::sectors_16, true,
                          "sector image, ProDOS order");
    case ImageType::thirteen_sector:
        return headerless(file.data(), file.size(), DiskImage::Content::sectors_13, false,
                          "13-sector image");
    case ImageType::nibbles:
        return headerless(file.data(), file.size(), DiskImage::Content::nibbles, false,
                          "nibble image");
    case ImageType::two_img: return from_two_img(file);
    case ImageType::woz: return from_woz(file);
    }
    return {{}, std::string("no image extension (") + KNOWN_IMAGE_EXTENSIONS + ")"};
}

DiskImageResult converted(const DiskImage& image, DiskImage::Content content) {
    DiskImageResult result;
    // Must come before the test below, which would otherwise refuse 16 sectors to 16 sectors as
    // well. The result is a full copy.
    if (image.content == content) {
        result.image = image;
        return result;
    }
    if (is_sectors(image.content) && is_sectors(content)) {
        result.error = "13-sector and 16-sector disks do not convert into each other";
        return result;
    }
    DiskImage& out = result.image;
    out.content = content;
    out.tracks = image.tracks;
    out.description = image.description;
    const std::size_t out_track = track_size(content);
    const std::size_t in_track = track_size(image.content);
    // Filled before the loop because the codec may leave part of a track untouched: the rest of an
    // encoded track stays $FF, and a sector that does not decode stays zero.
    out.bytes.assign(static_cast<std::size_t>(out.tracks) * out_track,
                     content == DiskImage::Content::nibbles ? SYNC : 0);
    uint8_t work[SECTOR_WORK_AREA_SIZE];
    for (int t = 0; t < image.tracks; ++t) {
        // Input and output tracks differ in size, so each has its own offset: for 16 sectors to
        // nibbles, track 2 is read at 8192 and written at 13312.
        const uint8_t* in = image.bytes.data() + static_cast<std::size_t>(t) * in_track;
        uint8_t* place = out.bytes.data() + static_cast<std::size_t>(t) * out_track;
        if (content == DiskImage::Content::nibbles) {
            const bool is_13 = thirteen(image.content);
            // No sector order is passed, unlike in the drive's load_track: the bytes here are in
            // DOS order whatever the file used.
            encode_track(static_cast<uint8_t>(t), is_13 ? SECTORS_13 : SECTORS_16, is_13, in, place,
                         work);
        } else {
            // The mask of decoded sectors is not kept, so sectors that were not found raise no
            // error; decodable_sectors reports them.
            decode_track(in, NIBBLE_TRACK_BYTES, thirteen(content), place, work);
        }
    }
    return result;
}

// WOZ and unknown are refused before the conversion, since content_of would give an answer for
// both.
FileResult file_from_disk_image(ImageType type, const DiskImage& image) {
    FileResult result;
    if (type == ImageType::woz) {
        result.error = "WOZ images are only read; write a .nib or .dsk image instead";
        return result;
    }
    if (type == ImageType::unknown) {
        result.error = std::string("no image extension (") + KNOWN_IMAGE_EXTENSIONS + ")";
        return result;
    }
    const DiskImageResult disk = converted(image, content_of(type));
    if (!disk.error.empty()) {
        result.error = disk.error;
        return result;
    }
    const std::vector<uint8_t>& bytes = disk.image.bytes;
    // The reverse of the reorder done in headerless, so a ProDOS-order file that is read and
    // written again gets its sectors back in their places.
    if (type == ImageType::prodos_order) {
        result.bytes.resize(bytes.size());
        reorder(bytes.data(), result.bytes.data(), disk.image.tracks, prodos_sector_order, true);
        return result;
    }
    // The other headerless types store the tracks just as they lie in memory.
    if (type != ImageType::two_img) {
        result.bytes = bytes;
        return result;
    }
    // Only 2IMG has this limit; the types handled above take whatever track count the disk has.
    if (disk.image.tracks != STANDARD_TRACKS) {
        result.error =
            "a 2IMG image holds 35 tracks, this disk has " + std::to_string(disk.image.tracks);
        return result;
    }
    const bool nibbles = disk.image.content == DiskImage::Content::nibbles;
    result.bytes.resize(TWO_IMG_HEADER_BYTES + bytes.size());
    // Sectors leave in ProDOS order even if they came from a DOS-order 2IMG file. The order named
    // in the header has to match the reorder below.
    write_two_img_header(nibbles ? TwoImgLayout::nibbles : TwoImgLayout::prodos,
                         result.bytes.data());
    if (nibbles)
        std::copy(bytes.begin(), bytes.end(), result.bytes.begin() + TWO_IMG_HEADER_BYTES);
    else
        reorder(bytes.data(), result.bytes.data() + TWO_IMG_HEADER_BYTES, disk.image.tracks,
                prodos_sector_order, true);
    return result;
}

// The image's own content is not compared with thirteen_sector, so a nibble image can be tried
// with both sector counts. A sector image is encoded first and then decoded again.
std::vector<uint16_t> decodable_sectors(const DiskImage& image, bool thirteen_sector) {
    std::vector<uint16_t> masks;
    const DiskImageResult nibbles = converted(image, DiskImage::Content::nibbles);
    if (!nibbles.error.empty()) return masks;
    // One 16-sector track is also big enough for 13 sectors. Each track overwrites the last, as
    // only the masks are wanted: a full track gives 0xFFFF for 16 sectors and 0x1FFF for 13.
    std::vector<uint8_t> sectors(TRACK_BYTES_16);
    uint8_t work[SECTOR_WORK_AREA_SIZE];
    for (int t = 0; t < image.tracks; ++t)
        masks.push_back(decode_track(nibbles.image.bytes.data() +
                                         static_cast<std::size_t>(t) * NIBBLE_TRACK_BYTES,
                                     NIBBLE_TRACK_BYTES, thirteen_sector, sectors.data(), work));
    return masks;
}

} // namespace kelvaron
