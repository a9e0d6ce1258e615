/*
 * Checks the scan of a DOS-style command tail into start options, and the building of such a tail
 * from separate arguments. A table of tails drives one parameterised test, which compares the scan
 * result, the option bits and the echoed text. Plain tests cover the settings that single letters
 * change and the joining of arguments.
 */
#include "machine/settings.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kelvaron {
namespace {

struct OptionCase {
    std::string tail;
    ScanResult result;
    uint8_t start_options;
    std::string echo;
};

// GoogleTest calls this to describe a failing case. Bytes outside 0x20 to 0x7E become hex escapes,
// so a carriage return shows as \xd instead of moving the cursor.
void PrintTo(const OptionCase& c, std::ostream* os) {
    for (const char ch : c.tail) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7F)
            *os << ch;
        else
            *os << "\\x" << std::hex << static_cast<int>(byte) << std::dec;
    }
}

class OptionScan : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionScan, ActsOnEveryLetterAndEchoesWhatItScanned) {
    const OptionCase& c = GetParam();
    Settings settings;
    EXPECT_EQ(scan_options(settings, c.tail), c.result);
    // For a usage result the bits and the echo are not compared; those rows carry 0 and "" as
    // fillers.
    if (c.result == ScanResult::run) {
        EXPECT_EQ(settings.start_options, c.start_options);
        EXPECT_EQ(std::string(settings.command_line_echo.data()), c.echo);
    }
}

// An E gives usage even beside valid letters. The tab ends the scan, so the S after it sets
// nothing and is not echoed. 0xC9 is the letter I (0x49) with its high bit set and acts like it. A
// word is taken letter by letter, which is how JOYSTICK sets several options.
INSTANTIATE_TEST_SUITE_P(
    Tails, OptionScan,
    ::testing::Values(OptionCase{"\r", ScanResult::usage, 0, ""},
                      OptionCase{" xyz\r", ScanResult::usage, 0, ""},
                      OptionCase{" e\r", ScanResult::usage, 0, ""},
                      OptionCase{" I S E\r", ScanResult::usage, 0, ""},
                      OptionCase{" i\r", ScanResult::run, OPT_DISK_OR_JOY, " I"},
                      OptionCase{" /c -s\r", ScanResult::run, OPT_FORCE_CGA | OPT_MUTE, " /C -S"},
                      OptionCase{" I\tS\r", ScanResult::run, OPT_DISK_OR_JOY, " I"},
                      OptionCase{" \xC9\r", ScanResult::run, OPT_DISK_OR_JOY, " I"},
                      OptionCase{" JOYSTICK\r", ScanResult::run,
                                 OPT_DISK_OR_JOY | OPT_MUTE | OPT_FORCE_CGA | OPT_AT_KEYBOARD,
                                 " JOYSTICK"}));

TEST(OptionScan, JoystickLetterEnablesTheJoystickAndCClearsEgaDetection) {
    Settings settings;
    scan_options(settings, " jc\r");
    EXPECT_EQ(settings.joystick_enabled, 1);
    EXPECT_EQ(settings.ega_detection_enabled, 0);
}

TEST(CommandTail, JoinsTheArgumentsAsDosWouldHandThemOver) {
    // The closing carriage return is there even without arguments, and the arguments keep their
    // case; folding to capitals belongs to the scan.
    EXPECT_EQ(command_tail_from_arguments({}), "\r");
    EXPECT_EQ(command_tail_from_arguments({"I", "js"}), " I js\r");
}

} // namespace
} // namespace kelvaron
