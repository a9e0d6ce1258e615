// The display's script commands of kelvaron-headless: text, expect-text, screenshot and
// dump-adapter, run in-process against a machine on the headless host.
#include "display_fixture.h"
#include "hosts/headless/script.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

// Looks commands up by name, runs them on an EGA machine and reads back the files they write. Each
// run() builds a new Emulator and ScriptContext around the test's one machine, so what one step
// leaves on the display is there for the next.
class ScriptCommandsTest : public ::testing::Test {
  protected:
    ScratchFolder folder;
    DisplayMachine d{AdapterChoice::ega};
    ScriptCommands commands = all_script_commands();

    void run(const std::string& name, const std::string& argument) {
        Emulator emulator(d.m());
        ScriptContext context{emulator, host()};
        commands.at(name)(context, argument);
    }
    // The cast is unchecked: it holds only while DisplayMachine gives its machine a
    // HeadlessPlatform.
    HeadlessPlatform& host() { return static_cast<HeadlessPlatform&>(d.m().platform); }
};

TEST_F(ScriptCommandsTest, TextShowsTheTextModeAndExpectTextLooksInIt) {
    restore_dos_text_mode(d.m());
    dos_display_string(d.m(), "Kelvaron \xB3 ready\r\n");
    run("text", "screen.txt");
    const std::vector<uint8_t> bytes = folder.read("screen.txt");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, text.find('\n')), "Kelvaron \u2502 ready");
    EXPECT_NO_THROW(run("expect-text", "\u2502 ready"));
    EXPECT_THROW(run("expect-text", "missing"), ExpectationFailed);
    // An empty text would be found in every screen, so it is refused as a script error, not
    // reported as a failed expectation.
    EXPECT_THROW(run("expect-text", ""), ScriptError);
}

TEST_F(ScriptCommandsTest, DumpsShowTheRedrawStillWaiting) {
    set_dual_page(d.m(), false);
    d.touch(HIRES);
    // Stored straight into memory, past the write handlers, so the byte reaches the adapter only
    // through a later redraw.
    d.m().bus.memory_image[0x4000] = 0x7F;
    toggle_dual_page(d.m());
    // No service_display_requests() comes first, so the command itself has to carry out the redraw
    // that the toggle left waiting.
    run("dump-adapter", "adapter.bin");
    const std::vector<uint8_t> planes = folder.read("adapter.bin");
    ASSERT_EQ(planes.size(), 4 * PLANE_SIZE);
    EXPECT_EQ(planes[PLANE_SIZE + 0x6000], 0xFE); // page 2 rendered by the dual-page redraw
}

TEST_F(ScriptCommandsTest, ScreenshotWritesAPngOrSaysWhyNot) {
    run("screenshot", "shot.png");
    EXPECT_GT(folder.read("shot.png").size(), 100u);
    EXPECT_THROW(run("screenshot", "no/such/folder/shot.png"), ScriptError);
    EXPECT_THROW(run("screenshot", ""), ScriptError);
    EXPECT_THROW(run("dump-adapter", ""), ScriptError);
}

} // namespace
} // namespace kelvaron::test
