// Image types by extension and the 2IMG header. The header is little-endian: "2IMG", the
// creator, header size, version, data format (0 DOS order, 1 ProDOS order, 2 nibbles), flags
// (bit 31 locked), ProDOS blocks, data offset and length, then the comment and the creator
// data. Left out: the volume number of bit 8 (the encoder writes volume 254 on every track)
// and the comment.
#include "cards/disk/image_format.h"

#include <array>
#include <cstring>

namespace kelvaron {
namespace {

struct Extension {
    std::string_view text;
    ImageType type;
};

// The endings are lower case because ends_with_folded folds only the name. Each starts with its
// dot, so none is the tail of another (".2mg" does not match "x.2img") and the order of the rows
// does not matter.
constexpr std::array<Extension, 8> EXTENSIONS{{
    {".dsk", ImageType::dsk},
    {".do", ImageType::dos_order},
    {".po", ImageType::prodos_order},
    {".d13", ImageType::thirteen_sector},
    {".nib", ImageType::nibbles},
    {".2mg", ImageType::two_img},
    {".2img", ImageType::two_img},
    {".woz", ImageType::woz},
}};

constexpr uint32_t LOCKED_FLAG = 0x80000000u;
constexpr uint32_t PRODOS_BLOCK_BYTES = 512;
constexpr uint32_t NIBBLE_IMAGE_BYTES = STANDARD_TRACKS * NIBBLE_TRACK_BYTES;
constexpr char CREATOR[] = "KLVR";

// Starts at the highest byte and shifts each lower one in behind it, so 40 00 00 00 gives 0x40 =
// 64. A count above 4 would push the top bytes out of the result.
uint32_t little_endian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Lowest byte first, the inverse of little_endian; with a count of 2 the upper half of value is
// dropped.
void put_little_endian(uint8_t* bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Folds only A to Z, and only in the name: an ending with a capital letter would never match.
bool ends_with_folded(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = tail[i];
        if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != ending[i]) return false;
    }
    return true;
}

} // namespace

ImageType image_type_for_name(std::string_view name) {
    for (const Extension& extension : EXTENSIONS)
        if (ends_with_folded(name, extension.text)) return extension.type;
    return ImageType::unknown;
}

// The layout is filled in as the checks go, so after a refusal it may hold rejected values;
// callers must look at error first.
TwoImgResult read_two_img_header(const uint8_t* header, std::size_t available,
                                 std::size_t file_size) {
    TwoImgResult result;
    // Both sizes count: a short read can leave fewer header bytes than the file's size promises.
    if (available < TWO_IMG_HEADER_BYTES || file_size < TWO_IMG_HEADER_BYTES) {
        result.error = "too short for a 2IMG header";
        return result;
    }
    if (std::memcmp(header, "2IMG", 4) != 0) {
        result.error = "no 2IMG header";
        return result;
    }
    const uint32_t format = little_endian(header + 12, 4);
    const uint32_t flags = little_endian(header + 16, 4);
    const uint32_t blocks = little_endian(header + 20, 4);
    TwoImgLayout& layout = result.layout;
    layout.data_offset = little_endian(header + 24, 4);
    layout.data_length = little_endian(header + 28, 4);
    layout.locked = (flags & LOCKED_FLAG) != 0;
    // Must come before the cast: Order is one byte wide, so a format of 256 would turn into 0 and
    // pass as DOS order.
    if (format > TwoImgLayout::nibbles) {
        result.error = "unknown 2IMG data format " + std::to_string(format);
        return result;
    }
    layout.order = static_cast<TwoImgLayout::Order>(format);
    // Some writers give ProDOS images only their block count.
    if (layout.data_length == 0 && layout.order == TwoImgLayout::prodos)
        layout.data_length = blocks * PRODOS_BLOCK_BYTES;
    const uint32_t wanted =
        layout.order == TwoImgLayout::nibbles ? NIBBLE_IMAGE_BYTES : STANDARD_SECTOR_IMAGE_BYTES;
    // The length must match exactly, since apply_two_img sets STANDARD_TRACKS tracks for any
    // accepted header and track offsets are computed from that.
    if (layout.data_length != wanted) {
        result.error = "holds " + std::to_string(layout.data_length) +
                       " bytes of data; only 5.25-inch disks are taken (" + std::to_string(wanted) +
                       " bytes)";
        return result;
    }
    // An offset of 0 is refused here too, not taken as "right after the header".
    if (layout.data_offset < TWO_IMG_HEADER_BYTES) {
        result.error = "its data area overlaps the header";
        return result;
    }
    // Added in 64 bits: in 32 bits an offset of 0xFFFFFFFF would wrap the sum to data_length - 1
    // and pass. Bytes after the data area are allowed.
    if (static_cast<uint64_t>(layout.data_offset) + layout.data_length > file_size) {
        result.error = "truncated: the data area runs past the end of the file";
        return result;
    }
    return result;
}

// The caller provides room for TWO_IMG_HEADER_BYTES. Fields not set below stay zero, so the flags
// read back as unlocked, and read_two_img_header accepts the result once the data follows it.
void write_two_img_header(TwoImgLayout::Order order, uint8_t* header) {
    std::memset(header, 0, TWO_IMG_HEADER_BYTES);
    std::memcpy(header, "2IMG", 4);
    std::memcpy(header + 4, CREATOR, 4);
    put_little_endian(header + 8, TWO_IMG_HEADER_BYTES, 2);
    put_little_endian(header + 10, 1, 2);
    put_little_endian(header + 12, order, 4);
    const uint32_t length =
        order == TwoImgLayout::nibbles ? NIBBLE_IMAGE_BYTES : STANDARD_SECTOR_IMAGE_BYTES;
    // The block count goes only into ProDOS images, the one order for which the reader falls back
    // on it.
    if (order == TwoImgLayout::prodos)
        put_little_endian(header + 20, length / PRODOS_BLOCK_BYTES, 4);
    put_little_endian(header + 24, TWO_IMG_HEADER_BYTES, 4);
    put_little_endian(header + 28, length, 4);
}

} // namespace kelvaron
