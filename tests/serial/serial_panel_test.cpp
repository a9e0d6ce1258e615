// The serial switch panel: its screen as the switches stand, and what each key does.
#include "panels/serial_panel.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// Builds the complete text expected from the panel, so a test compares the frame and the line ends
// too. Only the two switch rows vary, and each switch has its # in exactly one of them.
std::string screen(const std::string& row_1, const std::string& row_0) {
    return "\r\n" + std::string(22, '\n') +
           ">Super Serial Card Switch Control Panel<\r\n"
           "\n        Switch1            Switch2     \r\n"
           "   _________________  _________________\r\n"
           "   | 1 2 3 4 5 6 7 |  | 1 2 3 4 5 6 7 |\r\n" +
           row_1 + "\r\n" + row_0 +
           "\r\n"
           "   |_______________|  |_______________|\r\n"
           "Key  Q W E R T Y U      Z X C V B N M  \r\n"
           "\r\n\n    Press [Esc] to Exit.\r\n\n\n\n\n\n";
}

// These rows stand for 0x8C in the left bank. Bit 0x80 is set and puts the # of switch 1 in row 0,
// but switch 7 reads the other way round: its bit 0x04 is also set and shows in row 1.
const std::string START_ROW_1 = "1  |   # # # # # # |  | #   # #   # # |";
const std::string START_ROW_0 = "0  | #             |  |   #     #     |";

TEST(SerialPanel, AtStartUpTheBanksShowAsDelivered) {
    const SerialCardState card;
    EXPECT_EQ(serial_panel_text(card), screen(START_ROW_1, START_ROW_0));
}

// Two presses of Q must cancel out: 0x8C becomes 0x0C, then 0x8C again. U then clears 0x04, giving
// 0x88.
TEST(SerialPanel, LettersFlipTheirSwitchAndAskForTheScreenAgain) {
    SerialCardState card;
    EXPECT_EQ(serial_panel_key(card, 'Q'), SerialPanelKey::print_again);
    EXPECT_EQ(card.ssc_switches_1, 0x0C);
    EXPECT_EQ(serial_panel_text(card), screen("1  | # # # # # # # |  | #   # #   # # |",
                                              "0  |               |  |   #     #     |"));
    EXPECT_EQ(serial_panel_key(card, 'Q'), SerialPanelKey::print_again);
    EXPECT_EQ(card.ssc_switches_1, 0x8C);
    EXPECT_EQ(serial_panel_text(card), screen(START_ROW_1, START_ROW_0));

    EXPECT_EQ(serial_panel_key(card, 'U'), SerialPanelKey::print_again);
    EXPECT_EQ(card.ssc_switches_1, 0x88);
    EXPECT_EQ(serial_panel_text(card), screen("1  |   # # # # #   |  | #   # #   # # |",
                                              "0  | #           # |  |   #     #     |"));
}

TEST(SerialPanel, EachKeyFlipsItsOwnBit) {
    // The masks are the bits each key changes in the left and the right bank. They do not follow
    // the order of the keys: T, Y and U take 0x02, 0x01 and 0x04, and M takes 0x10. N is left out
    // because it changes no bit.
    const std::pair<char, std::pair<uint8_t, uint8_t>> keys[] = {
        {'Q', {0x80, 0}}, {'W', {0x40, 0}}, {'E', {0x20, 0}}, {'R', {0x10, 0}}, {'T', {0x02, 0}},
        {'Y', {0x01, 0}}, {'U', {0x04, 0}}, {'Z', {0, 0x80}}, {'X', {0, 0x20}}, {'C', {0, 0x08}},
        {'V', {0, 0x04}}, {'B', {0, 0x02}}, {'M', {0, 0x10}},
    };
    for (const auto& [key, masks] : keys) {
        // A new card for each key keeps earlier flips out of the XOR with the initial values, so a
        // key that touched a second bit or the other bank would fail.
        SerialCardState card;
        EXPECT_EQ(serial_panel_key(card, static_cast<uint8_t>(key)), SerialPanelKey::print_again);
        EXPECT_EQ(card.ssc_switches_1 ^ SSC_SWITCHES_1_INITIAL, masks.first) << key;
        EXPECT_EQ(card.ssc_switches_2 ^ SSC_SWITCHES_2_INITIAL, masks.second) << key;
        EXPECT_NE(serial_panel_text(card), screen(START_ROW_1, START_ROW_0)) << key;
    }
}

TEST(SerialPanel, NPrintsAgainWithoutAChangeAndShowsTheCtsBit) {
    SerialCardState card;
    EXPECT_EQ(serial_panel_key(card, 'N'), SerialPanelKey::print_again);
    EXPECT_EQ(card.ssc_switches_2, SSC_SWITCHES_2_INITIAL);
    card.ssc_switches_2 |= 0x01; // as after a read of bank 2 with CTS not asserted
    EXPECT_EQ(serial_panel_text(card), screen("1  |   # # # # # # |  | #   # #     # |",
                                              "0  | #             |  |   #     # #   |"));
}

// Letters count only in upper case, so q is ignored although Q flips a switch.
TEST(SerialPanel, OtherKeysChangeNothingAndEscapeLeaves) {
    for (const uint8_t key : {uint8_t{'q'}, uint8_t{'u'}, uint8_t{'A'}, uint8_t{'1'}, uint8_t{'\r'},
                              uint8_t{' '}, uint8_t{0x7F}}) {
        SerialCardState card;
        EXPECT_EQ(serial_panel_key(card, key), SerialPanelKey::ignore) << int{key};
        EXPECT_EQ(card.ssc_switches_1, SSC_SWITCHES_1_INITIAL);
        EXPECT_EQ(card.ssc_switches_2, SSC_SWITCHES_2_INITIAL);
    }
    SerialCardState card;
    EXPECT_EQ(serial_panel_key(card, 0x1B), SerialPanelKey::leave);
}

TEST(SerialPanel, TheUnusedBitsAreNeitherShownNorChanged) {
    SerialCardState card;
    // Both bits are set at the start, so the XOR clears them. Pressing all fourteen letters must
    // leave them clear, which shows that no key's mask reaches them.
    card.ssc_switches_1 ^= 0x08;
    card.ssc_switches_2 ^= 0x40;
    EXPECT_EQ(serial_panel_text(card), screen(START_ROW_1, START_ROW_0));
    for (const char key : std::string("QWERTYUZXCVBNM"))
        serial_panel_key(card, static_cast<uint8_t>(key));
    EXPECT_EQ(card.ssc_switches_1 & 0x08, 0);
    EXPECT_EQ(card.ssc_switches_2 & 0x40, 0);
}

} // namespace
} // namespace kelvaron
