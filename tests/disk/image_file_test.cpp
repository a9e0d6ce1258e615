// Drives with images of each type: where reads come from and writes go, write protection
// from the header, locks between two openers, and write-back failures told once.
#include "disk_fixture.h"
#include "woz_writer.h"

#include "cards/disk/drives.h"
#include "cards/disk/image_format.h"
#include "hosts/headless/script.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvaron::disk_test {
namespace {

// 143360 bytes is 35 tracks of 4096 bytes, each track being 16 sectors of 256 bytes.
constexpr std::size_t IMAGE_SIZE = 143360;

// From track 0, the phases that move the head up to track t.
void step_to_track(DiskMachine& disk, int track) {
    // Two phases make one track, so track 2 takes phases 1, 2, 3, 0. The sequence starts at phase
    // 1, so it fits only a head that last stood at phase 0, as on track 0. A second call would not
    // continue from the track reached by the first.
    for (int half = 1; half <= 2 * track; ++half)
        disk.phase_on(half % 4);
}

// The range is half-open: track 2 with the default size is bytes 8192 to 12287 after the offset.
// The file must hold the whole track, because nothing here checks the end.
Bytes track_bytes(const Bytes& file, std::size_t offset, int track, std::size_t size = 4096) {
    return Bytes(file.begin() + static_cast<long>(offset + track * size),
                 file.begin() + static_cast<long>(offset + (track + 1) * size));
}

Bytes read_track(DiskMachine& disk, std::size_t count) {
    Bytes nibbles;
    // Each read of SHIFT is taken as the next nibble. Unlike write_track, this does not reset
    // nibble_position, so the result starts wherever the drive stands in the track, and a second
    // call goes on from there.
    for (std::size_t i = 0; i < count; ++i)
        nibbles.push_back(disk.read(SHIFT));
    return nibbles;
}

// Replaces the whole track under the head with the encoding of the sectors, in the order given.
void write_track(DiskMachine& disk, const Bytes& sectors, uint8_t track,
                 const SectorOrder& order = sector_order) {
    // The sectors must hold 4096 bytes, since all 16 sectors of the track are encoded from them.
    Bytes nibbles(TRACK_LENGTH_16);
    uint8_t work[SECTOR_WORK_AREA_SIZE];
    encode_track(track, SECTORS_16, false, sectors.data(), nibbles.data(), work, order);
    // The encoding has to start at the beginning of the track, so that its full length replaces
    // the old contents exactly once.
    disk.drive(0).nibble_position = 0;
    // This changes the track in the drive. The tests then turn the motor off, step the head away,
    // or close or change the image to get it into the file, and look at the file only after that.
    disk.write_nibbles(nibbles.data(), nibbles.size());
}

// Builds header, data and a trailing text in that order. The text is there so that a comparison of
// the whole file also shows any write that runs past the data area.
Bytes two_img_file(TwoImgLayout::Order order, const Bytes& data, bool locked = false) {
    Bytes file(TWO_IMG_HEADER_BYTES);
    write_two_img_header(order, file.data());
    // Byte 19 is the top byte of the little-endian flags word at offset 16, so this sets bit 31,
    // the locked flag.
    if (locked) file[19] |= 0x80;
    // The data length is stored little-endian at offset 28, overriding what the header writer put
    // there. 143360 is 0x23000 and becomes the bytes 00 30 02 00.
    for (int i = 0; i < 4; ++i)
        file[28 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(data.size() >> (8 * i));
    file.insert(file.end(), data.begin(), data.end());
    const std::string comment = "a comment after the data";
    file.insert(file.end(), comment.begin(), comment.end());
    return file;
}

// The same sector order is used to build the expected nibbles and to write the new track, so the
// new sectors must land in the file in exactly the order they were given.
TEST(ImageTypes, ProdosOrderReadsAndWritesInItsOwnOrder) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 301);
    write_bytes("disk.po", image);
    disk.m.config.disk_images[0] = "disk.po";
    disk.start();
    Bytes expected(TRACK_LENGTH_16);
    uint8_t work[SECTOR_WORK_AREA_SIZE];
    encode_track(0, SECTORS_16, false, image.data(), expected.data(), work, prodos_sector_order);
    EXPECT_EQ(read_track(disk, TRACK_LENGTH_16), expected);

    const Bytes fresh = random_bytes(4096, 302);
    write_track(disk, fresh, 0, prodos_sector_order);
    // Turning the motor off writes the modified track back, so the file can be compared only after
    // this.
    disk.read(MOTOR_OFF);
    Bytes written = image;
    std::copy(fresh.begin(), fresh.end(), written.begin());
    EXPECT_EQ(read_bytes("disk.po"), written);
}

TEST(ImageTypes, TwoImgKeepsItsHeaderAndWritesOnlyItsDataArea) {
    DiskMachine disk;
    const Bytes data = random_bytes(IMAGE_SIZE, 303);
    const Bytes file = two_img_file(TwoImgLayout::dos, data);
    write_bytes("disk.2mg", file);
    disk.m.config.disk_images[0] = "disk.2mg";
    disk.start();
    EXPECT_EQ(disk.drive(0).status, DS_DISK_PRESENT);
    EXPECT_EQ(read_track(disk, TRACK_LENGTH_16), encoded(track_bytes(data, 0, 0), 0));

    // Track 34 is the last one in the data area, which makes it the track where a wrong offset
    // would spill into the trailing text.
    step_to_track(disk, 34);
    const Bytes fresh = random_bytes(4096, 304);
    write_track(disk, fresh, 34);
    disk.phase_on(1); // on to track 35, which the data area does not hold
    disk.phase_on(2);
    Bytes expected = file;
    // The track starts at 64 + 34 * 4096 = 139328 and ends at 143424, just where the trailing text
    // begins. Everything else in the file, header included, must stay as it was.
    std::copy(fresh.begin(), fresh.end(), expected.begin() + 64 + 34 * 4096);
    // The motor is still running here, so it was the head leaving track 34 that wrote the track
    // back.
    EXPECT_EQ(read_bytes("disk.2mg"), expected);

    // Track 35 would begin at offset 143424, on top of the trailing text, so a write-back without
    // a bounds check would show up in the comparison.
    write_track(disk, random_bytes(4096, 305), 35);
    disk.read(MOTOR_OFF);
    EXPECT_EQ(read_bytes("disk.2mg"), expected) << "nothing written after the data area";
    EXPECT_EQ(read_track(disk, 64), Bytes(64, 0xFF)) << "track 35 reads as zero sectors";
}

TEST(ImageTypes, TwoImgLockedAndNibbleLayouts) {
    DiskMachine disk;
    write_bytes("locked.2mg", two_img_file(TwoImgLayout::prodos, Bytes(IMAGE_SIZE, 0), true));
    // A nibble track is 6656 bytes, so 35 of them make 232960 bytes.
    const Bytes nibbles = random_bytes(35 * 6656, 306);
    write_bytes("raw.2mg", two_img_file(TwoImgLayout::nibbles, nibbles));
    disk.start();
    change_image(disk.m, main_disk(disk.m), 0, "locked.2mg");
    EXPECT_EQ(disk.drive(0).status, DS_DISK_PRESENT | DS_WRITE_PROTECTED);
    // The set high bit is how the drive reports write protection to the program reading it, so the
    // header flag must reach this read as well as the status.
    EXPECT_EQ(disk.read(READ_MODE), 0x80);
    change_image(disk.m, main_disk(disk.m), 0, "raw.2mg");
    EXPECT_EQ(disk.drive(0).track_length, 6656);
    // Nibble data is expected back byte for byte, with no sector encoding in between, unlike the
    // other two layouts.
    EXPECT_EQ(read_track(disk, 6656), track_bytes(nibbles, 0, 0, 6656));
}

TEST(ImageTypes, ExtensionOutranksTheSettingButDskFollowsIt) {
    DiskMachine disk;
    // All four files have the size of a nibble image, so the result can differ only by extension
    // and setting, not by size.
    for (const char* name : {"a.po", "a.do", "a.dsk", "a.nib"})
        write_bytes(name, Bytes(35 * 6656, 0));
    disk.start();
    const std::pair<const char*, uint8_t> cases[] = {{"a.po", FORMAT_SECTORS},
                                                     {"a.do", FORMAT_SECTORS},
                                                     {"a.dsk", FORMAT_NIBBLES},
                                                     {"a.nib", FORMAT_NIBBLES}};
    for (const auto& [name, format] : cases) {
        // Each name is opened under both settings. With nibbles set, a.po and a.do must still open
        // as sectors; with sectors set, a.nib must still open as nibbles. Only a.dsk changes along
        // with the setting.
        main_disk(disk.m).image_format_setting[0] = FORMAT_NIBBLES;
        change_image(disk.m, main_disk(disk.m), 0, name);
        EXPECT_EQ(disk.drive(0).image_format, format) << name;
        main_disk(disk.m).image_format_setting[0] = FORMAT_SECTORS;
        change_image(disk.m, main_disk(disk.m), 0, name);
        const bool nib = std::string(name) == "a.nib";
        EXPECT_EQ(disk.drive(0).image_format, nib ? FORMAT_NIBBLES : FORMAT_SECTORS) << name;
    }
}

TEST(ImageTypes, ShortNibbleImageReadsSyncWhereBytesAreMissing) {
    DiskMachine disk;
    // The file holds all of track 0 and just the first 100 bytes of track 1.
    const Bytes image = random_bytes(6656 + 100, 307);
    write_bytes("short.nib", image);
    disk.m.config.disk_images[0] = "short.nib";
    disk.start();
    step_to_track(disk, 1);
    Bytes expected(image.begin() + 6656, image.end());
    // The 100 bytes present are followed by 6556 bytes of 0xFF, which keeps the track at its full
    // length.
    expected.resize(6656, 0xFF);
    EXPECT_EQ(read_track(disk, 6656), expected);
}

TEST(ImageTypes, WozOpensWriteProtectedAndIsNeverWritten) {
    DiskMachine disk;
    std::vector<Bytes> tracks;
    // Each track gets its own contents, so reading from the wrong track cannot pass.
    for (int t = 0; t < 35; ++t)
        tracks.push_back(
            encoded(random_bytes(4096, 400 + static_cast<unsigned>(t)), static_cast<uint8_t>(t)));
    const Bytes woz = woz_image(tracks);
    write_bytes("disk.woz", woz);
    disk.m.config.disk_images[1] = "disk.woz";
    disk.start();
    // The image is in the second drive, so that drive must be selected before the status read, the
    // steps and the nibble reads below.
    disk.read(SELECT_2);
    EXPECT_EQ(disk.drive(1).status, DS_DISK_PRESENT | DS_WRITE_PROTECTED);
    EXPECT_EQ(disk.read(READ_MODE), 0x80);
    step_to_track(disk, 3);
    // The nibbles are expected from offset 64 of the encoded track on, and the rest of the 6656 is
    // filled with 0xFF.
    Bytes expected(tracks[3].begin() + 64, tracks[3].end());
    expected.resize(6656, 0xFF);
    EXPECT_EQ(read_track(disk, 6656), expected);
    const Bytes junk(100, 0xD5);
    disk.write_nibbles(junk.data(), junk.size());
    disk.read(MOTOR_OFF);
    // Motor off and closing are both points where a modified track would be written back, so both
    // are passed before the file is checked.
    close_image(disk.m, main_disk(disk.m), 1);
    EXPECT_EQ(read_bytes("disk.woz"), woz);
    // Comparing the file alone would miss a write that stored the same bytes; the write count does
    // not.
    EXPECT_EQ(disk.host.writes, 0);
}

TEST(ImageTypes, RefusedImageLeavesTheDriveEmptyWithOneLine) {
    DiskMachine disk;
    // The header is well formed and its length matches the data, so the size alone is the reason
    // for refusal.
    write_bytes("big.2mg", two_img_file(TwoImgLayout::prodos, Bytes(819200, 0)));
    Bytes woz = woz_image({encoded(Bytes(4096, 0), 0)});
    // One flipped bit is enough to make the contents disagree with the CRC stored in the file.
    woz[40] ^= 1;
    write_bytes("bad.woz", woz);
    disk.start();
    change_image(disk.m, main_disk(disk.m), 0, "big.2mg");
    EXPECT_EQ(disk.drive(0).status, 0);
    EXPECT_EQ(disk.drive(0).file, NO_FILE);
    EXPECT_EQ(disk.read(SHIFT), 0xF3);
    change_image(disk.m, main_disk(disk.m), 0, "bad.woz");
    EXPECT_EQ(disk.drive(0).status, 0);
    // The whole captured text is compared, so a second line about either image would fail the test
    // too.
    EXPECT_EQ(disk.host.captured_stderr(),
              "disk image \"big.2mg\" is refused: holds 819200 bytes of data; only 5.25-inch "
              "disks are taken (143360 bytes)\n"
              "disk image \"bad.woz\" is refused: damaged: bad CRC\n");
}

TEST(ImageLocks, ASecondWriterOpensWriteProtectedUntilTheFirstCloses) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 308);
    write_bytes("AADisk6.dsk", image);
    // Only the second drive is set here. The first already names AADisk6.dsk by default, so both
    // drives open the same file, and the first drive gets the lock.
    disk.m.config.disk_images[1] = "AADisk6.dsk";
    disk.start();
    EXPECT_EQ(disk.drive(0).status, DS_DISK_PRESENT);
    EXPECT_EQ(disk.drive(1).status, DS_DISK_PRESENT | DS_WRITE_PROTECTED);
    EXPECT_EQ(disk.host.captured_stderr(),
              "disk image \"AADisk6.dsk\" is locked by another program; it opens "
              "write-protected\n");
    // The second opener's writes never reach the file.
    disk.read(SELECT_2);
    write_track(disk, random_bytes(4096, 309), 0);
    disk.read(MOTOR_OFF);
    EXPECT_EQ(read_bytes("AADisk6.dsk"), image);

    close_image(disk.m, main_disk(disk.m), 0);
    // Putting the same file in again opens it anew, and the lock given up by the first drive can
    // now be taken.
    change_image(disk.m, main_disk(disk.m), 1, "AADisk6.dsk");
    EXPECT_EQ(disk.drive(1).status, DS_DISK_PRESENT);
}

TEST(ImageLocks, AnotherProcessHoldingTheLockMakesItWriteProtected) {
    DiskMachine disk;
    write_bytes("AADisk6.dsk", Bytes(IMAGE_SIZE, 0));
    // The pipe lets the parent wait until the child has tried the lock; without it, the machine
    // could start first and take the lock itself.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        HeadlessPlatform other;
        const int handle = other.file_open("AADisk6.dsk", FileAccess::read_write);
        // The lock is tried only on a valid handle. The child then sleeps with the file open,
        // which keeps the lock held while the parent runs its checks.
        const char answer = handle >= 0 && other.file_lock(handle) ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    // Blocks until the child has answered, so the lock is settled before disk.start() opens the
    // image.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    disk.start();
    EXPECT_EQ(disk.drive(0).status, DS_DISK_PRESENT | DS_WRITE_PROTECTED);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// One way for a write-back to fail: arrange switches the fault on in the test host, and line is
// the middle of the expected message, between the image name and the closing words about lost
// changes.
struct FailureCase {
    const char* name;
    void (*arrange)(DiskTestPlatform&);
    const char* line;
};

class WriteBackFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WriteBackFailure, IsToldOnceAndTheMachineGoesOn) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 310);
    write_bytes("AADisk6.dsk", image);
    disk.start();
    step_to_track(disk, 2);
    // The fault is switched on only after the image is open and the head is on track 2, so the
    // write-back is the first thing that meets it.
    GetParam().arrange(disk.host);
    write_track(disk, random_bytes(4096, 311), 2);
    disk.read(MOTOR_OFF);
    // The second write-back and the close after it run into the same fault, yet the exact
    // comparison below allows just one line.
    write_track(disk, random_bytes(4096, 312), 2);
    disk.read(MOTOR_OFF);
    close_image(disk.m, main_disk(disk.m), 0);
    EXPECT_EQ(disk.host.captured_stderr(), std::string("disk image \"AADisk6.dsk\": ") +
                                               GetParam().line + "; changes to it may be lost\n");
    EXPECT_TRUE(main_disk(disk.m).write_failed);
    // The faults are cleared before the file is read back. It must still equal the original image,
    // since neither write got through.
    disk.host.fail_write = disk.host.fail_seek = false;
    EXPECT_EQ(read_bytes("AADisk6.dsk"), image) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBackFailure,
    testing::Values(FailureCase{"write", [](DiskTestPlatform& h) { h.fail_write = true; },
                                "writing track 2 failed"},
                    FailureCase{"seek", [](DiskTestPlatform& h) { h.fail_seek = true; },
                                "seeking to track 2 failed"}),
    [](const auto& info) { return info.param.name; });

// A plain TEST, registered apart from the parameterized cases above, whose suite name carries the
// prefix Cases/.
TEST(WriteBackFailure, AFailedCloseIsToldToo) {
    DiskMachine disk;
    write_bytes("AADisk6.dsk", Bytes(IMAGE_SIZE, 0));
    disk.start();
    // Nothing was written to the disk, so the failed close alone must produce the message and set
    // write_failed. The head never moved, hence track 0 in the text.
    disk.host.fail_close = true;
    close_image(disk.m, main_disk(disk.m), 0);
    EXPECT_EQ(disk.host.captured_stderr(),
              "disk image \"AADisk6.dsk\": closing it failed (head on track 0); changes to it "
              "may be lost\n");
    EXPECT_TRUE(main_disk(disk.m).write_failed);
}

// One way for the name to stop leading to the open file; move acts on the directory entry while
// the drive still holds the file open.
struct MoveCase {
    const char* name;
    void (*move)();
};

class ImageMovedAway : public testing::TestWithParam<MoveCase> {};

// The writes after the name stopped leading to the open file are kept beside the name, told in
// one line, and make the run's exit code 1; the file now under the name is left alone.
TEST_P(ImageMovedAway, KeepsTheWritesBesideTheName) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 320);
    const Bytes stranger = random_bytes(IMAGE_SIZE, 321);
    write_bytes("AADisk6.dsk", image);
    write_bytes("stranger.dsk", stranger);
    disk.start();
    step_to_track(disk, 2);
    const Bytes before = random_bytes(4096, 322);
    write_track(disk, before, 2);
    disk.read(MOTOR_OFF);
    // This write-back came while the name still led to the open file, so it went there and no copy
    // was made.
    EXPECT_FALSE(std::filesystem::exists("AADisk6.dsk.kelvaron-saved"));
    GetParam().move();
    const Bytes first = random_bytes(4096, 323);
    write_track(disk, first, 2);
    disk.read(MOTOR_OFF);
    // The copy is expected to be the original image with only track 2 changed. The earlier
    // contents of that track do not appear, because the new write replaces all 4096 bytes of it.
    Bytes expected = image;
    std::copy(first.begin(), first.end(), expected.begin() + 2 * 4096);
    EXPECT_EQ(read_bytes("AADisk6.dsk.kelvaron-saved"), expected);
    // Each later write-back keeps the whole image again, told no more.
    const Bytes second = random_bytes(4096, 324);
    write_track(disk, second, 2);
    // This time closing the image, not turning the motor off, triggers the write-back.
    close_image(disk.m, main_disk(disk.m), 0);
    std::copy(second.begin(), second.end(), expected.begin() + 2 * 4096);
    EXPECT_EQ(read_bytes("AADisk6.dsk.kelvaron-saved"), expected);
    EXPECT_EQ(disk.host.captured_stderr(),
              "disk image \"AADisk6.dsk\" was deleted or replaced while in the drive; its writes "
              "are kept in \"AADisk6.dsk.kelvaron-saved\"\n");
    EXPECT_TRUE(main_disk(disk.m).write_failed);
    // The name exists only in the replaced case, where it must still hold the other file's bytes
    // untouched; in the deleted case there is nothing to compare.
    if (std::filesystem::exists("AADisk6.dsk")) {
        EXPECT_EQ(read_bytes("AADisk6.dsk"), stranger);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageMovedAway,
    testing::Values(MoveCase{"deleted", [] { std::filesystem::remove("AADisk6.dsk"); }},
                    MoveCase{"replaced",
                             [] { std::filesystem::rename("stranger.dsk", "AADisk6.dsk"); }}),
    [](const auto& info) { return info.param.name; });

TEST(DiskCommand, ChangesTheImageAsThePanelDoes) {
    DiskMachine disk;
    const Bytes image = random_bytes(IMAGE_SIZE, 313);
    write_bytes("AADisk6.dsk", image);
    write_bytes("other.po", Bytes(IMAGE_SIZE, 0));
    disk.start();
    ScriptCommands commands;
    add_disk_commands(commands);
    Emulator emulator(disk.m);
    ScriptContext context{emulator, disk.host};
    const Bytes fresh = random_bytes(4096, 314);
    write_track(disk, fresh, 0); // modified, motor not yet off
    // The command counts drives from 1, so this changes drive(0). The track just written is still
    // pending, and changing the image must write it to the old file first.
    commands.at("disk")(context, "1 other.po");
    Bytes expected = image;
    std::copy(fresh.begin(), fresh.end(), expected.begin());
    EXPECT_EQ(read_bytes("AADisk6.dsk"), expected) << "the old image was written back";
    EXPECT_STREQ(disk.drive(0).image_name.data(), "other.po");
    EXPECT_EQ(disk.drive(0).status, DS_DISK_PRESENT);
    EXPECT_TRUE(disk.drive(0).layout.prodos_order);
    // A copy is taken, because the failing command below works on the same drive.
    const DiskDrive before = disk.drive(1);
    EXPECT_THROW(commands.at("disk")(context, "2 absent.dsk"), ScriptError);
    EXPECT_EQ(disk.drive(1).status, before.status) << "a refused image leaves the drive as it was";
    // These are a drive number out of range, a missing file name, no arguments at all and a drive
    // that is not a number.
    for (const char* bad : {"3 x.dsk", "1", "", "one x.dsk"})
        EXPECT_THROW(commands.at("disk")(context, bad), ScriptError) << bad;
    // A name of IMAGE_NAME_SIZE characters is already too long: image_name is read as a C string,
    // which also needs room for its ending null.
    EXPECT_THROW(commands.at("disk")(context, "1 " + std::string(IMAGE_NAME_SIZE, 'x')),
                 ScriptError);
}

} // namespace
} // namespace kelvaron::disk_test
