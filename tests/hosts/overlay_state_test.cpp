// What the window draws over the picture: messages for a few seconds, at most a few at once;
// the start hint; a lamp per drive; the help list; when the drawing goes stale; and a long
// message's lines.
#include "hosts/common/overlay_state.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

TEST(OverlayState, MessagesStayForAFewSecondsAndTheNewestFewShow) {
    OverlayState overlay;
    overlay.show("one", 0);
    overlay.show("two", 1000);
    EXPECT_EQ(overlay.view(1000).messages, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(overlay.next_expiry(1000), MESSAGE_MS);
    EXPECT_EQ(overlay.view(MESSAGE_MS).messages, (std::vector<std::string>{"two"}));
    for (const char* text : {"m0", "m1", "m2", "m3", "m4"})
        overlay.show(text, 2000);
    EXPECT_EQ(overlay.view(2000).messages, (std::vector<std::string>{"m2", "m3", "m4"}));
    EXPECT_EQ(overlay.next_expiry(2000 + MESSAGE_MS), std::nullopt);
}

TEST(OverlayState, TheStartHintShowsOnlyAtFirst) {
    OverlayState overlay;
    EXPECT_FALSE(overlay.view(0).hint);
    overlay.start(500);
    EXPECT_EQ(overlay.view(500).hint, std::string(START_HINT));
    EXPECT_FALSE(overlay.view(500 + HINT_MS).hint);
}

TEST(OverlayState, LampsFollowTheMotorsAndOnlyChangesCount) {
    OverlayState overlay;
    overlay.set_lamp(6, 1, false);
    overlay.set_lamp(6, 0, true);
    const uint64_t version = overlay.version();
    overlay.set_lamp(6, 0, true);
    EXPECT_EQ(overlay.version(), version) << "the same state again draws nothing new";
    overlay.set_lamp(6, 0, false);
    EXPECT_NE(overlay.version(), version);
    const OverlayView view = overlay.view(0);
    ASSERT_EQ(view.lamps.size(), 2u);
    EXPECT_EQ(view.lamps[0].drive, 0) << "drive 1 first";
    EXPECT_FALSE(view.lamps[0].on);
}

TEST(OverlayState, HelpToggles) {
    OverlayState overlay;
    overlay.toggle_help();
    EXPECT_TRUE(overlay.view(0).help);
    overlay.close_help();
    EXPECT_FALSE(overlay.help_shown());
}

TEST(WrapText, BreaksAtSpacesWithinTheColumns) {
    struct Case {
        const char* text;
        std::size_t columns;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"fits in ten", 11, {"fits in ten"}},
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 8, {"one two", "three"}},
        {"one   two", 4, {"one", "two"}},
        // No space to break at: cut at the columns.
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        // Characters, not bytes: each é is two bytes.
        {"\xC3\xA9\xC3\xA9\xC3\xA9 x", 3, {"\xC3\xA9\xC3\xA9\xC3\xA9", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrap_text(c.text, c.columns), c.lines) << '"' << c.text << "\" at " << c.columns;
}

} // namespace
} // namespace kelvaron
