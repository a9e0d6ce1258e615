// The disk picker's model: what a folder lists and in which order, the recent images kept
// across runs, the selection's moves, type-to-find and Enter on folders and images.
#include "hosts/common/disk_picker.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kelvaron::test {
namespace {

namespace fs = std::filesystem;

// Builds a small folder tree on disk, opens the picker on it and compares the entry names, the
// selection and the chosen path after each move, typed letter or choice. Recent images pass
// through a RecentImages object tied to a state path, and a second object on the same path stands
// for the next run. The state folder's own rule is tested apart, with a made-up environment.
std::vector<std::string> names(const DiskPicker& picker) {
    std::vector<std::string> out;
    for (const PickerEntry& e : picker.entries())
        out.push_back(e.name);
    return out;
}

class DiskPickerTest : public ::testing::Test {
  protected:
    // The names mix letter case in both stem and extension, and add what must stay out of the
    // list: dot names, a text file and an .img file.
    void SetUp() override {
        fs::create_directories(folder.path() / "games" / "more");
        fs::create_directories(folder.path() / "Utilities");
        fs::create_directories(folder.path() / ".hidden");
        for (const char* name : {"zork.DSK", "Apple.po", "b.d13", "c.nib", "d.2mg", "e.2img",
                                 "f.woz", "g.do", "notes.txt", "rom.img", ".secret.dsk"})
            folder.write(name, {0});
        folder.write("games/lode.dsk", {0});
    }
    ScratchFolder folder;
    // Declared after folder because its initialiser calls folder.path(). SetUp does not create it,
    // so a test starts with no recent images.
    fs::path state = folder.path() / "state";
};

TEST_F(DiskPickerTest, ListsTheParentFoldersThenImagesOfEveryFormat) {
    RecentImages recents(state);
    DiskPicker picker(recents, folder.path());
    picker.open(0);
    // Folders come before images and case is ignored within each group; in byte order Utilities
    // would come before games.
    EXPECT_EQ(names(picker),
              (std::vector<std::string>{"..", "games", "Utilities", "Apple.po", "b.d13", "c.nib",
                                        "d.2mg", "e.2img", "f.woz", "g.do", "zork.DSK"}));
}

TEST_F(DiskPickerTest, RecentImagesComeFirstNewestFirstAndLastAcrossRuns) {
    {
        // The inner scope ends this object's life, so the one made later can know these images
        // only from the stored state.
        RecentImages recents(state);
        EXPECT_TRUE(recents.remember((folder.path() / "g.do").string()));
        EXPECT_TRUE(recents.remember((folder.path() / "games/lode.dsk").string()));
        EXPECT_TRUE(recents.remember((folder.path() / "g.do").string()));
    }
    // One image vanishes between runs, and gone.dsk vanishes after the current object has
    // remembered it; neither may be listed.
    fs::remove(folder.path() / "games/lode.dsk");
    folder.write("gone.dsk", {0});
    RecentImages recents(state);
    recents.remember((folder.path() / "gone.dsk").string());
    fs::remove(folder.path() / "gone.dsk");
    // Utilities is empty, so its only entry is the parent folder and the expected count is one
    // recent image plus that.
    DiskPicker picker(recents, folder.path() / "Utilities");
    picker.open(1);
    // A vanished image is not offered; the same image is remembered once.
    ASSERT_EQ(picker.entries().size(), 2u);
    EXPECT_EQ(picker.entries()[0].kind, PickerEntry::Kind::recent);
    EXPECT_EQ(picker.entries()[0].path, folder.path() / "g.do");
    EXPECT_EQ(picker.entries()[1].name, "..");
    EXPECT_EQ(picker.drive(), 1);
}

TEST_F(DiskPickerTest, KeepsAtMostTheNewestFew) {
    RecentImages recents(state);
    for (std::size_t i = 0; i < MAX_RECENT_IMAGES + 2; ++i) {
        std::string name = "r";
        name += std::to_string(i);
        name += ".dsk";
        folder.write(name, {0});
        recents.remember((folder.path() / name).string());
    }
    const std::vector<std::string> kept = RecentImages(state).list();
    ASSERT_EQ(kept.size(), MAX_RECENT_IMAGES);
    // The names run from r0 to r9 when the limit is 8, so this name has to change along with
    // MAX_RECENT_IMAGES.
    EXPECT_EQ(fs::path(kept.front()).filename(), "r9.dsk");
}

TEST_F(DiskPickerTest, EnterOpensFoldersAndReturnsImages) {
    RecentImages recents(state);
    DiskPicker picker(recents, folder.path());
    picker.open(0);
    picker.move(1); // games
    // Choosing a folder opens it inside the picker and returns nothing; only an image gives a
    // path.
    EXPECT_EQ(picker.choose(), std::nullopt);
    EXPECT_EQ(names(picker), (std::vector<std::string>{"..", "more", "lode.dsk"}));
    picker.move(100);
    EXPECT_EQ(picker.selected(), 2u) << "the selection stops at the end";
    EXPECT_EQ(picker.choose(), "games/lode.dsk") << "the shorter path, from the current folder";
    picker.move(-100);
    EXPECT_EQ(picker.selected(), 0u);
    EXPECT_EQ(picker.choose(), std::nullopt);
    // Canonical paths are compared, since going down and up again may leave the same folder
    // spelled differently.
    EXPECT_EQ(fs::canonical(picker.folder()), fs::canonical(folder.path()));
}

TEST_F(DiskPickerTest, TypeToFindMatchesAPrefixInAnyCaseUntilAPause) {
    RecentImages recents(state);
    DiskPicker picker(recents, folder.path());
    picker.open(0);
    // Taken once, as typing moves the selection but leaves the entries alone.
    const std::vector<std::string> listed = names(picker);
    auto shown = [&] { return listed[picker.selected()]; };
    picker.type('g', 0);
    EXPECT_EQ(shown(), "games") << "the first entry with the prefix";
    picker.type('.', 100);
    EXPECT_EQ(shown(), "g.do");
    // The prefix is now "g.x", which fits no entry.
    picker.type('x', 200);
    EXPECT_EQ(shown(), "g.do") << "no match keeps the selection";
    // The pause counts from the last key, at 200, even though that key found nothing.
    picker.type('Z', 200 + FIND_PAUSE_MS + 1);
    EXPECT_EQ(shown(), "zork.DSK") << "after a pause a new prefix starts, in any case";
}

TEST(StateFolder, FollowsTheXdgRules) {
    // A relative XDG_STATE_HOME is passed over in favour of HOME, and with neither set the result
    // is an empty path.
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
        {{{"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}}, "/x/state/kelvaron"},
        {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.local/state/kelvaron"},
        {{{"HOME", "/home/u"}}, "/home/u/.local/state/kelvaron"},
        {{}, ""},
    };
    for (const auto& [environment, expected] : cases) {
        // The lookup is handed in, so the process's real environment plays no part. Like getenv it
        // gives null for an unset name, and the pointer stays valid because the map outlives the
        // call.
        const fs::path got = state_folder([&](const char* name) -> const char* {
            const auto found = environment.find(name);
            return found == environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(got, fs::path(expected));
    }
}

} // namespace
} // namespace kelvaron::test
