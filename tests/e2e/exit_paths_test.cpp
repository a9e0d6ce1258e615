// Every way out of kelvaron-headless writes the disks back: a program leaves a track of drive
// 1 modified with the motor still on, and the script ends by each path in turn.
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kelvaron::test {
namespace {

constexpr std::size_t IMAGE_BYTES = 143360;
constexpr std::size_t SECTOR_BYTES = 256;

struct ExitPath {
    const char* name;
    std::string script;
    int exit_code;
};

class ExitPaths : public ::testing::TestWithParam<ExitPath> {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(PENDING_WRITE_ROM, folder.path() / "iip.img");
        for (const char* rom : {"dsk.img", "ser.img"})
            std::filesystem::copy_file(std::string(KELVARON_FIRMWARE_DIR) + "/" + rom,
                                       folder.path() / rom);
        folder.write("AADisk6.dsk", std::vector<uint8_t>(IMAGE_BYTES, 0));
    }

    ScratchFolder folder;
};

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

} // namespace
} // namespace kelvaron::test
