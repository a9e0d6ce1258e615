// Booting from slot 6: the controller ROM's protocol with a boot sector of our own, and the
// demo disk reaching its menu in fast and in slow disk speed.
#include "firmware/firmware_fixture.h"

#include <fstream>
#include <iostream>

namespace kelvaron::test {
namespace {

bool menu_shown(const std::vector<uint8_t>& memory) {
    return text_row(memory, 0) == "KELVARON DEMO";
}

std::string dump_name(int step) {
    std::string name = "m";
    name += std::to_string(step);
    name += ".bin";
    return name;
}

class Boot : public FirmwareFolder {
  protected:
    // Emulated milliseconds until the demo's menu is on the text page, looked at every step.
    int milliseconds_to_menu(const std::string& speed) {
        constexpr int STEP_MS = 20;
        constexpr int STEPS = 200;
        std::string script = "disk-speed " + speed + "\n";
        for (int step = 0; step < STEPS; ++step)
            script += "wait " + std::to_string(STEP_MS) + "\ndump-memory " + dump_name(step) + "\n";
        run_script(script);
        for (int step = 0; step < STEPS; ++step)
            if (menu_shown(memory(dump_name(step)))) return (step + 1) * STEP_MS;
        return -1;
    }
};

TEST_F(Boot, TheDemoDiskReachesItsMenuInBothDiskSpeeds) {
    insert_demo_disk();
    for (const char* speed : {"fast", "slow"}) {
        const int ms = milliseconds_to_menu(speed);
        ASSERT_GT(ms, 0) << speed << ": no menu within 4 s";
        std::cout << "demo menu after " << ms << " ms of emulated time (" << speed << ")\n";
        RecordProperty(std::string("boot_ms_") + speed, ms);
        std::filesystem::copy_file(std::string(KELVARON_FIRMWARE_DIR) + "/demo.dsk", "AADisk6.dsk",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// A disk whose boot sector asks for three sectors, records X and stops in a loop.
std::vector<uint8_t> three_sector_disk() {
    std::vector<uint8_t> image(DEMO_DISK_BYTES, 0);
    const uint8_t boot[] = {0x03, 0x8E, 0x00, 0x03, 0x4C, 0x04, 0x08}; // STX $0300, JMP *
    std::copy(std::begin(boot), std::end(boot), image.begin());
    // Physical sectors 1 and 2 of track 0 are file sectors 7 and 14; 3 would be file sector 6.
    std::fill_n(image.begin() + 7 * 256, 256, 0x71);
    std::fill_n(image.begin() + 14 * 256, 256, 0x72);
    std::fill_n(image.begin() + 6 * 256, 256, 0x73);
    return image;
}

TEST_F(Boot, TheControllerRomLoadsTheCountedSectorsAndEntersWithTheSlot) {
    folder.write("AADisk6.dsk", three_sector_disk());
    run_script("wait 1000\ndump-memory memory.bin\n");
    const auto memory = this->memory();
    EXPECT_EQ(memory[0x0300], 0x60) << "X = slot * 16 at $0801";
    EXPECT_EQ(memory[0x0800], 0x03);
    EXPECT_EQ(memory[0x0900], 0x71);
    EXPECT_EQ(memory[0x09FF], 0x71);
    EXPECT_EQ(memory[0x0A00], 0x72);
    EXPECT_EQ(memory[0x0AFF], 0x72);
    EXPECT_EQ(memory[0x0B00], 0x00) << "only three sectors are loaded";
}

TEST(DiskControllerRom, IsOnePageWithTheSignatureAndRunsInAnySlot) {
    const auto read = [](const std::string& name) {
        std::ifstream in(std::string(KELVARON_FIRMWARE_DIR) + "/" + name, std::ios::binary);
        return std::vector<uint8_t>{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    };
    const std::vector<uint8_t> rom = read("dsk.img");
    ASSERT_EQ(rom.size(), 256u);
    EXPECT_EQ(rom[0x01], 0x20);
    EXPECT_EQ(rom[0x03], 0x00);
    EXPECT_EQ(rom[0x05], 0x03);
    EXPECT_EQ(rom[0x07], 0x3C);
    EXPECT_EQ(read("dsk_slot4.img"), rom) << "linked for $C400 it must not differ";
}

TEST_F(Boot, ResetAfterTheBootReturnsToTheDemoMenu) {
    insert_demo_disk();
    run_script(boot_demo_script() + "type 7\nwait 100\nkey CTRL+SCROLLLOCK\nwait 300\n"
                                    "dump-memory memory.bin\n");
    EXPECT_TRUE(menu_shown(memory()));
}

} // namespace
} // namespace kelvaron::test
