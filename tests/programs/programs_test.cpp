// Programs we did not write the firmware for: C programs compiled by cc65 for its apple2
// target, and one in assembly that calls the ROM's routines as such programs do, booted from
// a disk of our own in the whole machine. Each starts, shows what it should, reads its keys
// and paddles, and returns to the monitor through the warm-start JMP at $03D0.
#include "firmware/firmware_fixture.h"
#include "programs/program_disk.h"

#include <fstream>

namespace kelvaron::test {
namespace {

using Memory = std::vector<uint8_t>;

// A file that cannot be opened reads as empty; read_apple_single then returns nothing, and
// program_disk refuses an empty boot sector.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Screen rows are interleaved in memory. Row 100 is $2000 + 4 * $400 + 4 * $80 + 1 * $28 = $3228.
// Holds for y from 0 to 191.
uint16_t hires_row_address(int y) {
    return static_cast<uint16_t>(0x2000 + (y % 8) * 0x400 + ((y / 8) % 8) * 0x80 + (y / 64) * 0x28);
}

// A byte holds seven points, the leftmost in bit 0; bit 7 selects the colour group and is no
// point. x 140 is bit 0 of byte 20.
bool point_lit(const Memory& m, int x, int y) {
    return (m[hires_row_address(y) + x / 7] >> (x % 7) & 1) != 0;
}

// Where the monitor's prompt is, once the program has returned.
bool prompt_on_row(const Memory& m, int row) {
    // The high bit marks normal video, so the asterisk is stored as $AA.
    return m[text_row_address(row)] == ('*' | 0x80);
}

// Boots test programs in the whole machine. A test first writes the disk image with one of the
// insert methods, then runs a script that waits, types keys and dumps memory to a file, and checks
// the screen in that dump. The image has to be in the folder before run_script starts the machine.
class Programs : public FirmwareFolder {
  protected:
    // Builds the disk of the named program as drive 1's image.
    void insert_program(const std::string& name) {
        const std::string dir = KELVARON_APPLE_PROGRAMS_DIR;
        const auto program = read_apple_single(read_file(dir + "/" + name + ".as"));
        ASSERT_TRUE(program) << name << " is not an AppleSingle file";
        const ProgramDisk disk = program_disk(read_file(dir + "/boot_loader.bin"), *program);
        ASSERT_EQ(disk.error, "");
        folder.write("AADisk6.dsk", disk.image);
    }
    // The same for a program of our own, loaded at $0803 as it is.
    void insert_binary(const std::string& name) {
        const std::string dir = KELVARON_APPLE_PROGRAMS_DIR;
        const ProgramDisk disk = program_disk(read_file(dir + "/boot_loader.bin"),
                                              {0x0803, read_file(dir + "/" + name + ".bin")});
        ASSERT_EQ(disk.error, "");
        folder.write("AADisk6.dsk", disk.image);
    }
};

// The program reads the stick once after each key, so a script line sets the stick first and then
// types a digit to trigger the reading. K answers the earlier KEY? prompt; the digits 1 to 5 fill
// rows 12 to 16. The up position is still held for the last reading, and scan 8F is scan 0F with
// the release bit set.
TEST_F(Programs, ConioPlacesTextReadsAKeyAndTheJoystick) {
    insert_program("conio_joystick");
    run_script("wait 1500\ntype K\n"
               "key NUMLOCK\ntype 1\n"      // keypad joystick, centred
               "key KP4\ntype 2\n"          // left
               "key KP3\ntype 3\n"          // right and down
               "key KP8\ntype 4\n"          // up
               "scan 0F\ntype 5\nscan 8F\n" // up with button 0 (Tab) held
               "wait 200\ndump-memory memory.bin\n");
    const Memory m = memory();
    EXPECT_EQ(text_row(m, 0), "CONIO MACHINE 11") << "the identification bytes of a II+";
    EXPECT_EQ(text_row(m, 2), "          NUMBER -1234 HEX BEEF");
    const uint16_t row4 = text_row_address(4);
    // Reverse video clears the two top bits: 'I' is $49 and is stored as $09. INVERSE fills
    // columns 3 to 9, so the N of NORMAL falls in column 11.
    EXPECT_EQ(m[row4 + 3], 'I' & 0x3F) << "reverse video";
    EXPECT_EQ(m[row4 + 9], 'E' & 0x3F);
    EXPECT_EQ(m[row4 + 11], 'N' | 0x80) << "normal again";
    EXPECT_EQ(text_row(m, 4), "   INVERSE NORMAL");
    EXPECT_EQ(text_row(m, 6), "SCREEN 40 BY 24");
    EXPECT_EQ(text_row(m, 7), std::string(38, ' ') + "WR") << "the last column";
    EXPECT_EQ(text_row(m, 8), "AP") << "wrapped to the next row";
    // $4B is K. The cursor stands at column 4 of row 9, just after the four characters of KEY?, so
    // cgetc itself moved nothing.
    EXPECT_EQ(text_row(m, 10), "KEY 4B AT 4,9");
    EXPECT_EQ(text_row(m, 12), "JOY 00");
    EXPECT_EQ(text_row(m, 13), "JOY 04 LEFT");
    EXPECT_EQ(text_row(m, 14), "JOY 28 RIGHT DOWN");
    EXPECT_EQ(text_row(m, 15), "JOY 10 UP");
    // $50 is the $10 of up with $40 added for the button.
    EXPECT_EQ(text_row(m, 16), "JOY 50 UP FIRE");
    EXPECT_EQ(text_row(m, 18), "END");
    EXPECT_TRUE(prompt_on_row(m, 19)) << "returned to the monitor";
}

// The wait before typing has to cover booting at the slow disk speed too. Each pass writes a new
// disk image and overwrites the dump of the pass before.
TEST_F(Programs, StdioPrintsAndReadsALineInBothDiskSpeeds) {
    for (const char* speed : {"fast", "slow"}) {
        SCOPED_TRACE(speed);
        insert_program("stdio_lines");
        run_script(std::string("disk-speed ") + speed +
                   "\nwait 4000\ntype KELVARON\\r\nwait 200\ndump-memory memory.bin\n");
        const Memory m = memory();
        EXPECT_EQ(text_row(m, 1), "STDIO 42 OK ABCD");
        EXPECT_EQ(text_row(m, 2), "NAME? KELVARON");
        // The length is 8 because the program cuts the line end off before counting.
        EXPECT_EQ(text_row(m, 3), "HELLO, KELVARON (8)");
        EXPECT_EQ(text_row(m, 4), "LAST LINE");
        EXPECT_TRUE(prompt_on_row(m, 6)) << "returned to the monitor";
    }
}

// The program stops at a cgetc after each drawing. Each graphics screen is dumped during that
// stop, before the key that lets the program go on to the next screen; the values it read back are
// checked in the third dump.
TEST_F(Programs, TheTgiDriversDrawLinesBarsAndACircle) {
    insert_program("graphics");
    run_script("wait 4500\ndump-memory hires.bin\ntype A\nwait 300\ndump-memory lores.bin\n"
               "type B\nwait 300\ndump-memory text.bin\n");
    const Memory hires = memory("hires.bin");
    const auto at = [&hires](int x, int y) { return hires[hires_row_address(y) + x / 7]; };
    EXPECT_EQ(at(0, 0), 0x7F) << "white line along the top";
    EXPECT_EQ(at(273, 0), 0x7F);
    // $2A lights bits 1, 3 and 5, points 1, 3 and 5 of the row. The next byte starts at the odd
    // point 7, so the same colour needs bits 0, 2, 4 and 6 there: $55.
    EXPECT_EQ(at(0, 10), 0x2A) << "green: odd points, even byte column";
    EXPECT_EQ(at(7, 10), 0x55) << "green: odd points, odd byte column";
    for (int y : {20, 29}) {
        // Orange is the green pattern with bit 7 set. The bar from x 14 to 27 fills exactly bytes
        // 2 and 3, so the bytes on either side must stay zero.
        EXPECT_EQ(at(14, y), 0xAA) << "orange bar, row " << y;
        EXPECT_EQ(at(21, y), 0xD5) << "orange bar, row " << y;
        EXPECT_EQ(at(7, y), 0x00) << "left of the bar";
        EXPECT_EQ(at(28, y), 0x00) << "right of the bar";
    }
    EXPECT_EQ(at(14, 30), 0x00) << "below the bar";
    EXPECT_EQ(at(140, 40), 0x01) << "white vertical line: one point of byte column 20";
    EXPECT_EQ(at(140, 100), 0x01);
    EXPECT_EQ(at(140, 101), 0x00);
    // On this line x + y is 191. Point (189, 2) lies on it as well, but its x is odd, so violet
    // leaves it dark.
    EXPECT_TRUE(point_lit(hires, 0, 191)) << "violet diagonal, even points";
    EXPECT_TRUE(point_lit(hires, 190, 1));
    EXPECT_FALSE(point_lit(hires, 189, 2)) << "violet leaves odd points dark";
    EXPECT_TRUE(point_lit(hires, 240, 120)) << "blue circle, right";
    EXPECT_TRUE(point_lit(hires, 210, 90)) << "blue circle, top";
    // The circle crosses row 120 near x 180 and 240; the range stops a few points short of both
    // edges.
    for (int x = 185; x < 236; ++x)
        ASSERT_FALSE(point_lit(hires, x, 120)) << "inside the circle, x " << x;
    // "AB" from (100, 143) to (111, 149), seven rows high: the A's top and its bar.
    EXPECT_TRUE(point_lit(hires, 102, 143)) << "the top of the A";
    for (int x = 100; x <= 104; ++x)
        EXPECT_TRUE(point_lit(hires, x, 147)) << "the bar of the A, x " << x;
    EXPECT_FALSE(point_lit(hires, 102, 146)) << "inside the A";
    EXPECT_TRUE(point_lit(hires, 107, 149)) << "the foot of the B";
    EXPECT_FALSE(point_lit(hires, 102, 150)) << "below the text";

    const Memory lores = memory("lores.bin");
    // A text row holds two low-resolution rows, one in each half of the byte. The bar's rows 6 to
    // 9 are therefore text rows 3 and 4, and $55 is colour 5 in both halves.
    for (int row : {3, 4}) {
        const uint16_t start = text_row_address(row);
        EXPECT_EQ(lores[start + 3], 0x00) << "row " << row;
        EXPECT_EQ(lores[start + 4], 0x55) << "TGI's grey is colour 5, row " << row;
        EXPECT_EQ(lores[start + 11], 0x55) << "row " << row;
        EXPECT_EQ(lores[start + 12], 0x00) << "row " << row;
    }
    EXPECT_EQ(lores[text_row_address(2) + 4], 0x00);

    const Memory text = memory("text.bin");
    // The driver reads a lit point back as the white of its palette: 3, or 7 in orange.
    EXPECT_EQ(text_row(text, 0), "HIRES 3 0 7");
    EXPECT_EQ(text_row(text, 1), "LORES 9 0");
    EXPECT_EQ(text_row(text, 2), "DONE");
    EXPECT_TRUE(prompt_on_row(text, 3)) << "returned to the monitor";
}

TEST_F(Programs, AnAssemblyProgramListsCodeAndPrintsNumbersThroughTheRom) {
    insert_binary("rom_listing");
    run_script("wait 1500\ndump-memory memory.bin\n");
    const Memory m = memory();
    // The index is the screen row. Branch targets count from the next instruction: $FE at $0905 is
    // $0907 - 2 = $0905, and BBR3's $07 is $090A + 7 = $0911. The unknown opcode $5C takes four
    // bytes, so the listing resumes at $0915.
    const char* const expected[] = {
        "LISTING",
        "0900-  A9 4B     LDA  #$4B",
        "0902-  9D 00 04  STA  $0400,X",
        "0905-  D0 FE     BNE  $0905",
        "0907-  3F 12 07  BBR3 $12,$0911",
        "090A-  7C 34 12  JMP  ($1234,X)",
        "090D-  B1 12     LDA  ($12),Y",
        "090F-  57 34     RMB5 $34",
        "0911-  5C 01 02 03  ???",
        "0915-  60        RTS",
        "0 9 10 65535 4660 ?",
        "ERR",
    };
    for (int row = 0; row < static_cast<int>(std::size(expected)); ++row)
        EXPECT_EQ(text_row(m, row), expected[row]) << "row " << row;
    EXPECT_TRUE(prompt_on_row(m, 12)) << "returned to the monitor";
}

TEST(ProgramDisk, TakesOnlyAProgramThatLoadsAtTheUsualAddress) {
    const std::vector<uint8_t> boot(256, 0);
    EXPECT_NE(program_disk(boot, {0x2000, {1, 2, 3}}).error, "");
    EXPECT_NE(program_disk(std::vector<uint8_t>(100), {0x0803, {1, 2, 3}}).error, "");
    // $9000 bytes and the three of the head need 145 pages, over the limit of 142.
    EXPECT_NE(program_disk(boot, {0x0803, std::vector<uint8_t>(0x9000)}).error, "");
    const ProgramDisk disk = program_disk(boot, {0x0803, {0xA9, 0x01}});
    ASSERT_EQ(disk.error, "");
    EXPECT_EQ(disk.image.size(), DEMO_DISK_BYTES);
    EXPECT_EQ(disk.image[0xFF], 0) << "a single page: nothing after it";
    // Slot 0 is physical sector 3 of track 0, file sector 6: two NOPs, then the program.
    const std::vector<uint8_t> page(disk.image.begin() + 6 * 256, disk.image.begin() + 6 * 256 + 5);
    EXPECT_EQ(page, (std::vector<uint8_t>{0x00, 0xEA, 0xEA, 0xA9, 0x01}));
    // The magic number is right, but four bytes are shorter than the 26-byte header.
    EXPECT_FALSE(read_apple_single({0x00, 0x05, 0x16, 0x00}));
}

} // namespace
} // namespace kelvaron::test
