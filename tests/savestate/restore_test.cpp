// What a load rebuilds rather than reads (the handler tables, the image files) and what a save
// does first (the modified track written back), the file's header, and the commands around it.
#include "savestate/state_fixture.h"

#include "bus/memory.h"
#include "cards/disk/disk_state.h"
#include "cpu/cpu.h"
#include "machine/run_loop.h"
#include "machine/save_state.h"
#include "machine/state_file.h"
#include "shell/banner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelvaron::test {
namespace {

// 34 × 4096: at 16 sectors of 256 bytes a track, the first sector of track 34, the last track of a
// 143360-byte image.
constexpr std::size_t SCRATCH_SECTOR_OFFSET = 139264;

using RestoreTest = StartedMachine;

// A machine started with C has the CGA path on its EGA: loaded into one without C, the
// state brings the CGA path's handlers with it.
TEST_F(RestoreTest, TheHandlerTablesAreThoseOfTheSavedMachinesStartUp) {
    start_machine("IC");
    script(boot_demo_script());
    std::vector<uint8_t> state;
    ASSERT_TRUE(encode_state(m(), state).ok());
    // Copied out now because the next start_machine destroys this machine. The copied slots still
    // point at its cards, so only their types may be compared later.
    const Bus saved = [&] {
        Bus copy;
        copy.page_read_handlers = m().bus.page_read_handlers;
        copy.page_write_handlers = m().bus.page_write_handlers;
        copy.c0_read_handlers = m().bus.c0_read_handlers;
        copy.c0_write_handlers = m().bus.c0_write_handlers;
        copy.slots = m().bus.slots;
        return copy;
    }();
    start_machine("I");
    // The loading machine has to begin on the EGA path; otherwise the cleared flag after the load
    // would prove nothing.
    ASSERT_TRUE(m().settings.has_display_flag(DF_EGA));
    ASSERT_TRUE(decode_state(m(), state).ok());
    EXPECT_FALSE(m().settings.has_display_flag(DF_EGA));
    EXPECT_TRUE(m().bus.page_read_handlers == saved.page_read_handlers);
    EXPECT_TRUE(m().bus.page_write_handlers == saved.page_write_handlers);
    EXPECT_TRUE(m().bus.c0_read_handlers == saved.c0_read_handlers);
    EXPECT_TRUE(m().bus.c0_write_handlers == saved.c0_write_handlers);
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        EXPECT_EQ(m().bus.slots[slot].type, saved.slots[slot].type) << "slot " << slot;
    // Each card's state is the loading machine's own.
    EXPECT_EQ(m().bus.slots[0].state, &(*language_card_state(m())));
    EXPECT_EQ(m().bus.slots[6].state, &main_disk(m()));
}

// One way to disturb the image between the save and a load: `what` labels a failure, `change`
// edits the file in the current folder, and `note` is the text the load must then print.
struct ImageChange {
    const char* what;
    std::function<void()> change;
    const char* note;
};

// One saved state serves every case. Each pass puts a fresh image in place, disturbs it and loads,
// so the cases don't build on one another.
TEST_F(RestoreTest, AChangedOrMissingImageLeavesItsDriveEmptyAndTheRestIsRestored) {
    const ImageChange changes[] = {
        {"one byte",
         [] {
             // Opened for reading and writing, the file is not truncated: its size stays the same,
             // and only a check of its contents can notice the change.
             std::fstream image("AADisk6.dsk", std::ios::in | std::ios::out | std::ios::binary);
             image.seekp(1000);
             image.put('\x55');
         },
         "Drive 1 left empty: AADisk6.dsk has changed since the state was saved\n"},
        {"longer", [] { std::ofstream("AADisk6.dsk", std::ios::app) << 'x'; },
         "Drive 1 left empty: AADisk6.dsk has changed since the state was saved\n"},
        {"missing", [] { std::filesystem::remove("AADisk6.dsk"); },
         "Drive 1 left empty: AADisk6.dsk is missing\n"},
        // Opened, its reads would wait for a writer that never comes.
        {"a FIFO in its place",
         [] {
             // mkfifo fails where the name already exists, so the image has to go first.
             std::filesystem::remove("AADisk6.dsk");
             ::mkfifo("AADisk6.dsk", 0644);
         },
         "Drive 1 left empty: AADisk6.dsk is not a regular file\n"},
    };
    script(boot_demo_script() + "save-state state.kvs");
    // Memory as it was at the save. The script at the end of each pass runs the machine on, so
    // every later load has something to undo.
    const std::vector<uint8_t> memory(m().bus.memory_image,
                                      m().bus.memory_image + MEMORY_IMAGE_SIZE);
    for (const ImageChange& change : changes) {
        SCOPED_TRACE(change.what);
        // Whatever the last pass left, a longer file or nothing at all, is cleared before the demo
        // image is put back.
        std::filesystem::remove("AADisk6.dsk");
        insert_demo_disk();
        change.change();
        // The search below starts here: the first two cases expect the same note, and the second
        // would otherwise be satisfied by the first one's output.
        const std::size_t said = host->captured_stderr().size();
        script("load-state state.kvs");
        EXPECT_NE(host->captured_stderr().find(change.note, said), std::string::npos)
            << host->captured_stderr().substr(said);
        const DiskDrive& drive = main_disk(m()).controller.drives[0];
        EXPECT_EQ(drive.status & DS_DISK_PRESENT, 0);
        EXPECT_EQ(drive.file, NO_FILE);
        // Compared before any further script line, since running the machine would change memory
        // again.
        EXPECT_TRUE(std::equal(memory.begin(), memory.end(), m().bus.memory_image));
        // The menu, whose boot from the empty drive now fails.
        script("expect-text KELVARON DEMO\nkey F1\ntype 4\nkey ESC\nwait 3000\n"
               "expect-text NO DISK IN THE DRIVE");
    }
}

// The write protection comes from the file's permissions, so the image is made read-only and the
// machine restarted to open it that way. The same write must fail before the load and after it.
TEST_F(RestoreTest, AnUnchangedImageIsOpenedAgainAsItWas) {
    std::filesystem::remove("AADisk6.dsk");
    insert_demo_disk();
    ::chmod("AADisk6.dsk", 0444);
    start_machine();
    script(boot_demo_script() + "save-state state.kvs\ntype 9\nwait 3000\n"
                                "expect-text FAILED: DISK IS WRITE-PROTECTED\n"
                                "load-state state.kvs\n");
    // start_machine made a new host, so this output holds nothing from before the restart and can
    // be searched from its beginning.
    EXPECT_EQ(host->captured_stderr().find("left empty"), std::string::npos);
    const DiskDrive& drive = main_disk(m()).controller.drives[0];
    EXPECT_NE(drive.file, NO_FILE);
    // Both bits have to be set: masking with the pair and comparing with the pair fails if either
    // is missing.
    EXPECT_EQ(drive.status & (DS_DISK_PRESENT | DS_WRITE_PROTECTED),
              DS_DISK_PRESENT | DS_WRITE_PROTECTED);
    script("type 9\nwait 3000\nexpect-text FAILED: DISK IS WRITE-PROTECTED");
}

// Stopped between the last nibble written and the motor off that would write the track back.
TEST_F(RestoreTest, SavingWritesTheModifiedTrackBackFirst) {
    script(boot_demo_script() + "type 9");
    const DiskDrive& drive = main_disk(m()).controller.drives[0];
    // Single steps, because a script wait could run past the short gap in which the track is
    // modified and writing has ended. The limit turns a gap that never comes into a failed
    // assertion below instead of an endless loop.
    for (int i = 0; i < 10'000'000; ++i) {
        if ((drive.status & DS_TRACK_MODIFIED) && !(drive.status & DS_WRITE_MODE)) break;
        step(m());
    }
    ASSERT_TRUE((drive.status & DS_TRACK_MODIFIED) && !(drive.status & DS_WRITE_MODE));
    // The ticks the steps let fall due.
    script("wait 0");
    // The written sector is still only in the drive's track buffer; this shows that the save, and
    // nothing earlier, changes the file.
    EXPECT_TRUE(folder.read("AADisk6.dsk") == demo_disk());
    script("save-state state.kvs");
    EXPECT_EQ(drive.status & DS_TRACK_MODIFIED, 0);
    const std::vector<uint8_t> image = folder.read("AADisk6.dsk");
    // The pattern expected in the sector: byte 0 is $A5, byte 1 is $A4 and byte 255 is $5A.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(image[SCRATCH_SECTOR_OFFSET + i], i ^ 0xA5) << "byte " << i;
}

TEST_F(RestoreTest, TheHeaderNamesTheMachine) {
    start_machine("IS", AdapterChoice::ega_normal);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encode_state(m(), file).ok());
    ASSERT_GE(file.size(), STATE_HEADER_SIZE);
    EXPECT_TRUE(std::equal(STATE_MAGIC.begin(), STATE_MAGIC.end(), file.begin()));
    // Numbers in the header are little-endian: the low byte of the version is at 8 and the high
    // byte at 9.
    EXPECT_EQ(file[8] | file[9] << 8, STATE_FORMAT_VERSION);
    EXPECT_EQ(file[10], static_cast<uint8_t>(AdapterChoice::ega_normal));
    EXPECT_EQ(file[11], m().settings.start_options);
    // The comparison above would also hold if both sides lacked the option, so the S given at the
    // start is checked by itself.
    EXPECT_EQ(file[11] & OPT_MUTE, OPT_MUTE);
    // Three of the size's four bytes are enough for a file below 16 MiB.
    EXPECT_EQ(static_cast<std::size_t>(file[12] | file[13] << 8 | file[14] << 16), file.size());
    // Read as a C string, so the comparison covers the text up to its first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[16])), PROGRAM_VERSION);
}

// The file offered to the unstarted machine is a good one from a started machine, so the refusal
// can only be about the machine.
TEST_F(RestoreTest, AMachineThatHasNotStartedNeitherSavesNorLoads) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(encode_state(m(), file).ok());
    HeadlessPlatform bare_host;
    Machine bare(bare_host);
    std::vector<uint8_t> nothing;
    EXPECT_EQ(encode_state(bare, nothing).error, "the machine has not started");
    EXPECT_EQ(decode_state(bare, file).error, "the machine has not started");
}

TEST_F(RestoreTest, ASaveReplacesTheFileWholeAndAFailedOneIsAScriptError) {
    script("save-state state.kvs\nsave-state state.kvs");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. The whole list is compared so that a temporary file
    // left by either save would show.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"AADisk6.dsk", "dsk.img", "iip.img", "ser.img",
                                               "state.kvs"}));
    // A FIFO (as a device would be) is refused, not replaced by a regular file.
    ASSERT_EQ(::mkfifo("pipe.kvs", 0644), 0);
    const std::pair<std::string, std::string> failures[] = {
        {"no-such-folder/state.kvs", "cannot write the file"},
        {"pipe.kvs", "it is not a regular file, and is left alone"}};
    // The real program is run because its exit code and the script's line number are part of what
    // is checked.
    for (const auto& [target, reason] : failures) {
        std::ofstream("script.txt") << "save-state " << target << "\n";
        const ProgramRun run =
            run_program(built_program("kelvaron-headless"), {"--script", "script.txt", "I"});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find("Cannot save the state to " + target + ": " + reason +
                               "\nscript line 1: the state was not saved"),
                  std::string::npos)
            << run.err;
    }
    // The refusal must also leave the FIFO itself in place.
    struct stat info {};
    ASSERT_EQ(::stat("pipe.kvs", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

} // namespace
} // namespace kelvaron::test

namespace kelvaron::test {
namespace {

class RestoreCards : public StartedMachine {};

// The serial card's registers and switches come back; a ProDOS-order image is opened again
// in its own order.
TEST_F(RestoreCards, TheSerialCardAndAnImagesLayoutComeBack) {
    // Without the demo disk, the only image in play is the one in drive 2.
    std::filesystem::remove("AADisk6.dsk");
    folder.write("spare.po", std::vector<uint8_t>(143360, 0));
    start_machine();
    script("disk 2 spare.po\nwait 100\n");
    SerialCardState& card = (*serial_card_state(m()));
    // Flipped so that the value differs from the one a new machine starts with; a load that
    // skipped the switches would be caught.
    card.ssc_switches_1 ^= 0x80;
    // Slot 2's addresses start at $C080 + 2 × $10 = $C0A0; the command register is at offset $A
    // and control at $B.
    write_byte(m(), 0xC0AB, 0x1E); // control: 9600 baud
    write_byte(m(), 0xC0AA, 0x0B); // command
    // Taken as copies, since `card` refers into the machine that the next start_machine destroys.
    const uint8_t control = card.ssc_control;
    const uint8_t command = card.ssc_command;
    const uint8_t switches = card.ssc_switches_1;
    const UartState uart = card.uart;
    ASSERT_TRUE(main_disk(m()).controller.drives[1].layout.prodos_order);
    std::vector<uint8_t> state;
    ASSERT_TRUE(encode_state(m(), state).ok());

    start_machine();
    script("disk 2 spare.po\nwait 100\n");
    ASSERT_TRUE(decode_state(m(), state).ok());
    EXPECT_EQ((*serial_card_state(m())).ssc_control, control);
    EXPECT_EQ((*serial_card_state(m())).ssc_command, command);
    EXPECT_EQ((*serial_card_state(m())).ssc_switches_1, switches);
    EXPECT_EQ((*serial_card_state(m())).uart.divisor, uart.divisor);
    EXPECT_EQ((*serial_card_state(m())).uart.lcr, uart.lcr);
    EXPECT_EQ((*serial_card_state(m())).uart.mcr, uart.mcr);
    const DiskDrive& drive = main_disk(m()).controller.drives[1];
    EXPECT_NE(drive.file, NO_FILE);
    EXPECT_TRUE(drive.layout.prodos_order) << "the order of a .po image";
}

} // namespace
} // namespace kelvaron::test
