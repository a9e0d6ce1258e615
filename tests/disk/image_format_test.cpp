// Image types by extension, the 2IMG header, and whole-disk conversions between the formats.
#include "disk_fixture.h"

#include "cards/disk/disk_image.h"

#include <gtest/gtest.h>

namespace kelvaron::disk_test {
namespace {

TEST(ImageType, ComesFromTheExtensionInAnyCase) {
    // Only the text after the last dot counts, so archive.dsk.gz is unknown, and a name without a
    // dot is unknown even when it reads dsk. Directories in the path make no difference.
    const std::pair<const char*, ImageType> cases[] = {
        {"AADisk6.dsk", ImageType::dsk},
        {"game.DO", ImageType::dos_order},
        {"/a/b/prodos.Po", ImageType::prodos_order},
        {"old.d13", ImageType::thirteen_sector},
        {"raw.NIB", ImageType::nibbles},
        {"disk.2mg", ImageType::two_img},
        {"disk.2IMG", ImageType::two_img},
        {"flux.woz", ImageType::woz},
        {"noextension", ImageType::unknown},
        {"image.img", ImageType::unknown},
        {"dsk", ImageType::unknown},
        {"archive.dsk.gz", ImageType::unknown},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(image_type_for_name(name), type) << name;
}

TEST(ProdosOrder, PhysicalSectorsHoldTheBlockHalvesInTurn) {
    // Physical sector p holds file sector 0, 8, 1, 9, ... of a ProDOS-order track.
    const SectorOrder expected{0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
    // An even physical sector p holds file sector p / 2, and an odd one holds 8 + p / 2 rounded
    // down; physical sector 5, for example, holds 10.
    EXPECT_EQ(prodos_sector_order, expected);
}

// The declared length and the real number of data bytes are separate parameters, so a header can
// claim more than the file holds.
Bytes two_img(uint32_t format, uint32_t flags, uint32_t offset, uint32_t length,
              std::size_t data_bytes) {
    Bytes file(TWO_IMG_HEADER_BYTES, 0);
    write_two_img_header(TwoImgLayout::prodos, file.data());
    // Header fields are 32-bit little-endian. The ones set below replace those of the valid header
    // written first, while its other bytes, such as the magic, are kept.
    auto put = [&](std::size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(12, format);
    put(16, flags);
    put(24, offset);
    put(28, length);
    // Even with an offset of 16 the file is longer than the header, so resizing never cuts off the
    // fields just set.
    file.resize(offset + data_bytes, 0);
    return file;
}

// One header and its expected outcome; error is a fragment to look for in the message, not the
// whole message.
struct HeaderCase {
    const char* name;
    Bytes file;
    const char* error; // empty: accepted
};

TEST(TwoImgHeader, AcceptsOnlyWholeFiveInchDisks) {
    const HeaderCase cases[] = {
        {"dos", two_img(0, 0, 64, 143360, 143360), ""},
        {"prodos_locked", two_img(1, 0x80000000u, 64, 143360, 143360), ""},
        {"nibbles_after_a_gap", two_img(2, 0, 128, 232960, 232960), ""},
        {"prodos_by_blocks", two_img(1, 0, 64, 0, 143360), ""},
        {"800k", two_img(1, 0, 64, 819200, 819200), "only 5.25-inch"},
        {"truncated", two_img(0, 0, 64, 143360, 143000), "truncated"},
        {"over_the_header", two_img(0, 0, 16, 143360, 143360), "overlaps the header"},
        {"unknown_format", two_img(3, 0, 64, 143360, 143360), "data format 3"},
        {"no_magic", Bytes(143424, 0), "no 2IMG header"},
        {"short", Bytes(10, 0), "too short"},
    };
    for (const HeaderCase& c : cases) {
        const TwoImgResult r = read_two_img_header(c.file.data(), c.file.size(), c.file.size());
        // An accepted header needs its own comparison, because searching for an empty fragment
        // succeeds in any message.
        if (*c.error == '\0')
            EXPECT_EQ(r.error, "") << c.name;
        else
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
    // Index 1 must remain the prodos_locked case: its flags have bit 31 set and its format is 1,
    // which the checks below expect as locked and ProDOS order.
    const Bytes locked = cases[1].file;
    const TwoImgResult r = read_two_img_header(locked.data(), locked.size(), locked.size());
    EXPECT_TRUE(r.layout.locked);
    EXPECT_EQ(r.layout.order, TwoImgLayout::prodos);
    EXPECT_EQ(r.layout.data_length, 143360u) << "taken from the block count";
}

TEST(DiskImageConversion, EveryWritableTypeGivesTheSameDiskBack) {
    const Bytes dos = random_bytes(143360, 5);
    const DiskImageResult source = disk_image_from_file(ImageType::dos_order, dos);
    ASSERT_EQ(source.error, "");
    // WOZ and 13-sector are left out, since the conversion of such a disk to either is refused, as
    // the last test shows.
    for (const ImageType type : {ImageType::dsk, ImageType::dos_order, ImageType::prodos_order,
                                 ImageType::nibbles, ImageType::two_img}) {
        const FileResult file = file_from_disk_image(type, source.image);
        ASSERT_EQ(file.error, "");
        const DiskImageResult back = disk_image_from_file(type, file.bytes);
        ASSERT_EQ(back.error, "");
        // The disk read back is turned into a .dsk file so that every type is compared in one
        // common order; a sector misplaced on the way out or back would then differ from the
        // source.
        const FileResult again = file_from_disk_image(ImageType::dsk, back.image);
        EXPECT_EQ(again.bytes, dos) << static_cast<int>(type);
    }
}

TEST(DiskImageConversion, ProdosOrderMovesWholeSectors) {
    Bytes dos(143360, 0);
    // File sector 7 of track 2 in DOS order is physical sector 1, which a ProDOS-order file
    // keeps as its sector 8.
    std::fill_n(dos.begin() + 2 * 4096 + 7 * 256, 256, 0x77);
    const FileResult po = file_from_disk_image(ImageType::prodos_order,
                                               disk_image_from_file(ImageType::dsk, dos).image);
    Bytes expected(143360, 0);
    // The sector moves from offset 8192 + 7 * 256 = 9984 to 8192 + 8 * 256 = 10240, staying within
    // track 2, and every other byte stays zero.
    std::fill_n(expected.begin() + 2 * 4096 + 8 * 256, 256, 0x77);
    EXPECT_EQ(po.bytes, expected);
}

TEST(DiskImageConversion, RefusesWhatATypeCannotHold) {
    // Forty whole tracks are accepted from a .dsk file, which gives a valid disk that is still too
    // large for the 35 tracks of a 2IMG file.
    const DiskImage sectors = disk_image_from_file(ImageType::dsk, Bytes(4096 * 40, 0)).image;
    EXPECT_NE(file_from_disk_image(ImageType::woz, sectors).error.find("only read"),
              std::string::npos);
    EXPECT_NE(file_from_disk_image(ImageType::two_img, sectors).error.find("35 tracks"),
              std::string::npos);
    EXPECT_NE(file_from_disk_image(ImageType::thirteen_sector, sectors).error.find("13-sector"),
              std::string::npos);
    // 4097 bytes is one track and one byte over, so the data does not divide into whole tracks.
    EXPECT_NE(disk_image_from_file(ImageType::prodos_order, Bytes(4097, 0)).error.find("tracks"),
              std::string::npos);
}

} // namespace
} // namespace kelvaron::disk_test
