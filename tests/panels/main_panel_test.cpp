// The main control panel: what reaches the Apple, what is restored on leaving, the power
// cycle and the disk speed item.
#include "panels/panel_fixture.h"

#include "bus/memory.h"
#include "display/display_state.h"
#include "panels/panels.h"
#include "pc/pc_state.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

// The tests feed scan codes to the main panel, run it until it closes, and look at what it leaves
// behind in the keyboard latch, pending events, memory, processor, display and host lamps. Opening
// goes through the F1 event and its dispatch, and the returned Resume value tells how the
// processor goes on. Where the screen itself matters, an idle callback captures it while the panel
// is still open. Bit 7 of the latch marks a key still waiting to be read.
uint8_t latch(Machine& m) {
    return keyboard_latch(m);
}

TEST(MainPanel, ShowsTheMenuLaidOutOnEverySecondRow) {
    PanelMachine p;
    p.keys({SC_ESC});
    std::string shown;
    // The callback runs while the panel is up, so the first call captures the menu; later calls
    // leave that copy alone. 0x9B is Escape with the key-waiting bit set, which closes the panel.
    p.on_idle = ([&](Machine& m) {
        if (shown.empty()) shown = p.screen();
        keyboard_latch(m) = 0x9B;
    });
    p.open_panel();
    EXPECT_EQ(shown.substr(0, 41), "--==> Kelvaron Main Control Panel+ <==--\n");
    EXPECT_NE(shown.find("\n\n5> Set Disk Speed to Slow\n\n6> <BLANK>\n\n7> <BLANK>"),
              std::string::npos);
    // Row 22 holds the Escape line.
    std::size_t row_start = 0;
    // Stepping past 22 line ends lands on row 22, counted from 0.
    for (int row = 0; row < 22; ++row)
        row_start = shown.find('\n', row_start) + 1;
    EXPECT_EQ(shown.substr(row_start, 36), "    Press [Esc] to Exit to Kelvaron.");
}

TEST(MainPanel, KeysTypedInThePanelAndAKeyWaitingBeforeAreLost) {
    PanelMachine p;
    // 0xC1 is an A still waiting in the latch. The fixture feeds no key while bit 7 is set, so the
    // panel must drop this one before the 7 and Escape can arrive.
    keyboard_latch(p.m()) = 0xC1;
    p.keys({digit_key(7), SC_ESC});
    EXPECT_EQ(p.open_panel(), Resume::fetch);
    EXPECT_EQ(latch(p.m()) & 0x80, 0);
    EXPECT_EQ(p.m().events.pending_events, 0);
}

TEST(MainPanel, ASecondF1InsideThePanelIsCleared) {
    PanelMachine p;
    p.keys({SC_F1, SC_ESC});
    p.open_panel();
    // An event left pending here would be seen by the next dispatch after the panel has closed.
    EXPECT_EQ(p.m().events.pending_events & EV_PANEL, 0);
}

TEST(MainPanel, LeavingTurnsDualPageOffRedrawsTheHighResolutionPictureAndLightsScrollLock) {
    PanelMachine p;
    Machine& m = p.m();
    // Page 1 of high resolution is filled with set dots, so a redrawn picture can't be mistaken
    // for cleared adapter memory.
    for (uint16_t a = 0x2000; a < 0x4000; ++a)
        write_byte(m, a, 0x7F);
    // Reading these soft switches selects graphics, full screen, page 1 and high resolution, in
    // that order.
    for (uint16_t s : {0xC050, 0xC052, 0xC054, 0xC057})
        read_byte(m, s);
    // Without this precondition the later check that dual page is off would pass even if leaving
    // the panel did nothing.
    ASSERT_TRUE(dual_page_on(m));
    p.keys({SC_ESC});
    p.open_panel();
    EXPECT_FALSE(dual_page_on(m));
    EXPECT_EQ(m.display.dual_page_applied, 0);
    EXPECT_FALSE(m.display.console_open);
    EXPECT_EQ(p.host().keyboard_leds() & 0x01, 0x01);
    // The console cleared adapter memory; the picture is back in the planes.
    const std::vector<uint8_t> planes = m.adapter.dump(true);
    const bool drawn = std::any_of(planes.begin(), planes.end(), [](uint8_t b) { return b != 0; });
    EXPECT_TRUE(drawn);
}

TEST(MainPanel, CapsLockToggledInsideIsRestoredWithItsLamp) {
    PanelMachine p;
    Machine& m = p.m();
    const uint8_t before = m.pc.keyboard.keyboard_state & KS_CAPS;
    p.keys({SC_CAPS_LOCK, SC_ESC});
    p.open_panel();
    EXPECT_EQ(m.pc.keyboard.keyboard_state & KS_CAPS, before);
    // The lamp has its own bit, 0x04, so both sides are reduced to on or off before they are
    // compared.
    EXPECT_EQ((p.host().keyboard_leds() & 0x04) != 0, before != 0);
}

TEST(MainPanel, ItemFiveNamesTheSpeedItSwitchesTo) {
    PanelMachine p;
    Machine& m = p.m();
    EXPECT_NE(refresh_panel_texts(m).find("5> Set Disk Speed to Slow               \r\n"),
              std::string::npos);
    p.keys({digit_key(5), SC_ESC});
    p.open_panel();
    // The item offers the opposite of the present speed: while it reads Slow the disk is fast, and
    // choosing it sets the flag and turns the word to Fast.
    EXPECT_EQ(main_disk(m).timing.disk_speed_slow, 1);
    EXPECT_NE(refresh_panel_texts(m).find("Set Disk Speed to Fast"), std::string::npos);
}

TEST(MainPanel, PowerCycleTwiceClearsRamBelowC000AndStartsOnceFromTheResetAddress) {
    PanelMachine p;
    Machine& m = p.m();
    uint8_t* memory = m.bus.memory_image;
    // The two memory blocks get different non-zero fills, so a byte missed in either one shows up
    // in the counts of zeros below.
    std::fill(memory, memory + 0xC000, 0xAA);
    std::fill(m.bus.spare_memory_block.get(), m.bus.spare_memory_block.get() + 0xC000, 0x55);
    memory[0xC100] = 0x11;
    memory[0xF000] = 0x22;
    // The reset vector is stored low byte first: 0x34 and 0xF2 make 0xF234, where the program
    // counter must stand afterwards.
    memory[0xFFFC] = 0x34;
    memory[0xFFFD] = 0xF2;
    m.cpu.a = 7;
    p.keys({digit_key(4), digit_key(4), SC_ESC});
    EXPECT_EQ(p.open_panel(), Resume::next_uncharged);
    EXPECT_EQ(m.cpu.pc, 0xF234);
    EXPECT_EQ(m.cpu.a, 0);
    EXPECT_EQ(std::count(memory, memory + 0xC000, 0), 0xC000);
    EXPECT_EQ(
        std::count(m.bus.spare_memory_block.get(), m.bus.spare_memory_block.get() + 0xC000, 0),
        0xC000);
    // These bytes lie at or above C000, so the power cycle must leave them as they were.
    EXPECT_EQ(memory[0xC100], 0x11);
    EXPECT_EQ(memory[0xF000], 0x22);
}

TEST(MainPanel, KeypadDigitsAndSixToNineChangeNothing) {
    PanelMachine p;
    Machine& m = p.m();
    std::fill(m.bus.memory_image, m.bus.memory_image + 0xC000, 0xAA);
    // The keypad 4 has another scan code than the main keyboard's 4. If it were taken for the
    // power cycle item, the 0xAA fill would be gone.
    p.keys({SC_KP4, digit_key(6), digit_key(7), digit_key(8), digit_key(9), SC_ESC});
    EXPECT_EQ(p.open_panel(), Resume::fetch);
    EXPECT_EQ(m.bus.memory_image[0x0300], 0xAA);
    EXPECT_EQ(main_disk(m).timing.disk_speed_slow, 0);
}

} // namespace
} // namespace kelvaron::test

namespace kelvaron::test {
namespace {

TEST(MainPanel, ItemOneShowsTheSerialSwitchesWhichTheLettersFlip) {
    PanelMachine p;
    Machine& m = p.m();
    const uint8_t bank_1 = (*serial_card_state(m)).ssc_switches_1;
    p.keys({digit_key(1), sc_letter('R'), SC_ESC, SC_ESC});
    p.open_panel();
    // The whole byte is compared, so R must flip bit 4 and leave the other switches alone.
    EXPECT_EQ((*serial_card_state(m)).ssc_switches_1, bank_1 ^ 0x10)
        << "R flips switch 4 of bank 1";
    const std::string& out = p.host().captured_stdout();
    EXPECT_NE(out.find(">Super Serial Card Switch Control Panel<"), std::string::npos);
    // The first showing of the switch panel must come before the last showing of the main title,
    // which proves that the menu was printed again after Escape.
    EXPECT_LT(out.find(">Super Serial Card Switch Control Panel<"),
              out.rfind("--==> Kelvaron Main Control Panel+ <==--"))
        << "Escape goes back to the main menu";
    EXPECT_FALSE(panel_open(m));
}

} // namespace
} // namespace kelvaron::test
