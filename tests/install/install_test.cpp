// `cmake --install` into a scratch prefix: every file in its place, and the kelvaron-demo
// launcher starting kelvaron on the installed firmware with the user's own copy of the demo
// disk (kelvaron itself replaced by a stand-in that records how it was started).
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvaron::test {
namespace {

namespace fs = std::filesystem;

std::string lines_of(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Installed : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix = folder.path() / "prefix";
        const ProgramRun run = run_program(
            KELVARON_CMAKE, {"--install", KELVARON_BINARY_DIR, "--prefix", prefix.string()});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        home = folder.path() / "home";
        fs::create_directories(home);
        saved_home = std::getenv("HOME");
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        if (!saved_home.empty()) ::setenv("HOME", saved_home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }

    // kelvaron becomes a script that writes its settings and arguments into the home folder.
    void replace_emulator() const {
        std::ofstream(prefix / "bin/kelvaron")
            << "#!/bin/sh\nprintf '%s\\n' \"$KELVARON_ROMS\" \"$KELVARON_DISK1\" \"$@\" "
               ">\"$HOME/started.txt\"\n";
        fs::permissions(prefix / "bin/kelvaron", fs::perms::owner_all);
    }

    ScratchFolder folder;
    fs::path prefix;
    fs::path home;
    std::string saved_home;
};

TEST_F(Installed, EveryFileIsInItsPlace) {
    for (const char* file :
         {"bin/kelvaron", "bin/kelvaron-headless", "bin/kelvaron-6502", "bin/kelvaron-disk",
          "bin/kelvaron-demo", "share/kelvaron/iip.img", "share/kelvaron/dsk.img",
          "share/kelvaron/ser.img", "share/kelvaron/demo.dsk", "share/man/man1/kelvaron.1.gz",
          "share/man/man1/kelvaron-demo.1.gz", "share/man/man1/kelvaron-headless.1.gz",
          "share/man/man1/kelvaron-disk.1.gz", "share/man/man1/kelvaron-6502.1.gz",
          "share/applications/kelvaron.desktop", "share/icons/hicolor/scalable/apps/kelvaron.svg"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_NE(lines_of(prefix / "share/applications/kelvaron.desktop").find("Exec=kelvaron-demo"),
              std::string::npos);
}

// Every relative link of the installed README (pictures, documents) leads to an installed file.
TEST_F(Installed, TheReadmesLinksWorkInTheDocFolder) {
    const fs::path doc = prefix / "share/doc/kelvaron";
    const std::string readme = lines_of(doc / "README.md");
    ASSERT_FALSE(readme.empty());
    int links = 0;
    for (std::size_t at = readme.find("]("); at != std::string::npos;
         at = readme.find("](", at + 2)) {
        const std::size_t end = readme.find(')', at);
        const std::string target = readme.substr(at + 2, end - at - 2);
        if (target.starts_with("#") || target.find("://") != std::string::npos) continue;
        ++links;
        EXPECT_TRUE(fs::is_regular_file(doc / target)) << target;
    }
    EXPECT_GE(links, 5) << "the pictures, the save-state notes and the firmware's README";
}

TEST_F(Installed, TheDemoLauncherStartsOnTheInstalledFirmwareWithTheUsersOwnDisk) {
    replace_emulator();
    const fs::path copy = home / ".local/share/kelvaron/demo.dsk";
    ProgramRun run = run_program((prefix / "bin/kelvaron-demo").string(), {"S"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::istringstream started(lines_of(home / "started.txt"));
    std::string roms, disk, first, second;
    std::getline(started, roms);
    std::getline(started, disk);
    std::getline(started, first);
    std::getline(started, second);
    EXPECT_EQ(fs::canonical(roms), fs::canonical(prefix / "share/kelvaron"));
    EXPECT_EQ(disk, copy.string());
    EXPECT_EQ(first, "I");
    EXPECT_EQ(second, "S");
    const auto demo = folder.read("prefix/share/kelvaron/demo.dsk");
    EXPECT_EQ(folder.read("home/.local/share/kelvaron/demo.dsk"), demo);

    // The copy is the user's: a second start keeps what the demo wrote to it.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << "written";
    run = run_program((prefix / "bin/kelvaron-demo").string(), {});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(lines_of(copy), "written");

    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    run = run_program((prefix / "bin/kelvaron-demo").string(), {});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(folder.read("home/data/kelvaron/demo.dsk"), demo);
}

} // namespace
} // namespace kelvaron::test
