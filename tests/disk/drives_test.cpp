// Drives and image files: the controller's start-up and its errors, opening images of each
// type, and the track traffic between a file and the drive.
#include "disk_fixture.h"

#include "cards/disk/drives.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kelvaron::disk_test {
namespace {

constexpr std::size_t IMAGE_SIZE = 143360;

// One way for the start-up to fail. The machine has already written a good "dsk.img" when arrange
// runs, so each case spoils only what it names.
struct StartFailure {
    const char* name;
    void (*arrange)(DiskMachine&);
    const char* message;
};

class ControllerStartFailure : public testing::TestWithParam<StartFailure> {};

// A failed start returns 1 to the caller instead of ending the process, and leaves the controller
// marked as not initialised.
TEST_P(ControllerStartFailure, EndsWithItsError) {
    DiskMachine disk;
    GetParam().arrange(disk);
    EXPECT_EQ(disk.start(), std::optional<int>(1)) << "the start-up went on";
    // The numbered message; a missing file's hint line follows it (tested with the system ROM).
    const std::string said = disk.host.captured_stderr();
    // Keeps the first line with its line feed. If there is none, find() gives npos, adding 1 wraps
    // to 0, and the empty text fails the comparison.
    EXPECT_EQ(said.substr(0, said.find('\n') + 1), GetParam().message);
    EXPECT_FALSE(main_disk(disk.m).initialised);
}

// A ROM that cannot be opened, one that cannot be read as a file, and one that is too short each
// have their own message; 255 bytes is one short of the 256 needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerStartFailure,
    testing::Values(StartFailure{"missing_rom",
                                 [](DiskMachine&) { std::filesystem::remove("dsk.img"); },
                                 "Missing disk controller ROM file\r\n"},
                    StartFailure{"read_error", [](DiskMachine& d) { d.host.fail_read = true; },
                                 "Bad disk controller ROM file\r\n"},
                    StartFailure{"fifo_rom",
                                 [](DiskMachine&) {
                                     // mkfifo() fails on an existing path, so the good ROM has to
                                     // go first. A plain blocking open of a FIFO without a writer
                                     // would wait, and the test would hang instead of failing.
                                     std::filesystem::remove("dsk.img");
                                     ::mkfifo("dsk.img", 0600);
                                 },
                                 "Bad disk controller ROM file\r\n"},
                    StartFailure{"folder_rom",
                                 [](DiskMachine&) {
                                     std::filesystem::remove("dsk.img");
                                     std::filesystem::create_directory("dsk.img");
                                 },
                                 "Bad disk controller ROM file\r\n"},
                    StartFailure{"short_rom",
                                 [](DiskMachine&) { write_bytes("dsk.img", Bytes(255, 1)); },
                                 "Bad disk controller ROM image\r\n"},
                    StartFailure{"no_memory_for_buffers",
                                 [](DiskMachine& d) { d.host.fail_reservations_from(1); },
                                 "Not enough memory for emulator\r\n"},
                    StartFailure{"no_memory_for_drives",
                                 [](DiskMachine& d) { d.host.fail_reservations_from(3); },
                                 "Not enough memory for emulator\r\n"}),
    [](const auto& info) { return info.param.name; });

// The ROM file has 300 bytes, of which the first 256 fill slot 6's page at 0xC600. The same seed
// gives the same first 256 bytes, so the shorter run serves as the expected page.
TEST(DiskStart, LoadsTheBootRomAndOpensTheDefaultImages) {
    DiskMachine disk;
    write_bytes("dsk.img", random_bytes(300, 6));
    write_bytes("AADisk6.dsk", Bytes(IMAGE_SIZE, 0));
    disk.start();
    const Bytes rom = random_bytes(256, 6);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(disk.read(static_cast<uint16_t>(0xC600 + i)), rom[static_cast<std::size_t>(i)]);
    // The inverted byte differs in every bit, so a write that reached the ROM would show.
    write_byte(disk.m, 0xC600, static_cast<uint8_t>(~rom[0]));
    EXPECT_EQ(disk.read(0xC600), rom[0]);
    EXPECT_STREQ(disk.drive(0).image_name.data(), "AADisk6.dsk");
    EXPECT_STREQ(disk.drive(1).image_name.data(), "BBDisk6.dsk");
    EXPECT_EQ(disk.drive(0).status, DS_DISK_PRESENT);
    // Drive 2 keeps its default name though no such file exists; only the missing present bit
    // tells that it is empty.
    EXPECT_EQ(disk.drive(1).status, 0);
    EXPECT_EQ(main_disk(disk.m).controller.selected_drive, 0);
}

// Settings have to be in place before start(), which loads the ROM and opens the images. The path
// has 16 + 80 + 4 = 100 characters, more than the 63 the editor takes. Drive 1 has no setting and
// falls back to its default name.
TEST(DiskStart, TakesTheConfiguredRomFolderAndImages) {
    DiskMachine disk;
    std::filesystem::create_directories("roms");
    std::filesystem::rename("dsk.img", "roms/dsk.img");
    std::filesystem::create_directories("a/long/way/down");
    const std::string path = "a/long/way/down/" + std::string(80, 'n') + ".DSK";
    write_bytes(path, Bytes(IMAGE_SIZE, 0));
    disk.m.config.rom_folder = "roms";
    disk.m.config.disk_images[1] = path;
    disk.start();
    EXPECT_EQ(disk.read(0xC600), random_bytes(256, 6)[0]);
    EXPECT_STREQ(disk.drive(0).image_name.data(), "AADisk6.dsk");
    EXPECT_EQ(disk.drive(1).image_name.data(), path);
    EXPECT_EQ(disk.drive(1).status, DS_DISK_PRESENT);
}

TEST(DiskOpen, ImageTypeFollowsTheFileAndTheSetting) {
    DiskMachine disk;
    disk.start();
    // Name and format setting are set before the reopening, because open_image() goes by both. The
    // drive is returned by value, so each d is a snapshot that the next call does not change.
    auto open_as = [&](const char* name, uint8_t setting) {
        std::snprintf(main_disk(disk.m).image_name_buffer.data(), 256, "%s", name);
        set_image_name(disk.m, main_disk(disk.m), 0);
        main_disk(disk.m).image_format_setting[0] = setting;
        close_image(disk.m, main_disk(disk.m), 0);
        open_image(disk.m, main_disk(disk.m), 0);
        return disk.drive(0);
    };
    write_bytes("plain.dsk", Bytes(IMAGE_SIZE, 0));
    write_bytes("old.D13", Bytes(35 * 3328, 0));
    write_bytes("locked.dsk", Bytes(IMAGE_SIZE, 0));
    ::chmod("locked.dsk", 0444);

    DiskDrive d = open_as("plain.dsk", FORMAT_SECTORS);
    EXPECT_EQ(d.status, DS_DISK_PRESENT);
    // A 16-sector track is 64 + 16 * 379 = 6128 nibbles made from 16 * 256 = 4096 bytes.
    EXPECT_EQ(d.track_length, 6128);
    EXPECT_EQ(d.track_bytes, 4096);
    d = open_as("old.D13", FORMAT_SECTORS);
    EXPECT_EQ(d.status, DS_DISK_PRESENT | DS_13_SECTOR);
    // A 13-sector track is 64 + 13 * 447 = 5875 nibbles made from 13 * 256 = 3328 bytes. The
    // extension picks this layout, in capitals too.
    EXPECT_EQ(d.track_length, 5875);
    EXPECT_EQ(d.track_bytes, 3328);
    EXPECT_EQ(d.sectors_per_track, 13);
    // The same file opened as nibbles: no encoding takes place, so the track is as long in the
    // drive as in the file.
    d = open_as("plain.dsk", FORMAT_NIBBLES);
    EXPECT_EQ(d.track_length, 6656);
    EXPECT_EQ(d.track_bytes, 6656);
    d = open_as("locked.dsk", FORMAT_SECTORS);
    EXPECT_EQ(d.status, DS_DISK_PRESENT | DS_WRITE_PROTECTED);
    d = open_as("absent.dsk", FORMAT_SECTORS);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.file, NO_FILE);
}

// The editor stops at 63 characters; a path from the settings or a script may be longer,
// up to the name's room, and goes whole between the name and the panel's buffer.
TEST(DiskOpen, NameIsCopiedWholeUpToItsRoom) {
    DiskMachine disk;
    disk.start();
    for (const std::size_t length : {std::size_t{63}, std::size_t{300}}) {
        // fill_n() writes no terminator; the zeros put here end the name.
        main_disk(disk.m).image_name_buffer.fill('\0');
        std::fill_n(main_disk(disk.m).image_name_buffer.begin(), length, 'x');
        set_image_name(disk.m, main_disk(disk.m), 1);
        EXPECT_EQ(std::string(disk.drive(1).image_name.data()), std::string(length, 'x'));
        get_image_name(disk.m, main_disk(disk.m), 1);
        EXPECT_EQ(std::string(main_disk(disk.m).image_name_buffer.data()),
                  std::string(length, 'x'));
    }
    // The longest name there is room for: each byte is used but the last, which holds the
    // terminator.
    main_disk(disk.m).image_name_buffer.fill('x');
    main_disk(disk.m).image_name_buffer.back() = '\0';
    set_image_name(disk.m, main_disk(disk.m), 1);
    EXPECT_EQ(std::string(disk.drive(1).image_name.data()), std::string(IMAGE_NAME_SIZE - 1, 'x'));
}

// A nibble image goes to the latch and back to the file without the codec, so random bytes, which
// are no valid track, must survive. The format setting is made before start(), since that opens
// the image.
TEST(DiskNibbleImage, TrackReadsAndWritesBackUnchanged) {
    DiskMachine disk;
    const Bytes image = random_bytes(3 * 6656, 41);
    write_bytes("AADisk6.dsk", image);
    main_disk(disk.m).image_format_setting[0] = FORMAT_NIBBLES;
    disk.start();
    for (int i = 0; i < 6656; ++i)
        ASSERT_EQ(disk.read(SHIFT), image[static_cast<std::size_t>(i)]) << i;
    // The flag is set by hand, so closing writes the track back although no nibble changed; the
    // single write must put it where it came from.
    disk.drive(0).status |= DS_TRACK_MODIFIED;
    close_image(disk.m, main_disk(disk.m), 0);
    EXPECT_EQ(read_bytes("AADisk6.dsk"), image);
    EXPECT_EQ(disk.host.writes, 1);
}

// Each way a track read can deliver too little; the missing bytes read as zero, never as the
// other drive's or an earlier track's bytes.
struct ShortLoad {
    const char* name;
    std::size_t image_size;
    bool fail_seek;
    bool fail_read;
    std::size_t delivered; // bytes of track 1 that arrive
};

class TrackLoad : public testing::TestWithParam<ShortLoad> {};

// Drive 2's track is put into the shared buffer first, so bytes left over from it would show up
// wherever drive 1's load falls short.
TEST_P(TrackLoad, MissingBytesAreZero) {
    const ShortLoad& load = GetParam();
    DiskMachine disk;
    const Bytes image = random_bytes(load.image_size, 51);
    write_bytes("AADisk6.dsk", image);
    write_bytes("BBDisk6.dsk", random_bytes(IMAGE_SIZE, 52));
    disk.start();
    disk.read(SELECT_2);
    disk.read(SHIFT); // the shared buffer now holds drive 2's track 0
    disk.read(SELECT_1);
    disk.phase_on(1);
    disk.phase_on(2); // drive 1 at track 1, not loaded
    // The failures are switched on only now, because start() needs a working read for the boot
    // ROM.
    disk.host.fail_seek = load.fail_seek;
    disk.host.fail_read = load.fail_read;
    disk.read(SHIFT);
    Bytes expected(4096, 0);
    // For the file of 4096 bytes the source is the end of the image, which is fine as zero bytes
    // are copied from it.
    std::copy_n(image.begin() + 4096, load.delivered, expected.begin());
    const DiskDrive& d = disk.drive(0);
    // The comparison is made on nibbles: the missing bytes must be zero before the track is
    // encoded, so the sectors still have valid fields and checksums.
    EXPECT_EQ(Bytes(d.nibble_buffer, d.nibble_buffer + 6128), encoded(expected, 1));
}

// Track 1 starts at byte 4096. A file of 5096 bytes therefore delivers 1000 bytes of it, and the
// other 3096 must be zero.
INSTANTIATE_TEST_SUITE_P(Cases, TrackLoad,
                         testing::Values(ShortLoad{"seek_fails", IMAGE_SIZE, true, false, 0},
                                         ShortLoad{"read_fails", IMAGE_SIZE, false, true, 0},
                                         ShortLoad{"past_the_end", 4096, false, false, 0},
                                         ShortLoad{"partly_there", 4096 + 1000, false, false,
                                                   1000}),
                         [](const auto& info) { return info.param.name; });

// Nothing steps the head or stops the motor here, so closing is the only one of those write-back
// points the modified track meets.
TEST(DiskClose, WritesAModifiedTrackBackFirst) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 61);
    write_bytes("AADisk6.dsk", image);
    disk.start();
    const Bytes fresh = random_bytes(4096, 62);
    const Bytes nibbles = encoded(fresh, 0);
    disk.write_nibbles(nibbles.data(), nibbles.size());
    disk_close_all(disk.m);
    Bytes expected = image;
    std::copy(fresh.begin(), fresh.end(), expected.begin());
    EXPECT_EQ(read_bytes("AADisk6.dsk"), expected);
    EXPECT_EQ(disk.host.clicks, 1); // drive 2 had no file to close
    EXPECT_EQ(disk.drive(0).file, NO_FILE);
    EXPECT_EQ(disk.drive(0).status & DS_DISK_PRESENT, 0);
}

// The machine is closed without start(), so there are no open drives; the call must return without
// touching the host's files.
TEST(DiskClose, DoesNothingBeforeTheControllerStarted) {
    DiskMachine disk;
    disk_close_all(disk.m);
    EXPECT_EQ(disk.host.writes, 0);
}

TEST(DiskWriteProtect, ReadOnlyImageIsNeverWritten) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 71);
    write_bytes("AADisk6.dsk", image);
    ::chmod("AADisk6.dsk", 0444);
    disk.start();
    // Reading the latch switch and then the read-mode switch is how a Disk II program senses write
    // protection; bit 7 set means protected.
    disk.read(LOAD_LATCH);
    EXPECT_EQ(disk.read(READ_MODE), 0x80);
    const Bytes nibbles = encoded(Bytes(4096, 0xA5), 0);
    // A whole new track is written, then each write-back point is passed in turn: a step to
    // another track, motor off and close. None may reach the file, and the host's count shows that
    // no write was even tried.
    disk.write_nibbles(nibbles.data(), nibbles.size());
    disk.phase_on(1);
    disk.phase_on(2);
    disk.read(MOTOR_OFF);
    disk_close_all(disk.m);
    EXPECT_EQ(read_bytes("AADisk6.dsk"), image);
    EXPECT_EQ(disk.host.writes, 0);
}

} // namespace
} // namespace kelvaron::disk_test
