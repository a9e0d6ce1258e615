// The panels' screen texts, laid out for teletype output on the 40x25 console: a line of
// exactly 40 characters wraps by itself, so its CR LF leaves an empty row; each screen opens
// with CR and 23 LF, scrolling the previous one away. The variable fields are overwritten in
// a copy before each printing.
#pragma once

#include <string_view>

namespace kelvaron {

// The item numbers are plain text; what a key does is decided in main_panel_key, so renumbering a
// line here means changing its switch too. Keep "xxxx" out of the lines above item 5, because the
// search for the speed field takes the first match.
constexpr std::string_view MAIN_PANEL_TEXT = "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                             "--==> Kelvaron Main Control Panel+ <==--\r\n"
                                             "1> Super Serial Card Switches           \r\n"
                                             "2> Disk Drive Slot 6, Drive 1 Options   \r\n"
                                             "3> Disk Drive Slot 6, Drive 2 Options   \r\n"
                                             "4> Power Off, Then back on (restart)    \r\n"
                                             "5> Set Disk Speed to xxxx               \r\n"
                                             "6> <BLANK>                              \r\n"
                                             "7> <BLANK>                              \r\n"
                                             "8> <BLANK>                              \r\n"
                                             "9> <BLANK>                              \r\n"
                                             "\r\n\n"
                                             "    Press [Esc] to Exit to Kelvaron.\r\n\n";
// refresh_panel_texts puts "Fast" here while the disk is slow and "Slow" otherwise: the speed that
// key 5 would switch to. Both words have four characters like the placeholder, so the line stays
// 40 wide.
constexpr std::size_t MAIN_PANEL_SPEED_WORD = MAIN_PANEL_TEXT.find("xxxx");

// Printed before open_drive_panel closes the image. The 13 line feeds after the message lift it
// from the bottom row to about the middle of the screen.
constexpr std::string_view PLEASE_WAIT_TEXT = "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                              "------=====> Please Wait... <=====------"
                                              "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\n\n\n";

// The labels double as search keys for the offsets below. If one is reworded without its constant,
// find returns npos, and adding the offset wraps to a small index among the opening line feeds, so
// the field is written there.
constexpr std::string_view DRIVE_PANEL_TEXT = "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                              "-> Disk Slot 6, Drive 1 Control Panel <-\r\n"
                                              "1> Change Image File Name               \r\n"
                                              "2> Set Image type to                    \r\n"
                                              "3> <BLANK>                              \r\n"
                                              "4> <BLANK>                              \r\n"
                                              "5> <BLANK>                              \r\n"
                                              "6> <BLANK>                              \r\n"
                                              "7> <BLANK>                              \r\n"
                                              "8> <BLANK>                              \r\n"
                                              "Current file name: 012345678901234567890\r\n"
                                              "\r\n\n"
                                              "          Press [Esc] to Exit.\r\n\n";
// "Drive " is 6 characters, so this is the digit itself; drive 0 writes '1' and drive 1 writes
// '2'.
constexpr std::size_t DRIVE_PANEL_DIGIT = DRIVE_PANEL_TEXT.find("Drive 1") + 6;
// The label has 20 characters and a blank follows, hence 21. The six-letter word replaces blanks
// already in the line.
constexpr std::size_t DRIVE_PANEL_TYPE_WORD = DRIVE_PANEL_TEXT.find("2> Set Image type to") + 21;
// The label takes 19 columns and the field the other 21, which fills the row of 40.
constexpr std::size_t DRIVE_PANEL_NAME_FIELD = DRIVE_PANEL_TEXT.find("Current file name: ") + 19;
// Must equal the count of placeholder digits: a larger value would overwrite the CR LF, a smaller
// one leave digits showing. The name "ABC" first lands in cells 17 to 19, then 17 left shifts
// bring it to cell 0.
constexpr std::size_t NAME_FIELD_LENGTH = 21;

// Followed by the window line itself.
constexpr std::string_view NAME_EDITOR_TEXT = "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                              "      No Blank Names Allowed.\r\n"
                                              "    Name May Scroll Out Of View!\r\n"
                                              "      63 Chars MAXIMUM Length.\r\n"
                                              "[----- Scrolly Window Length. -----]\r\n";

} // namespace kelvaron
