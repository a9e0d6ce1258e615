/*
 * Runs the start-up on a headless host and checks what a user would see: exit codes, the text on
 * both output streams and the closing screen. The ROM files are opened by plain name, so the
 * StartUp tests work in a scratch folder and write the files they want found before a machine is
 * started. The memory test has the host refuse reservations from a chosen one onwards. The
 * remaining tests look at the banner's layout and the error texts without a start-up.
 */
#include "adapter/adapter.h"
#include "adapter/screen_text.h"
#include "machine/events.h"
#include "machine/settings.h"
#include "shell/banner.h"
#include "shell/errors.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kelvaron {
namespace {

using test::ScratchFolder;

// The lone carriage return goes back to the start of the line, so the second text is written over
// the first, and its trailing blanks cover the end of the longer one.
constexpr std::string_view SHUTDOWN_LINES = "Shutting Down and closing any open files..."
                                            "\rFiles closed, Kelvaron terminated.         \r\n\r\n";

// Fills the image with 0xEA, the 6502's NOP. Only an image of full length gets the vector and the
// jump, because offset 0x2FFD would lie outside a shorter one.
std::vector<uint8_t> rom_of_size(std::size_t size) {
    std::vector<uint8_t> rom(size, 0xEA);
    if (size >= SYSTEM_ROM_SIZE) {
        // Reset vector to $D000, where a JMP $D000 keeps the processor busy.
        rom[0] = 0x4C;
        rom[1] = 0x00;
        rom[2] = 0xD0;
        // The image starts at $D000, so offset 0x2FFC is address $FFFC ($D000 + $2FFC), where the
        // processor fetches its reset address, low byte first.
        rom[0x2FFC] = 0x00;
        rom[0x2FFD] = 0xD0;
    }
    return rom;
}

// Keeps the two outcomes apart: a start-up that came through sets returned and leaves exit_code at
// -1, while one that ended the program stores its code and leaves returned false.
struct StartResult {
    int exit_code = -1;
    bool returned = false;
    std::string out;
    std::string err;
};

class StartUp : public ::testing::Test {
  protected:
    // Builds a new host and machine on each call, so only the files in the scratch folder carry
    // over between calls. A negative failing_reservation refuses nothing; otherwise it is a
    // zero-based index, so 0 already refuses the first reservation.
    StartResult start_with(std::string_view tail, int failing_reservation = -1) {
        HeadlessPlatform host;
        if (failing_reservation >= 0) host.fail_reservations_from(failing_reservation);
        Machine m(host);
        StartResult result;
        // start gives an exit code only when the program is over; an empty optional means the
        // machine is ready to run.
        if (const auto code = start(m, tail))
            result.exit_code = *code;
        else
            result.returned = true;
        result.out = host.captured_stdout();
        result.err = host.captured_stderr();
        return result;
    }

    ScratchFolder folder;
};

TEST_F(StartUp, UsageAfterTheGreetingForNoOptionOrForE) {
    for (const char* tail : {"\r", " xyz\r", " I E\r"}) {
        const StartResult r = start_with(tail);
        EXPECT_EQ(r.exit_code, 0) << tail;
        // The comparison is exact, so no shutdown lines may follow the usage text.
        EXPECT_EQ(r.out, greeting_text() + std::string(USAGE_TEXT)) << tail;
        EXPECT_EQ(r.err, "");
    }
}

struct RomCase {
    // No value leaves iip.img unwritten, whereas 0 writes an empty file; the two must lead to
    // different messages.
    std::optional<std::size_t> size;
    std::string error;
    // A folder of that name opens but cannot be read.
    bool folder = false;
    // A FIFO with no writer would hold a blocking open for ever.
    bool fifo = false;
};

TEST_F(StartUp, SystemRomFileIsCheckedBeforeAnythingIsHooked) {
    // 12287 is one byte short of the 12288 ($3000) that fill $D000 to $FFFF.
    const RomCase cases[] = {
        {std::nullopt, "Missing system ROM file\r\n"},
        {12287, "Bad system ROM image\r\n"},
        {0, "Bad system ROM image\r\n"},
        {std::nullopt, "Bad system ROM file\r\n", true},
        {std::nullopt, "Bad system ROM file\r\n", false, true},
    };
    for (const RomCase& c : cases) {
        // A round may leave a folder or a FIFO behind under this name. Without the removal, mkfifo
        // would fail on the folder made by the round before it.
        std::filesystem::remove_all("iip.img");
        if (c.size) folder.write("iip.img", rom_of_size(*c.size));
        if (c.folder) std::filesystem::create_directory("iip.img");
        if (c.fifo) {
            ASSERT_EQ(::mkfifo("iip.img", 0600), 0);
        }
        const StartResult r = start_with(" I\r");
        EXPECT_EQ(r.exit_code, 1);
        // Takes the first line including its newline. With no newline at all, npos + 1 wraps to 0
        // and the empty piece fails the comparison.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.error);
        EXPECT_TRUE(r.out.ends_with(SHUTDOWN_LINES));
        // 0xC9 is the corner character with which the banner's frame begins.
        EXPECT_EQ(r.out.find("\xC9"), std::string::npos) << "no banner before the ROM loads";
        // A missing file alone adds where it was looked for and how to start without it.
        const std::string hint = r.err.substr(c.error.size());
        if (c.error.starts_with("Missing")) {
            EXPECT_EQ(hint, "No iip.img in " + std::filesystem::current_path().string() +
                                "; to start on Kelvaron's own firmware: KELVARON_ROMS=" +
                                KELVARON_FIRMWARE_FOLDER + " kelvaron, or kelvaron-demo\n");
        } else {
            EXPECT_EQ(hint, "");
        }
    }
}

TEST_F(StartUp, ALongerRomIsAcceptedAndTheBannerShown) {
    // One byte more than the 12288 of a full image.
    folder.write("iip.img", rom_of_size(12289));
    folder.write("dsk.img", std::vector<uint8_t>(256, 0));
    folder.write("ser.img", std::vector<uint8_t>(2048, 0));
    const StartResult r = start_with(" i\r");
    ASSERT_TRUE(r.returned) << r.err;
    EXPECT_NE(r.out.find("\xBAIntel 80x86\xBA"), std::string::npos);
    // The tail had a small i; the banner shows the echo that the scan turned into a capital.
    EXPECT_NE(r.out.find(" Command line = I"), std::string::npos);
}

TEST_F(StartUp, RefusedMemoryIsErrorZeroForTheImageAndForTheSpareBlock) {
    folder.write("iip.img", rom_of_size(SYSTEM_ROM_SIZE));
    folder.write("dsk.img", std::vector<uint8_t>(256, 0));
    folder.write("ser.img", std::vector<uint8_t>(2048, 0));
    // Index 0 refuses the very first reservation, the one for the memory image.
    const StartResult image = start_with(" I\r", 0);
    EXPECT_EQ(image.exit_code, 1);
    EXPECT_EQ(image.err, "Not enough memory for emulator\r\n");

    // The spare block is the last reservation of the start-up.
    int reservations = 0;
    // Lets one more reservation through on each round until the start-up completes; the counter
    // then equals the number of reservations made. If there were 4, rounds 0 to 3 would fail and
    // round 4 return, and 4 - 1 = 3 would refuse just the last one.
    for (;; ++reservations) {
        const StartResult r = start_with(" I\r", reservations);
        if (r.returned) break;
        // The serial card's warning comes first once slot 2 has started.
        ASSERT_TRUE(r.err.ends_with("Not enough memory for emulator\r\n")) << r.err;
    }
    const StartResult spare = start_with(" I\r", reservations - 1);
    EXPECT_NE(spare.out.find("Command line"), std::string::npos) << "banner came before";
    EXPECT_EQ(spare.exit_code, 1);
}

TEST_F(StartUp, QuitLeavesEightyColumnTextWithTheClosingLineAndABlankLine) {
    folder.write("iip.img", rom_of_size(SYSTEM_ROM_SIZE));
    folder.write("dsk.img", std::vector<uint8_t>(256, 0));
    folder.write("ser.img", std::vector<uint8_t>(2048, 0));
    HeadlessPlatform host;
    Machine m(host);
    start(m, " I\r");
    raise_quit_event(m, 0x37);
    // The expected optional holds 0, so a run that yields no exit code fails here as well.
    EXPECT_EQ(run_milliseconds(m, 100), std::optional<int>(0)) << "the quit event ends the program";
    EXPECT_EQ(m.adapter.bios_mode(), 0x03);
    const std::string shown = screen_text(m.adapter);
    // The line has to end right after the full stop, without the padding blanks that
    // SHUTDOWN_LINES has, and the second newline stands for the blank row.
    EXPECT_NE(shown.find("Files closed, Kelvaron terminated.\n\n"), std::string::npos) << shown;
}

TEST(Banner, FrameRowsLineUpAndTheValueRowFollowsTheSettings) {
    Settings settings;
    settings.cpu_class = CPU_CLASS_8088;
    const std::string text = banner_text(settings);
    // The literal is split after \xBA because a hex escape takes in all hex digits that follow it;
    // joined up, the C of CGA would become part of the escape.
    EXPECT_NE(text.find("\xBAIntel  8088\xBA"
                        "CGA adapter\xBA Hard  Drv \xBA    no.    \xBA\r\n"),
              std::string::npos);
    settings.set_display_flag(DF_EGA);
    settings.joystick_enabled = 1;
    settings.cpu_class = CPU_CLASS_AT;
    const std::string ega = banner_text(settings);
    EXPECT_NE(ega.find("\xBAIntel 80x86\xBA"
                       "EGA adapter\xBA Hard  Drv \xBA    yes    \xBA\r\n"),
              std::string::npos);

    // Walks the frame from its top left corner. A row is four cells of 11 characters and five
    // uprights, 4 * 11 + 5 = 49; the step of 2 skips the CR LF.
    std::size_t start = ega.find("\xC9");
    for (int row = 0; row < 5; ++row) {
        const std::size_t end = ega.find("\r\n", start);
        EXPECT_EQ(end - start, 49u) << "row " << row;
        start = end + 2;
    }
    const std::string echo_line = ega.substr(ega.find(" Command line ="));
    // The echo has a fixed width: nothing was scanned into these settings, yet 256 characters
    // follow the label, and then the CR LF. The piece runs to the end of the banner, so this line
    // must also be the last.
    EXPECT_EQ(echo_line.size(), std::string(" Command line =").size() + 256 + 2);
}

TEST(Errors, ThirteenMessagesEachEndingInCrLf) {
    for (int code = 0; code < ERROR_COUNT; ++code) {
        const std::string_view message = error_message(static_cast<uint8_t>(code));
        EXPECT_TRUE(message.ends_with("\r\n")) << code;
        // More than the CR LF alone, so an empty message would be caught.
        EXPECT_GT(message.size(), 2u);
    }
    EXPECT_EQ(error_message(ERR_NO_SERIAL_PORT), "No serial port present\r\n");
    EXPECT_EQ(error_message(ERR_BAD_DISK_ROM_IMAGE), "Bad disk controller ROM image\r\n");
}

TEST(Errors, TheWarningIsReportedWithoutEndingTheProgram) {
    test::HeadlessMachine hm;
    // Unlike fatal_error this yields no exit code, and the warning must be the only text on the
    // error stream.
    report_error(hm.m(), ERR_NO_SERIAL_PORT);
    EXPECT_EQ(hm.host.captured_stderr(), "No serial port present\r\n");
}

} // namespace
} // namespace kelvaron
