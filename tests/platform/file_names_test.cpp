// Names looked up in any case, part by part, and a folder's name from the root as the missing
// ROM's hint shows it.
#include "platform/file_names.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

TEST(FileNames, AreFoundInAnyCasePartByPart) {
    test::ScratchFolder folder;
    fs::create_directory("disks");
    folder.write("disks/game.po", {1});
    for (const char* name : {"ab.dsk", "AB.DSK", "aB.dsk"})
        folder.write(name, {2});
    fs::create_symlink("disks", "link");
    fs::create_symlink("nowhere", "dangling");
    const std::string root = folder.path().string();
    struct Case {
        std::string typed;
        std::string found;
    };
    const Case cases[] = {
        {"DISKS/GAME.PO", "disks/game.po"},
        {"DISKS//GAME.PO", "disks/game.po"},
        {"./DISKS/./GAME.PO", "./disks/./game.po"},
        {"LINK/GAME.PO", "link/game.po"},
        {root + "/DISKS/GAME.PO", root + "/disks/game.po"},
        // A final slash asks for a folder: a file does not answer it.
        {"DISKS///", "disks/"},
        {"DISKS/GAME.PO/", "DISKS/GAME.PO/"},
        // The exact name first, else the first in byte order.
        {"aB.dsk", "aB.dsk"},
        {"Ab.Dsk", "AB.DSK"},
        // A link that leads nowhere is still a name.
        {"DANGLING", "dangling"},
        {"DISKS/NOPE", "DISKS/NOPE"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_in_any_case(c.typed), c.found) << c.typed;
}

TEST(FileNames, SayWhyAFileCannotBeOpened) {
    test::ScratchFolder folder;
    fs::create_directory("disks");
    folder.write("game.po", {1});
    fs::create_symlink("nowhere", "dangling");
    EXPECT_EQ(why_not_opened("game.po"), "");
    EXPECT_EQ(why_not_opened("nope"), "no such file");
    EXPECT_EQ(why_not_opened("dangling"), "no such file");
    EXPECT_EQ(why_not_opened("disks"), "it is a folder");
    EXPECT_EQ(why_not_opened("/dev/null"), "it is not a regular file");
}

TEST(FileNames, AFolderIsNamedFromTheRootWithoutDotsOrAFinalSlash) {
    test::ScratchFolder folder;
    const std::string here = fs::current_path().string();
    const std::string parent = fs::current_path().parent_path().string();
    struct Case {
        const char* name;
        std::string absolute;
    };
    const Case cases[] = {
        {".", here},
        {"roms/", here + "/roms"},
        {"a//b/.", here + "/a/b"},
        {"x/../..", parent},
        {"/", "/"},
        {"/usr/./lib/../share/", "/usr/share"},
        {"/../../..", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(absolute_name(c.name), c.absolute) << c.name;
}

} // namespace
} // namespace kelvaron
