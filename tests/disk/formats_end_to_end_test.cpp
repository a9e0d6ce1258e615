// The built programs with every image format: the demo boots from each, a program's sector
// write lands where each format keeps it, the image settings are checked before anything
// starts, kelvaron-disk converts between the formats, and a write-back that fails ends the
// run with exit code 1.
#include "disk_fixture.h"
#include "woz_writer.h"

#include "cards/disk/disk_image.h"
#include "hosts/headless/script.h"
#include "shell/startup.h"
#include "support/run_program.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kelvaron::disk_test {
namespace {

using test::built_program;
using test::ProgramRun;
using test::run_program;

const std::string FIRMWARE = KELVARON_FIRMWARE_DIR;

// Sets an environment variable for the programs started while it lives.
class ScopedVariable {
  public:
    // The last argument 1 lets the new value replace one that is already set.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1);
    }
    // The variable is removed, not put back to an earlier value.
    ~ScopedVariable() { ::unsetenv(name_); }
    // A copy would remove the variable in its own destructor while the first object still relies
    // on it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
};

// The programs take their ROMs from the current folder unless KELVARON_ROMS names another, so each
// test that boots the demo needs these three files in one of the two places.
void copy_firmware(const std::string& folder = ".") {
    std::filesystem::create_directories(folder);
    for (const char* rom : {"iip.img", "dsk.img", "ser.img"})
        std::filesystem::copy_file(FIRMWARE + "/" + rom, folder + "/" + rom,
                                   std::filesystem::copy_options::overwrite_existing);
}

Bytes demo_disk() {
    return read_bytes(FIRMWARE + "/demo.dsk");
}

// A DOS-order image as a file of the given type, made by our own conversions.
Bytes dsk_as(const Bytes& dsk, ImageType type) {
    return file_from_disk_image(type, disk_image_from_file(ImageType::dsk, dsk).image).bytes;
}

// The demo disk as a file of the given type.
Bytes demo_as(ImageType type) {
    return dsk_as(demo_disk(), type);
}

// Builds a WOZ file from the demo disk by way of nibbles. The options ask for rotated odd tracks
// and extra sync nibbles, so the file is not just the plain nibble image in another wrapper.
Bytes demo_as_woz(int version) {
    const DiskImage nibbles = converted(disk_image_from_file(ImageType::dsk, demo_disk()).image,
                                        DiskImage::Content::nibbles)
                                  .image;
    std::vector<Bytes> tracks;
    for (int t = 0; t < nibbles.tracks; ++t) {
        // Tracks lie 6656 bytes apart in a nibble image, but only the first TRACK_LENGTH_16 of
        // them are the encoded track; the rest is left out, so that the WOZ track closes on itself
        // after a full turn.
        const auto start = nibbles.bytes.begin() + t * 6656;
        tracks.emplace_back(start, start + TRACK_LENGTH_16);
    }
    WozOptions options;
    options.version = version;
    options.odd_track_rotation = 2000;
    options.extra_sync_per_track = 3;
    return woz_image(tracks, options);
}

// Each image is started by the real program in its own process, and the text screen it saves must
// show the demo's title. The extension tells the program which format it gets.
TEST(Formats, TheDemoBootsFromEachOfThem) {
    ScratchDirectory directory;
    copy_firmware();
    std::ofstream("script.txt") << "wait 1500\ntext screen.txt\nquit\n";
    const std::pair<const char*, Bytes> images[] = {
        {"demo.dsk", demo_disk()},
        {"demo.do", demo_as(ImageType::dos_order)},
        {"demo.po", demo_as(ImageType::prodos_order)},
        {"demo.2mg", demo_as(ImageType::two_img)},
        {"demo.nib", demo_as(ImageType::nibbles)},
        {"demo1.woz", demo_as_woz(1)},
        {"demo2.woz", demo_as_woz(2)},
    };
    for (const auto& [name, bytes] : images) {
        write_bytes(name, bytes);
        // A screen left by the format before would otherwise pass for this one's if the program
        // saved none.
        std::filesystem::remove("screen.txt");
        const ScopedVariable disk("KELVARON_DISK1", name);
        const ProgramRun run =
            run_program(built_program("kelvaron-headless"), {"--script", "script.txt", "I"});
        EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
        const Bytes screen = read_bytes("screen.txt");
        EXPECT_NE(std::string(screen.begin(), screen.end()).find("KELVARON DEMO"),
                  std::string::npos)
            << name;
    }
}

// The disk test ROM writes a new data field for physical sector 3 of track 0, then steps on.
struct WritableFormat {
    const char* name;
    // The image before the write.
    Bytes file;
    bool nibbles;
    // Where the sector (or, for nibbles, the data field) lands in the file.
    std::size_t offset;
};

// A 2IMG file of the given order around the disk, made by hand.
Bytes two_img(TwoImgLayout::Order order, const DiskImage& disk) {
    // The header's order and the layout of the data behind it have to agree, so both are derived
    // from the same argument.
    const ImageType type = order == TwoImgLayout::nibbles  ? ImageType::nibbles
                           : order == TwoImgLayout::prodos ? ImageType::prodos_order
                                                           : ImageType::dos_order;
    Bytes file(TWO_IMG_HEADER_BYTES);
    write_two_img_header(order, file.data());
    const Bytes data = file_from_disk_image(type, disk).bytes;
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// The test ROM takes the place of the system ROM and writes the sector itself, so the path from
// the switches to the file is tested without DOS. What should land in the file is worked out here
// with the codec.
TEST(Formats, ASectorWrittenByAProgramLandsWhereTheFormatKeepsIt) {
    ScratchDirectory directory;
    write_bytes("iip.img", read_bytes(DISK_TEST_ROM));
    write_bytes("dsk.img", Bytes(256, 0));
    write_bytes("ser.img", Bytes(2048, 0));
    std::ofstream("script.txt") << "wait 1000\ndump-memory memory.bin\nquit\n";
    const Bytes dos = random_bytes(143360, 611);
    // The data field the ROM writes, and the sector it decodes to over zero bytes.
    Bytes field(343);
    // These must be the same 343 nibbles the ROM writes. The table index goes up by 5 and wraps at
    // 64: 3, 8, 13 and so on, with i = 13 giving 68 & 63 = 4.
    for (int i = 0; i < 343; ++i)
        field[static_cast<std::size_t>(i)] =
            six_and_two_table[static_cast<std::size_t>((3 + 5 * i) & 63)];
    Bytes nibbles = encoded(Bytes(4096, 0), 0);
    // The 3 steps over the prologue, which stays as encoded. The data starts at nibble 64 + 3 *
    // 379 + 22 + 3 = 1226.
    std::copy(field.begin(), field.end(), nibbles.begin() + data_field_start(3) + 3);
    const Bytes track = decoded(nibbles, Bytes(4096, 0));
    // The slice at 6 * 256 is physical sector 3, since the decoder returns the track in DOS order.
    const Bytes sector(track.begin() + 6 * 256, track.begin() + 7 * 256);
    const std::size_t field_at = static_cast<std::size_t>(data_field_start(3) + 3);

    // Physical sector 3 is file sector 6 in DOS order and 9 in ProDOS order.
    const DiskImage source = disk_image_from_file(ImageType::dsk, dos).image;
    const auto as = [&](ImageType type) { return file_from_disk_image(type, source).bytes; };
    // The offset is where the change begins in the file. A 2IMG file has 64 header bytes in front,
    // so ProDOS sector 9 begins at 64 + 2304 = 2368. Track 0 comes first in each format, so no
    // track offset is added.
    const WritableFormat formats[] = {
        {"disk.dsk", as(ImageType::dsk), false, 6 * 256},
        {"disk.do", as(ImageType::dos_order), false, 6 * 256},
        {"disk.po", as(ImageType::prodos_order), false, 9 * 256},
        {"disk.nib", as(ImageType::nibbles), true, field_at},
        {"prodos.2mg", two_img(TwoImgLayout::prodos, source), false, 64 + 9 * 256},
        {"dos.2IMG", two_img(TwoImgLayout::dos, source), false, 64 + 6 * 256},
        {"nibbles.2mg", two_img(TwoImgLayout::nibbles, source), true, 64 + field_at},
    };
    for (const WritableFormat& format : formats) {
        const Bytes& before = format.file;
        write_bytes(format.name, before);
        const ScopedVariable disk("KELVARON_DISK1", format.name);
        const ProgramRun run =
            run_program(built_program("kelvaron-headless"), {"--script", "script.txt", "I"});
        ASSERT_EQ(run.exit_code, 0) << format.name << ": " << run.err;
        ASSERT_EQ(read_bytes("memory.bin").at(0x10), 0xAA) << format.name;
        // The whole file is compared, so a changed header byte or a neighbouring sector written
        // differently fails as well.
        Bytes expected = before;
        const Bytes& landed = format.nibbles ? field : sector;
        std::copy(landed.begin(), landed.end(),
                  expected.begin() + static_cast<long>(format.offset));
        EXPECT_EQ(read_bytes(format.name), expected) << format.name;
    }
}

// Each bad setting must give exit code 2 and exactly one message, in both programs, before either
// prints anything. The ROMs are in place, so the disk setting is the only thing wrong.
TEST(Formats, ImageSettingsAreCheckedBeforeTheGreeting) {
    ScratchDirectory directory;
    copy_firmware();
    std::filesystem::create_directory("folder.dsk");
    write_bytes("image.img", Bytes(143360, 0));
    Bytes woz = demo_as_woz(2);
    // Half the file leaves the header readable, but the TRKS chunk still states its full size,
    // which now reaches past the end.
    woz.resize(woz.size() / 2);
    write_bytes("cut.woz", woz);
    const std::pair<const char*, const char*> cases[] = {
        {"absent.dsk", "KELVARON_DISK1: no such file \"absent.dsk\"\n"},
        {"folder.dsk", "KELVARON_DISK1: \"folder.dsk\" is a folder\n"},
        {"image.img", "KELVARON_DISK1: \"image.img\" has none of the image extensions .dsk, .do, "
                      ".po, .d13, .nib, .2mg, .2img, .woz\n"},
        {"cut.woz", "KELVARON_DISK1: \"cut.woz\" is refused: truncated: the TRKS chunk runs past "
                    "the end of the file\n"},
    };
    for (const auto& [value, message] : cases) {
        const ScopedVariable disk("KELVARON_DISK1", value);
        for (const char* program : {"kelvaron-headless", "kelvaron"}) {
            const ProgramRun run = run_program(built_program(program), {"I"});
            EXPECT_EQ(run.exit_code, 2) << program << " " << value;
            EXPECT_EQ(run.err, message) << program;
            EXPECT_EQ(run.out, "") << program << ": nothing before the check";
        }
    }
    // The disk variable went with its scope in the loop, so only the ROM folder is at fault here.
    const ScopedVariable roms("KELVARON_ROMS", "absent");
    const ProgramRun run = run_program(built_program("kelvaron-headless"), {"I"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "KELVARON_ROMS: no such folder \"absent\"\n");
}

TEST(Formats, TheRomFolderSettingRunsTheProgramFromAnyFolder) {
    ScratchDirectory directory;
    copy_firmware("elsewhere/roms");
    write_bytes("elsewhere/demo.po", demo_as(ImageType::prodos_order));
    std::filesystem::create_directory("empty");
    // From here on relative paths start in "empty", which holds no ROMs. The script is written
    // there, while the settings reach the other folder through "..".
    std::filesystem::current_path("empty");
    std::ofstream("script.txt") << "wait 1500\nexpect-text KELVARON DEMO\nquit\n";
    const ScopedVariable roms("KELVARON_ROMS", "../elsewhere/roms");
    const ScopedVariable disk("KELVARON_DISK1", "../elsewhere/demo.po");
    const ProgramRun run =
        run_program(built_program("kelvaron-headless"), {"--script", "script.txt", "I"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

// One run covers both images: the first must hold what the demo wrote before the swap, and the
// second must boot and stay as it was.
TEST(Formats, TheScriptCommandSwapsTheDiskAndWritesTheOldOneBack) {
    ScratchDirectory directory;
    copy_firmware();
    write_bytes("AADisk6.dsk", demo_disk());
    write_bytes("demo.po", demo_as(ImageType::prodos_order));
    // The demo's disk page writes track 34 of the first image; after a power cycle from the
    // control panel the second boots.
    std::ofstream("script.txt") << "wait 1500\ntype 9\nwait 3000\nexpect-text DISK TEST OK\n"
                                   "disk 1 demo.po\nkey F1\nkey 4\nkey ESC\nwait 1500\n"
                                   "expect-text KELVARON DEMO\nquit\n";
    const ProgramRun run =
        run_program(built_program("kelvaron-headless"), {"--script", "script.txt", "I"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The demo's page changes one sector: the first 256 bytes of track 34, from byte 34 * 4096 =
    // 139264. Byte i holds i ^ 0xA5, so they begin 0xA5, 0xA4, 0xA7.
    Bytes expected = demo_disk();
    for (int i = 0; i < 256; ++i)
        expected[static_cast<std::size_t>(34 * 4096 + i)] = static_cast<uint8_t>(i ^ 0xA5);
    EXPECT_EQ(read_bytes("AADisk6.dsk"), expected);
    EXPECT_EQ(read_bytes("demo.po"), demo_as(ImageType::prodos_order));
}

// Runs in the test's own process, as only the test host can be told to fail its writes.
TEST(Formats, AFailedWriteBackEndsTheRunWithExitCodeOne) {
    ScratchDirectory directory;
    copy_firmware();
    write_bytes("AADisk6.dsk", demo_disk());
    DiskTestPlatform host;
    host.fail_write = true; // as on a full disk
    Machine m(host);
    start(m, "I");
    std::istringstream script("wait 1500\ntype 9\nwait 3000\nexpect-text FAILED\nquit\n");
    Emulator emulator(m);
    // The script's own expectation, that the demo shows FAILED, has to hold too. The exact error
    // text below shows that the 1 stands for the lost track and not for a failed script line.
    EXPECT_EQ(run_script(emulator, host, script), 1);
    // After the serial card's warning that no serial line is configured.
    EXPECT_EQ(host.captured_stderr(), "No serial port present\r\n"
                                      "disk image \"AADisk6.dsk\": writing track 34 failed; "
                                      "changes to it may be lost\n");
    // The failure does not cut the shutdown short: the closing message still appears.
    EXPECT_NE(host.captured_stdout().find("Files closed"), std::string::npos);
    EXPECT_EQ(read_bytes("AADisk6.dsk"), demo_disk());
}

// Four conversions lead through each sector order and through nibbles back to DOS order. Random
// bytes make a swapped or lost sector visible, which a blank disk would hide.
TEST(DiskTool, ConvertsBetweenTheFormatsAndBack) {
    ScratchDirectory directory;
    const Bytes image = random_bytes(143360, 621);
    write_bytes("start.dsk", image);
    const char* chain[] = {"start.dsk", "a.po", "b.2mg", "c.nib", "d.DSK"};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        const ProgramRun run =
            run_program(built_program("kelvaron-disk"), {"convert", chain[i], chain[i + 1]});
        ASSERT_EQ(run.exit_code, 0) << run.err;
    }
    EXPECT_EQ(read_bytes("d.DSK"), image);
    // A ProDOS-order file keeps physical sector 1 (DOS file sector 7) as its sector 8.
    const Bytes po = read_bytes("a.po");
    EXPECT_TRUE(std::equal(po.begin() + 8 * 256, po.begin() + 9 * 256, image.begin() + 7 * 256));
    const Bytes two_img = read_bytes("b.2mg");
    // The 2IMG file made from a ProDOS-order file keeps that order, so behind its 64 header bytes
    // the data is the same.
    EXPECT_EQ(Bytes(two_img.begin() + 64, two_img.end()), po);
}

// Only a regular file is replaced, and an existing one only with --force; a refusal is one
// line, exit code 2, and leaves the folder as it was.
TEST(DiskTool, ConvertReplacesOnlyARegularFileAndThatOnlyWithForce) {
    ScratchDirectory directory;
    const Bytes image = random_bytes(143360, 622);
    write_bytes("in.dsk", image);
    // Three bytes are no valid image; they only serve to show whether the file was touched.
    write_bytes("old.po", Bytes(3, 7));
    ASSERT_EQ(::mkfifo("fifo.nib", 0644), 0);
    // makedev(1, 3) is the null device on Linux. Without the right to create it, mknod() fails and
    // the device checks are skipped.
    std::filesystem::create_directory("folder.nib");
    // A device node whose name has an image extension, where the test may make one (as root).
    const bool device = ::mknod("null.dsk", S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    // The message leaves out the program's name and the line feed, which the loop adds.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The FIFO is tried with and without --force, because the option must not change the answer
    // for anything but a regular file.
    std::vector<Case> cases = {
        {{"convert", "in.dsk", "old.po"}, "\"old.po\" exists; give --force to replace it"},
        {{"convert", "in.dsk", "fifo.nib"}, "\"fifo.nib\" is not a regular file; it is left alone"},
        {{"convert", "--force", "in.dsk", "fifo.nib"},
         "\"fifo.nib\" is not a regular file; it is left alone"},
        {{"convert", "--force", "in.dsk", "folder.nib"},
         "\"folder.nib\" is not a regular file; it is left alone"},
        {{"convert", "in.dsk", "missing/out.nib"},
         "cannot write \"missing/out.nib\": No such file or directory"},
    };
    if (device)
        cases.push_back({{"convert", "--force", "in.dsk", "null.dsk"},
                         "\"null.dsk\" is not a regular file; it is left alone"});
    for (const Case& c : cases) {
        const ProgramRun run = run_program(built_program("kelvaron-disk"), c.arguments);
        EXPECT_EQ(run.exit_code, 2) << c.message;
        EXPECT_EQ(run.err, "kelvaron-disk: " + c.message + "\n");
    }
    EXPECT_EQ(read_bytes("old.po"), Bytes(3, 7));
    struct stat info {};
    // stat() looks at the FIFO without opening it, so it cannot block. The type is checked because
    // a replacement would leave a regular file under the same name.
    ASSERT_EQ(::stat("fifo.nib", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    if (device) {
        ASSERT_EQ(::stat("null.dsk", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
        ++entries;
    // "in.dsk", "old.po", "fifo.nib" and "folder.nib" make 4, and the device node, if there is
    // one, makes 5.
    EXPECT_EQ(entries, device ? 5u : 4u) << "a temporary file was left behind";

    // The same pair of files that was refused above must succeed with the option.
    const ProgramRun forced =
        run_program(built_program("kelvaron-disk"), {"convert", "--force", "in.dsk", "old.po"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(read_bytes("old.po"), dsk_as(image, ImageType::prodos_order));
    // The longest name a folder takes leaves no room for a temporary name built from it.
    const std::string longest = std::string(250, 'n') + ".nib";
    // The name has 254 characters, one below the usual Linux limit of 255, so a temporary name
    // that added two or more to it would be refused.
    const ProgramRun run =
        run_program(built_program("kelvaron-disk"), {"convert", "in.dsk", longest});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // A nibble image has 35 tracks of 6656 bytes, 232960 in all.
    EXPECT_EQ(read_bytes(longest).size(), 35u * 6656);
}

// Reading has to find the sectors in spite of the rotated odd tracks and extra sync nibbles of
// demo_as_woz().
TEST(DiskTool, ReadsWozAndNeverWritesIt) {
    ScratchDirectory directory;
    write_bytes("demo.woz", demo_as_woz(1));
    ProgramRun run =
        run_program(built_program("kelvaron-disk"), {"convert", "demo.woz", "out.dsk"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_bytes("out.dsk"), demo_disk());
    // The source is the good image just made, so the refusal can only come from the target's type.
    // It must come before the target is created.
    run = run_program(built_program("kelvaron-disk"), {"convert", "out.dsk", "back.woz"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "kelvaron-disk: \"back.woz\": WOZ images are only read; write a .nib or "
                       ".dsk image instead\n");
    EXPECT_FALSE(std::filesystem::exists("back.woz"));
}

// Sectors that fail to decode are a finding, not an error: the exit code stays 0 and each is
// listed under its track.
TEST(DiskTool, InfoNamesTheSectorsThatDoNotDecode) {
    ScratchDirectory directory;
    Bytes nibbles = demo_as(ImageType::nibbles);
    // Spoil the data of physical sector 5 of track 2 and of sector 0 of track 9.
    nibbles[2 * 6656 + static_cast<std::size_t>(data_field_start(5)) + 100] ^= 0x01;
    // 0xD5 is reserved for field markers and is not in the six-and-two table, so it cannot stand
    // for data. The sector above fails in another way, by one flipped bit.
    nibbles[9 * 6656 + static_cast<std::size_t>(data_field_start(0)) + 200] = 0xD5;
    write_bytes("spoilt.nib", nibbles);
    const ProgramRun run = run_program(built_program("kelvaron-disk"), {"info", "spoilt.nib"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // 35 * 16 = 560 sectors, less the two spoilt ones, leaves 558.
    EXPECT_EQ(run.out, "format: nibble image\n"
                       "tracks: 35\n"
                       "sectors that decode: 558 of 560 (16 a track)\n"
                       "sectors that do not decode (physical numbers):\n"
                       "  track 2: 5\n"
                       "  track 9: 0\n");
}

} // namespace
} // namespace kelvaron::disk_test
