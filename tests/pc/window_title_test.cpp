// The desktop window's title names the image in each drive and marks a write-protected one.
#include "hosts/common/window_title.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelvaron::test {
namespace {

TEST(WindowTitle, NamesEachDrivesFileAndMarksAWriteProtectedOne) {
    HeadlessMachine h;
    Machine& m = h.m();
    EXPECT_EQ(window_title(Emulator(m)), "Kelvaron - 1: (empty)  2: (empty)");
    DiskDrive& first = main_disk(m).controller.drives[0];
    std::strcpy(first.image_name.data(), "/home/me/disks/game.dsk");
    first.status = DS_DISK_PRESENT | DS_WRITE_PROTECTED;
    DiskDrive& second = main_disk(m).controller.drives[1];
    std::strcpy(second.image_name.data(), "BBDisk6.dsk");
    second.status = DS_DISK_PRESENT;
    EXPECT_EQ(window_title(Emulator(m)), "Kelvaron - 1: game.dsk [locked]  2: BBDisk6.dsk");
}

} // namespace
} // namespace kelvaron::test
