// End to end: F1 over the running demo disk, the panel on the screen, Escape back to the demo.
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kelvaron::test {
namespace {

// The test runs the built headless program as a separate process in a scratch folder and steers it
// by a script. The firmware images and the demo disk are copied there first, the disk under the
// name that drive 1's panel is expected to show. The script checks the screen after each change of
// panel, so the order of its lines matters.
std::string firmware_file(const std::string& name) {
    return std::string(KELVARON_FIRMWARE_DIR) + "/" + name;
}

TEST(PanelScript, F1OpensThePanelOverTheDemoAndEscapeReturnsToIt) {
    ScratchFolder folder;
    for (const char* rom : {"iip.img", "dsk.img", "ser.img"})
        std::filesystem::copy_file(firmware_file(rom), folder.path() / rom);
    std::filesystem::copy_file(firmware_file("demo.dsk"), folder.path() / "AADisk6.dsk");
    std::ofstream("script.txt") << "wait 1500\n"
                                   "expect-text KELVARON DEMO\n"
                                   "key F1\n"
                                   "expect-text --==> Kelvaron Main Control Panel+ <==--\n"
                                   "expect-text 5> Set Disk Speed to Slow\n"
                                   "key 2\n"
                                   "expect-text Current file name: AADisk6.dsk\n"
                                   "key ESC\n"
                                   "expect-text Press [Esc] to Exit to Kelvaron.\n"
                                   "key ESC\n"
                                   "wait 300\n"
                                   "expect-text KELVARON DEMO\n"
                                   "quit\n";
    const ProgramRun run =
        run_program(built_program("kelvaron-headless"), {"--script", "script.txt", "I"});
    // The exit code carries the verdict on the whole script; the error output is shown when it
    // isn't zero.
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

} // namespace
} // namespace kelvaron::test
