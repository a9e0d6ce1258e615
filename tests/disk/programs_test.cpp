// The built programs: kelvaron-disk's conversions, the headless script's disk-speed command,
// and a whole machine whose own ROM reads and writes drive 1.
#include "disk_fixture.h"

#include "hosts/headless/script.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace kelvaron::disk_test {
namespace {

const std::string DISK_TOOL = KELVARON_BINARY_DIR "/tools/kelvaron-disk";
const std::string HEADLESS = KELVARON_BINARY_DIR "/tools/kelvaron-headless";

// Returns the command's exit code, or -1 when the shell did not exit normally. Both output streams
// go to files in the current directory, and each call overwrites them, so a test must read
// errors.txt before it runs the next command.
int run(const std::string& command) {
    const int status = std::system((command + " >output.txt 2>errors.txt").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DiskTool, NibblizeThenDenibblizeGivesTheImageBack) {
    ScratchDirectory directory;
    for (const bool thirteen : {false, true}) {
        const std::size_t size = thirteen ? 35 * 3328 : 143360;
        const std::string flag = thirteen ? " --13" : "";
        const Bytes image = random_bytes(size, 101);
        write_bytes("image.dsk", image);
        ASSERT_EQ(run(DISK_TOOL + " nibblize image.dsk image.nib" + flag), 0);
        const Bytes nibbles = read_bytes("image.nib");
        ASSERT_EQ(nibbles.size(), 35u * 6656);
        const std::size_t track_bytes = thirteen ? 3328 : 4096;
        const Bytes track5(image.begin() + 5 * static_cast<long>(track_bytes),
                           image.begin() + 6 * static_cast<long>(track_bytes));
        const Bytes expected = encoded(track5, 5, thirteen);
        // The encoded track is shorter than its 6656-byte slot: 6128 bytes for 16 sectors leave
        // 528 bytes, 5875 for 13 sectors leave 781. That tail must be $FF, which the next check
        // covers.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), nibbles.begin() + 5 * 6656));
        EXPECT_TRUE(std::all_of(nibbles.begin() + 5 * 6656 + static_cast<long>(expected.size()),
                                nibbles.begin() + 6 * 6656, [](uint8_t b) { return b == 0xFF; }));
        // Both formats give a .nib file of 35 * 6656 = 232960 bytes, so its size cannot tell them
        // apart and the same flag has to go to both conversions.
        ASSERT_EQ(run(DISK_TOOL + " denibblize image.nib back.dsk" + flag), 0);
        EXPECT_EQ(read_bytes("back.dsk"), image);
    }
}

TEST(DiskTool, BadInputGetsOneLineAndLeavesNoFile) {
    ScratchDirectory directory;
    // One byte more than a 4096-byte track and one byte less than a 6656-byte nibble track, so
    // neither file divides into whole tracks.
    write_bytes("odd.dsk", Bytes(4097, 0));
    write_bytes("odd.nib", Bytes(6655, 0));
    // Besides the two odd sizes, the inputs are a name that does not exist and a directory.
    for (const char* command : {" nibblize odd.dsk out.img", " denibblize odd.nib out.img",
                                " nibblize absent.dsk out.img", " denibblize . out.img"}) {
        EXPECT_EQ(run(DISK_TOOL + command), 2) << command;
        const Bytes message = read_bytes("errors.txt");
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << command;
        // Searching for the name inside each file name, not for an exact match, also catches a
        // leftover such as out.img with a suffix added.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().find("out.img"), std::string::npos)
                << command;
    }
    // Here the output name is left out; in the next command it lies in a folder that does not
    // exist. Both must exit with 2.
    EXPECT_EQ(run(DISK_TOOL + " nibblize odd.dsk"), 2);
    EXPECT_EQ(run(DISK_TOOL + " nibblize /dev/null missing-folder/out.img"), 2);
}

// An input that exists but cannot be opened must not turn into an empty image over OUT.
TEST(DiskTool, UnopenableInputLeavesTheOutputAlone) {
    ScratchDirectory directory;
    write_bytes("locked.dsk", Bytes(143360, 0));
    std::filesystem::permissions("locked.dsk", std::filesystem::perms::none);
    // Root opens any plain file; a write-only system file stays closed to it.
    std::string input = "locked.dsk";
    if (std::ifstream(input).is_open()) input = "/sys/bus/pci/rescan";
    if (!std::filesystem::is_regular_file(input) || std::ifstream(input).is_open())
        GTEST_SKIP() << "no unopenable file here";
    // Three known bytes stand in for an older output. If the tool truncated or replaced the file
    // before it found the input closed, the comparison at the end would fail.
    write_bytes("out.nib", Bytes(3, 7));
    EXPECT_EQ(run(DISK_TOOL + " nibblize " + input + " out.nib"), 2);
    const Bytes message = read_bytes("errors.txt");
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_EQ(read_bytes("out.nib"), Bytes(3, 7));
}

// The command is looked up by name in the table that add_disk_commands fills, and it acts on the
// machine held by the context's emulator. Going to slow and back to fast shows that each word
// really sets the flag, whatever its starting value.
TEST(DiskSpeedCommand, SetsTheSpeedAndRefusesOtherWords) {
    DiskMachine disk;
    ScriptCommands commands;
    add_disk_commands(commands);
    Emulator emulator(disk.m);
    ScriptContext context{emulator, disk.host};
    commands.at("disk-speed")(context, "slow");
    EXPECT_EQ(main_disk(disk.m).timing.disk_speed_slow, 1);
    commands.at("disk-speed")(context, "fast");
    EXPECT_EQ(main_disk(disk.m).timing.disk_speed_slow, 0);
    EXPECT_THROW(commands.at("disk-speed")(context, "medium"), ScriptError);
    EXPECT_THROW(commands.at("disk-speed")(context, ""), ScriptError);
}

TEST(DiskEndToEnd, RomWritesOneSectorAndTheImageChangesOnlyThere) {
    ScratchDirectory directory;
    const Bytes rom = read_bytes(DISK_TEST_ROM);
    ASSERT_EQ(rom.size(), 12288u);
    // The headless program is started in the scratch directory and gets no paths for these files,
    // so their names matter. AADisk6.dsk becomes the disk in slot 6, drive 1.
    write_bytes("iip.img", rom);
    write_bytes("dsk.img", Bytes(256, 0));
    write_bytes("ser.img", Bytes(2048, 0));
    const Bytes image = random_bytes(143360, 111);
    write_bytes("AADisk6.dsk", image);
    // The dump comes after the wait, so memory.bin shows the state once the ROM has had time to
    // run.
    std::ofstream("script.txt") << "disk-speed fast\nwait 1000\ndump-memory memory.bin\nquit\n";

    ASSERT_EQ(run(HEADLESS + " --script script.txt I"), 0)
        << std::string(read_bytes("errors.txt").begin(), read_bytes("errors.txt").end());
    // The ROM leaves $AA at address $10 when it is done. Checking this first separates a ROM that
    // never finished from one that wrote the wrong bytes; at() throws if the dump is too short.
    EXPECT_EQ(read_bytes("memory.bin").at(0x10), 0xAA) << "the test ROM did not finish";

    // The data field the ROM wrote, decoded over track 0 as it was.
    Bytes track0(image.begin(), image.begin() + 4096);
    Bytes nibbles = encoded(track0, 0);
    // Replaces the 343 nibbles after the 3-byte prologue of physical sector 3 and leaves prologue
    // and epilogue alone. The mask keeps the table index in 0 to 63: i = 12 gives 63, and i = 13
    // gives 68 & 63 = 4.
    for (int i = 0; i < 343; ++i)
        nibbles[static_cast<std::size_t>(data_field_start(3) + 3 + i)] =
            six_and_two_table[static_cast<std::size_t>((3 + 5 * i) & 63)];
    // Decoding over the old track leaves the other sectors as they were. Physical sector 3 is file
    // sector 6, so the change falls in bytes 1536 to 1791 of the image.
    const Bytes written = decoded(nibbles, track0);
    Bytes expected = image;
    std::copy(written.begin(), written.end(), expected.begin());
    // If the pattern happened to decode to the old bytes, the last check would pass even with no
    // write at all; this rules that out.
    EXPECT_NE(expected, image);
    EXPECT_EQ(read_bytes("AADisk6.dsk"), expected);
}

} // namespace
} // namespace kelvaron::disk_test
