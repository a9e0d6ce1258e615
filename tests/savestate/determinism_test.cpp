// The proof of a save state: the minute after loading it is the minute after saving it, byte
// for byte in memory, adapter, speaker, Language Card and disk image; from the demo's menu, with
// a panel open, in the middle of a disk write and with the Language Card's RAM mapped in; in one
// process and across two.
#include "savestate/state_fixture.h"

#include "bus/memory.h"
#include "cards/disk/disk_state.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

class Determinism : public StartedMachine {
  protected:
    // Saves, runs the script, loads (with the disk image as it was at the save, since the
    // minute wrote to it and a changed image would leave the drive empty), runs it again.
    void expect_same_after_save_and_load(const std::string& after) {
        script("save-state state.kvs");
        const std::vector<uint8_t> image_at_save = folder.read("AADisk6.dsk");
        script(after);
        const Dumps first = dumps();
        folder.write("AADisk6.dsk", image_at_save);
        script("load-state state.kvs");
        script(after);
        const Dumps second = dumps();
        EXPECT_TRUE(first == second) << first_difference(first, second);
        EXPECT_EQ(host->captured_stderr().find("left empty"), std::string::npos)
            << host->captured_stderr();
    }

    // Runs a millisecond at a time until the condition holds (at most the given time).
    template <class Condition> bool run_until(Condition condition, int milliseconds) {
        for (int i = 0; i < milliseconds && !condition(); ++i)
            script("wait 1");
        return condition();
    }
};

TEST_F(Determinism, FromTheDemosMenu) {
    script(boot_demo_script());
    expect_same_after_save_and_load(demo_minute());
}

TEST_F(Determinism, WhileTheScaleIsPlaying) {
    script(boot_demo_script() + "type 6\nwait 700\n");
    expect_same_after_save_and_load("wait 4000\nkey ESC\n" + demo_minute());
}

TEST_F(Determinism, WithTheMainPanelOpen) {
    script(boot_demo_script() + "key F1\nwait 100\n");
    ASSERT_EQ(m().panels.screen, PanelScreen::main);
    // Slow disk speed, drive 1's panel, its image type there and back.
    expect_same_after_save_and_load("type 5\ntype 2\ntype 2\ntype 2\nkey ESC\nkey ESC\n" +
                                    demo_minute());
}

// The drive panel has closed the image; the name editor's spinner turns in its window.
TEST_F(Determinism, WithTheNameEditorOpen) {
    script(boot_demo_script() + "key F1\ntype 2\ntype 1\nwait 700\n");
    ASSERT_EQ(m().panels.screen, PanelScreen::name_editor);
    expect_same_after_save_and_load(
        "type X\nkey BACKSPACE\nwait 300\nkey RETURN\nkey ESC\nkey ESC\n" + demo_minute());
}

// The rest of the sector, the read-back and the final write-back come after the load as after
// the save.
TEST_F(Determinism, DuringADiskWrite) {
    script(boot_demo_script() + "type 9\n");
    const DiskDrive& drive = main_disk(m()).controller.drives[0];
    const uint8_t writing = DS_WRITE_MODE | DS_TRACK_MODIFIED;
    ASSERT_TRUE(run_until([&] { return (drive.status & writing) == writing; }, 3000));
    expect_same_after_save_and_load("wait 3000\n" + demo_minute());
    EXPECT_NE(folder.read("AADisk6.dsk"), demo_disk()) << "the demo wrote its sector";
}

// The firmware copied into the card's RAM bank 2, which then stands in for the ROM with
// writing on; the demo runs its ROM calls from the card.
TEST_F(Determinism, WithTheLanguageCardsRamMappedIn) {
    script(boot_demo_script());
    read_byte(m(), 0xC081);
    read_byte(m(), 0xC081);
    for (uint32_t address = 0xD000; address <= 0xFFFF; ++address)
        write_byte(m(), static_cast<uint16_t>(address),
                   read_byte(m(), static_cast<uint16_t>(address)));
    read_byte(m(), 0xC083);
    read_byte(m(), 0xC083);
    // A byte of the card's own, above the firmware's code.
    write_byte(m(), 0xFFF0, 0x5A);
    ASSERT_TRUE((*language_card_state(m())).lc_ram_mapped &&
                (*language_card_state(m())).lc_write_enabled);
    expect_same_after_save_and_load(demo_minute());
    EXPECT_TRUE((*language_card_state(m())).lc_ram_mapped);
    EXPECT_EQ(m().bus.memory_image[0xFFF0], 0x5A);
}

// Saved by one kelvaron-headless, loaded by another (through KELVARON_STATE, after the banner)
// that booted nothing: the dumps of the minute, and the states saved after it, are the same
// files.
TEST_F(Determinism, AcrossTwoProcesses) {
    const std::string dumps_a =
        "dump-memory a.mem\ndump-adapter a.adp\ndump-audio a.wav\nsave-state a.kvs\n";
    const std::string dumps_b =
        "dump-memory b.mem\ndump-adapter b.adp\ndump-audio b.wav\nsave-state b.kvs\n";
    run_script(boot_demo_script() + "type 6\nwait 700\nsave-state state.kvs\n" + demo_minute() +
               dumps_a);
    std::filesystem::copy_file("AADisk6.dsk", "a.dsk");
    std::filesystem::remove("AADisk6.dsk");
    insert_demo_disk();
    setenv("KELVARON_STATE", "state.kvs", 1);
    const ProgramRun second = run_script(demo_minute() + dumps_b);
    unsetenv("KELVARON_STATE");
    std::filesystem::copy_file("AADisk6.dsk", "b.dsk");
    EXPECT_NE(second.err.find("State loaded from state.kvs"), std::string::npos) << second.err;
    for (const char* kind : {"mem", "adp", "wav", "dsk", "kvs"}) {
        const std::vector<uint8_t> a = folder.read(std::string("a.") + kind);
        EXPECT_FALSE(a.empty()) << kind;
        EXPECT_TRUE(a == folder.read(std::string("b.") + kind)) << kind << " differs";
    }
}

} // namespace
} // namespace kelvaron::test
