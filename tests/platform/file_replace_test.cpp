// Replacing a whole file through the platform: only regular files are replaced, a symbolic
// link leads to the file replaced, the mode follows the umask or the replaced file, a name
// near the length limit still works; and whether a name still leads to an open file.
#include "hosts/headless/headless_platform.h"
#include "support/machine_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kelvaron {
namespace {

namespace fs = std::filesystem;

const std::vector<uint8_t> DATA = {'n', 'e', 'w'};

class FileReplace : public testing::Test {
  protected:
    test::ScratchFolder folder;
    HeadlessPlatform host;

    bool replace(const std::string& name) {
        return host.file_replace(name, DATA.data(), DATA.size());
    }

    // Nothing but the given names in the folder: no temporary file left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator("."))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

mode_t mode_of(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
    return info.st_mode;
}

int bound_socket(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

TEST_F(FileReplace, ATargetThatIsNotARegularFileIsLeftAlone) {
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_directory("folder");
    const int socket = bound_socket("socket");
    // A copy of /dev/null, where the test may make device nodes (as root).
    const bool device = ::mknod("null", S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    fs::create_symlink("fifo", "link-to-fifo");
    struct Case {
        const char* name;
        mode_t type;
    };
    const Case cases[] = {{"fifo", S_IFIFO},
                          {"folder", S_IFDIR},
                          {"socket", S_IFSOCK},
                          {"null", S_IFCHR},
                          {"link-to-fifo", S_IFLNK}};
    for (const Case& c : cases) {
        if (std::string(c.name) == "null" && !device) continue;
        EXPECT_FALSE(replace(c.name)) << c.name;
        EXPECT_EQ(mode_of(c.name) & S_IFMT, c.type) << c.name;
    }
    EXPECT_EQ(mode_of("fifo") & S_IFMT, static_cast<mode_t>(S_IFIFO));
    ::close(socket);
    std::vector<std::string> expected = {"fifo", "folder", "link-to-fifo", "socket"};
    if (device) expected.insert(expected.begin() + 3, "null");
    EXPECT_EQ(names(), expected);
}

TEST_F(FileReplace, ASymbolicLinkLeadsToTheFileReplaced) {
    fs::create_directory("states");
    folder.write("states/real.kvs", {'o', 'l', 'd'});
    fs::create_symlink("states/real.kvs", "link.kvs");
    // A link to a link, relative to the folder it lies in.
    fs::create_symlink("real.kvs", "states/again.kvs");
    fs::create_symlink("states/again.kvs", "chain.kvs");
    // A dangling link: the file it names is made.
    fs::create_symlink("states/made.kvs", "dangling.kvs");
    for (const char* name : {"link.kvs", "chain.kvs", "dangling.kvs"}) {
        ASSERT_TRUE(replace(name)) << name;
        EXPECT_TRUE(fs::is_symlink(name)) << name;
    }
    EXPECT_EQ(folder.read("states/real.kvs"), DATA);
    EXPECT_EQ(folder.read("states/made.kvs"), DATA);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"chain.kvs", "dangling.kvs", "link.kvs", "states"}));
    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");
    EXPECT_FALSE(replace("loop-a"));
}

TEST_F(FileReplace, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
    const mode_t previous = ::umask(027);
    const bool made = replace("new.kvs");
    ::umask(previous);
    ASSERT_TRUE(made);
    EXPECT_EQ(mode_of("new.kvs") & 07777, 0640u);
    folder.write("kept.kvs", {'o', 'l', 'd'});
    ::chmod("kept.kvs", 0604);
    ASSERT_TRUE(replace("kept.kvs"));
    EXPECT_EQ(mode_of("kept.kvs") & 07777, 0604u);
    EXPECT_EQ(folder.read("kept.kvs"), DATA);
}

TEST_F(FileReplace, ANameNearTheLengthLimitIsWritten) {
    const std::string name = std::string(250, 'a') + ".kvs";
    ASSERT_TRUE(replace(name));
    EXPECT_EQ(folder.read(name), DATA);
    EXPECT_EQ(names(), std::vector<std::string>{name});
}

TEST_F(FileReplace, AnOpenFileIsStillNamedUntilDeletedOrReplaced) {
    folder.write("image.dsk", {1, 2, 3});
    folder.write("other.dsk", {4, 5, 6});
    fs::create_symlink("image.dsk", "link.dsk");
    const int handle = host.file_open("image.dsk", FileAccess::read);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(host.file_still_named(handle, "image.dsk"));
    EXPECT_TRUE(host.file_still_named(handle, "link.dsk"));
    EXPECT_FALSE(host.file_still_named(handle, "other.dsk"));
    fs::rename("other.dsk", "image.dsk");
    EXPECT_FALSE(host.file_still_named(handle, "image.dsk"));
    fs::remove("image.dsk");
    EXPECT_FALSE(host.file_still_named(handle, "image.dsk"));
    host.file_close(handle);
}

} // namespace
} // namespace kelvaron
