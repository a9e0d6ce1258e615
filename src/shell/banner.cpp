/*
 * Builds the greeting and the start-up banner in code page 437 with CR LF line ends, and holds the
 * fixed usage text. The banner sets one row of values between constant frame rows, so a cell in
 * that row must be exactly as wide as the frame's columns. Its values come from Settings, which
 * the option scan must have filled before.
 */
#include "shell/banner.h"

#include "machine/settings.h"

namespace kelvaron {
namespace {

constexpr std::string_view NOTICE_LINE =
    "Kelvaron for modern hosts; supply your own ROM files, see the README.";

// Code page 437 double-line frame bytes.
constexpr std::string_view TOP_ROW = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                     "\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                     "\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                     "\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n";
// Cells are 11 characters wide, as the runs of 11 line bytes between the frame's joints require;
// with five uprights a row is 49 columns.
constexpr std::string_view HEADING_ROW =
    "\xBA Processor \xBA  Display  \xBA Sim  Disk \xBA Joystick? \xBA\r\n";
constexpr std::string_view MIDDLE_ROW = "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                        "\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                        "\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                        "\xCE\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9\r\n";
constexpr std::string_view BOTTOM_ROW = "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                        "\xCA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                        "\xCA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                                        "\xCA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n";

} // namespace

// Needs no settings, so it can be shown before the options are scanned.
std::string greeting_text() {
    std::string text = "Apple ][ Emulator version ";
    text += PROGRAM_VERSION;
    text += " without harddisk\r\n";
    text += NOTICE_LINE;
    text += "\r\n";
    return text;
}

// Const alone would keep this name local to the file; the extern declaration in the header makes
// it visible elsewhere.
const std::string_view USAGE_TEXT =
    " Syntax: kelvaron [I|E|J|K]\r\n"
    "         C Force use of CGA. (See HISTORY.DOC!)\r\n"
    "         E Floppy A: is drive 1, B: is drive 2.\r\n"
    "         I Hard-drive holds simulated disks.\r\n"
    "         J Use IBM joystick for Apple joystick.\r\n"
    "         K Force keyboard as AT. (*WARNING!* MAY LOCK UP XT! Use for 80186.)\r\n"
    "         S Turn off (Mute) ALL sound.\r\n"
    "\r\n"
    " the E function is not useable at this time...\r\n"
    " Please see documentation!\r\n"
    "\n";

std::string banner_text(const Settings& settings) {
    std::string text;
    text += "Kelvaron Apple ][+ Emulator Version ";
    text += PROGRAM_VERSION;
    text += " without harddisk\r\n";
    text += NOTICE_LINE;
    text += "\r\n\r\n\r\n";
    text += TOP_ROW;
    text += HEADING_ROW;
    text += MIDDLE_ROW;
    // Both texts fill 11 columns, the 8088 one by a second space.
    text += settings.cpu_class == CPU_CLASS_8088 ? "\xBAIntel  8088\xBA" : "\xBAIntel 80x86\xBA";
    // Kept apart from the upright before it: in one literal, E or C would be read as a further hex
    // digit of \xBA.
    text += settings.has_display_flag(DF_EGA) ? "E" : "C";
    text += "GA adapter\xBA";
    text += " Hard ";
    text += " Drv \xBA    ";
    // Only the value 1 shows as yes; the full stop brings "no" to the same three characters.
    text += settings.joystick_enabled == 1 ? "yes" : "no.";
    text += "    \xBA\r\n";
    text += BOTTOM_ROW;
    text += "\r\n";
    text += " Command line =";
    text.append(settings.command_line_echo.data(), settings.command_line_echo.size());
    text += "\r\n";
    return text;
}

} // namespace kelvaron
