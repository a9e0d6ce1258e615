// kelvaron-headless as a user drives it: start-up in the current folder, a script, the exit.
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using test::ProgramRun;

// A system ROM whose reset code counts $0300 up for ever.
std::vector<uint8_t> counting_rom() {
    std::vector<uint8_t> rom(12288, 0x00);
    const uint8_t code[] = {0xEE, 0x00, 0x03, 0x4C, 0x00, 0xD0}; // INC $0300 / JMP $D000
    std::copy(std::begin(code), std::end(code), rom.begin());
    rom[0x2FFC] = 0x00;
    rom[0x2FFD] = 0xD0;
    return rom;
}

class HeadlessScript : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("iip.img", counting_rom());
        folder.write("dsk.img", std::vector<uint8_t>(256, 0));
        folder.write("ser.img", std::vector<uint8_t>(2048, 0));
    }

    ProgramRun run_script(const std::string& script) {
        std::ofstream("script.txt") << script;
        return test::run_program(test::built_program("kelvaron-headless"),
                                 {"--script", "script.txt", "I"});
    }

    test::ScratchFolder folder;
};

TEST_F(HeadlessScript, WaitLetsTheProcessorRunAndDumpMemoryShowsIt) {
    const ProgramRun run = run_script("# a comment\n\nwait 50\ndump-memory mem.bin\nquit\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> memory = folder.read("mem.bin");
    ASSERT_EQ(memory.size(), 65536u);
    EXPECT_EQ(memory[0xD000], 0xEE) << "the ROM sits at $D000";
    EXPECT_NE(memory[0x0300], 0) << "the reset code ran";
    EXPECT_TRUE(run.out.ends_with("Files closed, Kelvaron terminated.         \r\n\r\n"));
}

TEST_F(HeadlessScript, AScriptWithoutQuitStillEndsInTheShutdown) {
    const ProgramRun run = run_script("wait 1\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("Files closed, Kelvaron terminated.         \r\n\r\n"));
}

TEST_F(HeadlessScript, BadLinesStopWithCodeTwoAndTheirLineNumber) {
    const std::pair<std::string, std::string> cases[] = {
        {"wait 1\nfrobnicate\n", "line 2"},
        {"wait soon\n", "line 1"},
        {"wait\n", "line 1"},
        {"wait 86400001\n", "line 1"},
        {"dump-memory\n", "line 1"},
        {"dump-memory /nonexistent-folder/x.bin\n", "line 1"},
    };
    for (const auto& [script, where] : cases) {
        const ProgramRun run = run_script(script);
        EXPECT_EQ(run.exit_code, 2) << script;
        EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
    }
}

TEST_F(HeadlessScript, AFatalStartUpErrorEndsWithCodeOne) {
    std::filesystem::remove("iip.img");
    const ProgramRun run = run_script("wait 1\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Missing system ROM file\r\n");
}

TEST_F(HeadlessScript, AMissingScriptFileIsReported) {
    const ProgramRun run =
        test::run_program(test::built_program("kelvaron-headless"), {"--script", "none", "I"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("none"), std::string::npos);
}

TEST_F(HeadlessScript, BadHostSettingsStopTheProgram) {
    setenv("KELVARON_SPEED", "fast", 1);
    const ProgramRun run = run_script("wait 1\n");
    unsetenv("KELVARON_SPEED");
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("KELVARON_SPEED"), std::string::npos);
}

} // namespace
} // namespace kelvaron
