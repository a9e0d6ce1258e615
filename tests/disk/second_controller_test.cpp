// A second Disk II controller, in slot 5, is a card of its own: its drives, its images and its
// state come through its slot, while the controller in slot 6 keeps its own.
#include "disk_fixture.h"

#include "bus/memory.h"
#include "bus/slots.h"
#include "cards/disk/drives.h"
#include "hosts/common/host_settings.h"
#include "hosts/headless/script.h"
#include "machine/machine.h"
#include "machine/save_state.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

namespace kelvaron::disk_test {
namespace {

// A slot's sixteen I/O addresses start at $C080 + slot * $10, which is $C0D0 for slot 5. These
// three are offsets 9, $A and $C in that range.
constexpr uint16_t SLOT_5_MOTOR_ON = 0xC0D9;
constexpr uint16_t SLOT_5_SELECT_1 = 0xC0DA;
constexpr uint16_t SLOT_5_SHIFT = 0xC0DC;

// Sets slot 5 and leaves the rest of the default configuration alone; the test relies on that
// default for its controller in slot 6.
MachineConfig with_second_controller() {
    MachineConfig config;
    config.slots[5] = Card::disk_ii;
    return config;
}

// Turns the motor on and selects the drive before the first read of the shift address, then
// collects 2000 reads in order. The three addresses decide which controller answers, so the same
// helper serves both slots.
std::vector<uint8_t> nibbles_read(Machine& m, uint16_t motor_on, uint16_t select, uint16_t shift) {
    read_byte(m, motor_on);
    read_byte(m, select);
    std::vector<uint8_t> nibbles;
    for (int i = 0; i < 2000; ++i)
        nibbles.push_back(read_byte(m, shift));
    return nibbles;
}

TEST(SecondController, ReadsItsOwnDriveWhileSlotSixKeepsItsOwn) {
    ScratchDirectory directory;
    // The controller image and both disk images must be in the current directory before the cards
    // are initialised, because init is what loads them. Different seeds make the two disks differ.
    write_bytes("dsk.img", random_bytes(256, 6));
    write_bytes("AADisk5.dsk", random_bytes(143360, 55));
    write_bytes("AADisk6.dsk", random_bytes(143360, 66));
    DiskTestPlatform host;
    Machine m(host, with_second_controller());
    reserve_memory_image(m);
    for (const int slot : {5, 6})
        ASSERT_EQ(m.bus.slots[slot].type->init(m, slot), NO_CARD_ERROR);

    // card_in finds the state by slot number, while main_disk gives the controller in slot 6. The
    // image names show that each card took the file with its own slot number.
    DiskState& fifth = *card_in<DiskState>(m, 5);
    EXPECT_STREQ(fifth.controller.drives[0].image_name.data(), "AADisk5.dsk");
    EXPECT_STREQ(main_disk(m).controller.drives[0].image_name.data(), "AADisk6.dsk");

    const std::vector<uint8_t> from_5 =
        nibbles_read(m, SLOT_5_MOTOR_ON, SLOT_5_SELECT_1, SLOT_5_SHIFT);
    const std::vector<uint8_t> from_6 = nibbles_read(m, MOTOR_ON, SELECT_1, SHIFT);
    // Each list must match the start of its own drive's nibble buffer, so the position began at 0
    // and moved one nibble per read.
    EXPECT_TRUE(std::equal(from_5.begin(), from_5.end(), fifth.controller.drives[0].nibble_buffer));
    EXPECT_TRUE(
        std::equal(from_6.begin(), from_6.end(), main_disk(m).controller.drives[0].nibble_buffer));
    EXPECT_NE(from_5, from_6) << "each controller reads its own image";
    // Both positions are checked after both runs of reads. If the cards shared a position, the
    // second run would have carried it on to 4000.
    EXPECT_EQ(main_disk(m).controller.drives[0].nibble_position, 2000 % TRACK_LENGTH_16);
    EXPECT_EQ(fifth.controller.drives[0].nibble_position, 2000 % TRACK_LENGTH_16);
    disk_close_all(m);
}

} // namespace
} // namespace kelvaron::disk_test

namespace kelvaron::disk_test {
namespace {

// One check for every way an image arrives: the settings, a drop or the picker (the facade's
// insert) and the script's disk command refuse the same files with the same words, and the
// drive keeps what it had.
TEST(ImageRefusal, EveryWayInSaysTheSameAndKeepsTheDrive) {
    ScratchDirectory directory;
    write_bytes("dsk.img", random_bytes(256, 6));
    write_bytes("AADisk6.dsk", random_bytes(143360, 66));
    // Each path fails for a different reason: short.dsk has the wrong size, folder.dsk is a
    // directory, vanished.dsk is never created, and readme.txt has a disk's size but not its
    // extension.
    write_bytes("short.dsk", Bytes(3, 0));
    write_bytes("readme.txt", random_bytes(143360, 7));
    std::filesystem::create_directory("folder.dsk");
    DiskTestPlatform host;
    Machine m(host);
    reserve_memory_image(m);
    ASSERT_EQ(m.bus.slots[6].type->init(m, 6), NO_CARD_ERROR);
    Emulator emulator(m);
    ScriptCommands commands;
    add_disk_commands(commands);
    ScriptContext context{emulator, host};
    for (const char* path : {"short.dsk", "folder.dsk", "vanished.dsk", "readme.txt"}) {
        // This text is the yardstick for the three ways in below, so it must not be empty: an
        // empty one would make the ends_with check pass for any message.
        const std::string problem = Emulator::image_problem(path);
        ASSERT_FALSE(problem.empty()) << path;
        // The lambda takes the place of an environment lookup: it gives the path for
        // KELVARON_DISK1 and null for other names.
        const HostSettingsResult settings = read_host_settings([&](const char* name) {
            return std::string(name) == "KELVARON_DISK1" ? path : nullptr;
        });
        EXPECT_EQ(settings.error, "KELVARON_DISK1: " + problem);
        const InsertResult dropped = emulator.insert_disk(6, 0, path);
        EXPECT_FALSE(dropped.ok);
        EXPECT_TRUE(dropped.message.ends_with(problem)) << dropped.message;
        try {
            // The script counts drives from 1 and insert_disk from 0, so "1 " and index 0 mean the
            // same drive. The command reports a refusal by throwing, and its text must equal the
            // whole message from insert_disk.
            commands.at("disk")(context, std::string("1 ") + path);
            ADD_FAILURE() << "the disk command took " << path;
        } catch (const ScriptError& error) {
            EXPECT_EQ(std::string(error.what()), dropped.message);
        }
        // Checked after each path, so one refused file cannot upset the drive for the next. Both
        // the name and the present flag must survive.
        EXPECT_STREQ(main_disk(m).controller.drives[0].image_name.data(), "AADisk6.dsk");
        EXPECT_NE(main_disk(m).controller.drives[0].status & DS_DISK_PRESENT, 0);
    }
    // Ejecting last shows that the present flag does clear, so the checks in the loop were not
    // testing a bit that is stuck on.
    emulator.eject_disk(6, 0);
    EXPECT_EQ(main_disk(m).controller.drives[0].status & DS_DISK_PRESENT, 0);
    EXPECT_EQ(emulator.drives()[0].image, "");
    disk_close_all(m);
}

} // namespace
} // namespace kelvaron::disk_test
