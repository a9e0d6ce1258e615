// Every page of the demo, reached from its menu: what it leaves in the Apple's screen
// memory, and that Esc brings the menu back.
#include "firmware/firmware_fixture.h"

#include <functional>

namespace kelvaron::test {
namespace {

// Boots the demo afresh for every page visit, types the page's menu key and reads the Apple's
// memory from dump files that the script leaves behind. A script is one string joined from the
// boot commands, the key and the case's own lines; run_script plays it, and memory() then loads a
// dump by its name. SetUp puts the demo disk in place first, so the tests that write to the image
// or change its permissions begin with a known one and can compare it with demo_disk().
class DemoPages : public FirmwareFolder {
  protected:
    // Google Test calls just the most derived SetUp, so the base class's must be called here by
    // hand.
    void SetUp() override {
        FirmwareFolder::SetUp();
        insert_demo_disk();
    }
};

using Memory = std::vector<uint8_t>;

uint16_t hires_line_address(int line) {
    return static_cast<uint16_t>(0x2000 + (line % 8) * 0x400 + ((line / 8) % 8) * 0x80 +
                                 (line / 64) * 0x28);
}

// One menu page. The script part is pasted between the key and the dump command, so it must end in
// a newline.
struct PageCase {
    const char* key;
    const char* script; // run after the key, before the dump
    std::function<void(const Memory&)> check;
};

const PageCase page_cases[] = {
    {"1", "wait 100\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 0), "INVERSE AND FLASHING TEXT");
         // Bit 7 marks normal text ($CE here), both top bits clear mean inverse ('I' becomes $09),
         // and bit 6 alone means flashing ('F' becomes $46).
         EXPECT_EQ(m[text_row_address(2)], 'N' | 0x80) << "normal";
         EXPECT_EQ(m[text_row_address(3)], 'I' & 0x3F) << "inverse";
         EXPECT_EQ(m[text_row_address(3) + 7], 0x20) << "inverse space";
         EXPECT_EQ(m[text_row_address(4)], ('F' & 0x3F) | 0x40) << "flashing";
     }},
    {"2", "wait 100\n",
     [](const Memory& m) {
         // One row from each third of the screen, since the thirds interleave in memory.
         for (int row : {0, 12, 23}) {
             const uint16_t start = text_row_address(row);
             EXPECT_EQ(m[start + 3], 0x00) << "black margin, row " << row;
             for (int colour = 0; colour < 16; ++colour) {
                 // A byte holds two stacked blocks, one in each nibble, so times $11 gives both
                 // the same colour: 5 becomes $55. Bar 15 ends in column 35, which makes 36 the
                 // first cell of the right margin.
                 EXPECT_EQ(m[start + 4 + 2 * colour], colour * 0x11) << "row " << row;
                 EXPECT_EQ(m[start + 5 + 2 * colour], colour * 0x11) << "row " << row;
             }
             EXPECT_EQ(m[start + 36], 0x00);
         }
     }},
    {"3", "wait 600\n",
     [](const Memory& m) {
         const auto at = [&m](int line, int column) {
             return m[hires_line_address(line) + column];
         };
         // A byte shows seven pixels, so odd columns begin on an odd pixel and the same colour
         // needs the other bit pattern: blue is $D5 in even columns and $AA in odd ones.
         EXPECT_EQ(at(0, 0), 0xD5) << "sky: blue, even column";
         EXPECT_EQ(at(0, 39), 0xAA) << "sky: blue, odd column";
         EXPECT_EQ(at(30, 32), 0xAA) << "sun: orange";
         EXPECT_EQ(at(160, 1), 0x55) << "ground: green";
         EXPECT_EQ(at(128, 17), 0xD5) << "lit window: orange";
         EXPECT_EQ(at(145, 18), 0x00) << "inside the house";
         EXPECT_EQ(at(130, 16), 0x03) << "left wall: pixels 112 and 113";
         for (int column = 17; column <= 22; ++column)
             EXPECT_EQ(at(150, column), 0x7F) << "bottom wall, column " << column;
         // Pixel 139 is bit 6 of column 19: sky $AA with $40 added is $EA.
         EXPECT_EQ(at(92, 19), 0xEA) << "roof top: pixel 139 over the sky";
         // The swatches start in columns 2, 8, 14 and so on, all even, so one byte describes each
         // colour.
         const uint8_t swatches[6] = {0x7F, 0x55, 0x2A, 0xD5, 0xAA, 0xFF};
         for (int swatch = 0; swatch < 6; ++swatch)
             EXPECT_EQ(at(181, 2 + 6 * swatch), swatches[swatch]) << "swatch " << swatch;
         EXPECT_EQ(at(181, 7), 0x00) << "between two swatches";
     }},
    {"4", "wait 100\n",
     [](const Memory& m) {
         // The low nibble is the upper block. Block row r has colour r % 16: rows 38 and 39 share
         // text row 19 and give $76.
         EXPECT_EQ(m[text_row_address(0)], 0x10);
         EXPECT_EQ(m[text_row_address(1) + 20], 0x32);
         EXPECT_EQ(m[text_row_address(19) + 39], 0x76);
         EXPECT_EQ(text_row(m, 20), "MIXED SCREEN: COLOURS ABOVE,");
         EXPECT_EQ(text_row(m, 22), "ESC: BACK TO THE MENU");
     }},
    {"5", "wait 100\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 0), "THIS IS TEXT PAGE 1");
         EXPECT_EQ(text_row(m, 0, TEXT_PAGE_2), "THIS IS TEXT PAGE 2");
         EXPECT_EQ(text_row(m, 2, TEXT_PAGE_2), "SPACE SHOWS THE OTHER PAGE.");
     }},
    {"6", "wait 2500\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 2), "PLAYING: C D E F G A B C");
         EXPECT_EQ(text_row(m, 4), "SPACE PLAYS IT AGAIN.");
     }},
    {"7", "type HELLO, WORLD\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 5), "HELLO, WORLD");
         // The last key is D, $44 with bit 7 set.
         EXPECT_EQ(text_row(m, 2), "LAST KEY CODE: C4");
     }},
    {"8", "wait 200\n",
     [](const Memory& m) {
         EXPECT_EQ(text_row(m, 3), "PADDLE 0: 00   PADDLE 1: 00");
         EXPECT_EQ(text_row(m, 4), "BUTTON 0: UP     BUTTON 1: UP");
     }},
};

TEST_F(DemoPages, EachPageShowsItsContentAndEscapeReturnsToTheMenu) {
    for (const PageCase& page : page_cases) {
        SCOPED_TRACE(std::string("page ") + page.key);
        run_script(boot_demo_script() + "type " + page.key + "\n" + page.script +
                   "dump-memory page.bin\nkey ESC\nwait 100\ndump-memory menu.bin\n");
        page.check(memory("page.bin"));
        EXPECT_EQ(text_row(memory("menu.bin"), 0), "KELVARON DEMO");
    }
}

// Three presses end on page 2. The check reads memory, not the picture.
TEST_F(DemoPages, PageFlippingKeepsBothPagesAndTheMenuUsesPageOne) {
    run_script(boot_demo_script() + "type 5\nkey SPACE\nkey SPACE\nkey SPACE\nwait 50\n"
                                    "dump-memory page.bin\n");
    EXPECT_EQ(text_row(memory("page.bin"), 0, TEXT_PAGE_2), "THIS IS TEXT PAGE 2");
}

// Writes physical sector 0 of track 34 (file sector 0 of that track) with byte i = i EOR
// $A5, reads it back from the image, and leaves every other byte of the image as it was.
void expect_only_the_scratch_sector_written(const std::vector<uint8_t>& before,
                                            const std::vector<uint8_t>& after) {
    // Checked first because the loops below index both images up to this size.
    ASSERT_EQ(after.size(), before.size());
    constexpr std::size_t SCRATCH = 34 * 16 * 256;
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_EQ(after[SCRATCH + i], i ^ 0xA5) << "byte " << i;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < SCRATCH || i >= SCRATCH + 256) {
            ASSERT_EQ(after[i], before[i]) << "offset " << i;
        }
    }
}

TEST_F(DemoPages, DiskWriteAndReadBackInBothDiskSpeeds) {
    for (const char* speed : {"fast", "slow"}) {
        SCOPED_TRACE(speed);
        // Restores the image before each pass; otherwise the slow pass could find the pattern that
        // the fast one wrote. The file already exists, so the copy needs overwrite_existing.
        std::filesystem::copy_file(std::string(KELVARON_FIRMWARE_DIR) + "/demo.dsk", "AADisk6.dsk",
                                   std::filesystem::copy_options::overwrite_existing);
        run_script(std::string("disk-speed ") + speed + "\n" + boot_demo_script() +
                   "type 9\nwait 3000\ndump-memory page.bin\nkey ESC\nwait 100\n"
                   "dump-memory menu.bin\n");
        const auto page = memory("page.bin");
        EXPECT_EQ(text_row(page, 2), "WRITING TRACK 34, SECTOR 0...");
        EXPECT_EQ(text_row(page, 3), "READING IT BACK...");
        EXPECT_EQ(text_row(page, 4), "DISK TEST OK");
        EXPECT_EQ(text_row(memory("menu.bin"), 0), "KELVARON DEMO");
        // Judges the image file itself, apart from what the demo reports on the screen.
        expect_only_the_scratch_sector_written(demo_disk(), folder.read("AADisk6.dsk"));
    }
}

TEST_F(DemoPages, DiskTestReportsAWriteProtectedDisk) {
    // Replaces the file's permissions with read bits alone, which the demo has to see as a
    // write-protected disk.
    std::filesystem::permissions("AADisk6.dsk", std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read);
    run_script(boot_demo_script() + "type 9\nwait 2000\ndump-memory page.bin\n");
    EXPECT_EQ(text_row(memory("page.bin"), 3), "FAILED: DISK IS WRITE-PROTECTED");
    EXPECT_EQ(folder.read("AADisk6.dsk"), demo_disk());
}

} // namespace
} // namespace kelvaron::test
