// Every way out of kelvaron-headless writes the disks back: a program leaves a track of drive
// 1 modified with the motor still on, and the script ends by each path in turn.
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace kelvaron::test {
namespace {

constexpr std::size_t IMAGE_BYTES = 143360;
constexpr std::size_t SECTOR_BYTES = 256;

struct ExitPath {
    const char* name;
    std::string script;
    int exit_code;
};

// The pending write ROM, our disk and serial ROMs, and drive 1 holding an empty image.
class PendingWriteFolder {
  protected:
    PendingWriteFolder() {
        std::filesystem::copy_file(PENDING_WRITE_ROM, folder.path() / "iip.img");
        for (const char* rom : {"dsk.img", "ser.img"})
            std::filesystem::copy_file(std::string(KELVARON_FIRMWARE_DIR) + "/" + rom,
                                       folder.path() / rom);
        folder.write("AADisk6.dsk", std::vector<uint8_t>(IMAGE_BYTES, 0));
    }

    ScratchFolder folder;
};

class ExitPaths : public PendingWriteFolder, public ::testing::TestWithParam<ExitPath> {};

TEST_P(ExitPaths, WriteThePendingTrackBack) {
    std::ofstream("script.txt") << GetParam().script;
    const ProgramRun run =
        run_program(built_program("kelvaron-headless"), {"--script", "script.txt", "I"});
    EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.err;
    EXPECT_TRUE(run.out.ends_with("Files closed, Kelvaron terminated.         \r\n\r\n"));
    std::vector<uint8_t> expected(IMAGE_BYTES, 0);
    std::fill_n(expected.begin(), SECTOR_BYTES, 0xFF);
    EXPECT_TRUE(folder.read("AADisk6.dsk") == expected) << "the written sector was lost";
}

const std::string pending = "wait 300\n";

INSTANTIATE_TEST_SUITE_P(
    Headless, ExitPaths,
    ::testing::Values(ExitPath{"Quit", pending + "quit\n", 0}, ExitPath{"EndOfScript", pending, 0},
                      ExitPath{"QuitKey", pending + "key PRTSC\nwait 100\n", 0},
                      ExitPath{"BadLine", pending + "frobnicate\n", 2},
                      ExitPath{"BadKeyName", pending + "key F1 NOSUCHKEY\n", 2},
                      ExitPath{"FailedExpectation", pending + "expect-text NOT SHOWN\n", 3},
                      ExitPath{"LineTooLong", pending + std::string(70000, '#'), 2},
                      ExitPath{"InsideAPanel", pending + "key F1\nfrobnicate\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal while the script lets a long time pass: the orderly shutdown writes the pending
// track back, whichever of the four it is.
class SignalExit : public PendingWriteFolder, public ::testing::TestWithParam<const char*> {};

TEST_P(SignalExit, WritesThePendingTrackBack) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds a signal back until the program next calls into the C library,
    // which a machine running flat out on its own clock may not do for minutes.
    GTEST_SKIP() << "signals wait under ThreadSanitizer";
#endif
    // A day of emulated time: far longer than the second before the signal comes.
    std::ofstream("script.txt") << "wait 300\nwait 86400000\n";
    const std::string command = "( " + built_program("kelvaron-headless") +
                                " --script script.txt I > out.txt 2> err.txt & pid=$!; sleep 1; "
                                "kill -" +
                                GetParam() + " $pid; wait $pid )";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream out("out.txt");
    const std::string shown((std::istreambuf_iterator<char>(out)),
                            std::istreambuf_iterator<char>());
    EXPECT_TRUE(shown.ends_with("Files closed, Kelvaron terminated.         \r\n\r\n"));
    std::vector<uint8_t> expected(IMAGE_BYTES, 0);
    std::fill_n(expected.begin(), SECTOR_BYTES, 0xFF);
    EXPECT_TRUE(folder.read("AADisk6.dsk") == expected) << "the written sector was lost";
}

INSTANTIATE_TEST_SUITE_P(Headless, SignalExit, ::testing::Values("TERM", "HUP", "INT", "QUIT"),
                         [](const auto& info) { return std::string(info.param); });

// Without a display the window program says so and ends with code 1, not running on.
TEST(NoDisplay, EndsWithCodeOne) {
    ScratchFolder folder;
    for (const char* rom : {"iip.img", "dsk.img", "ser.img"})
        std::filesystem::copy_file(std::string(KELVARON_FIRMWARE_DIR) + "/" + rom,
                                   folder.path() / rom);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 20 " +
                                built_program("kelvaron") + " I > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "124 means it ran on";
    std::ifstream err("err.txt");
    const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("No display available"), std::string::npos) << said;
}

} // namespace
} // namespace kelvaron::test
