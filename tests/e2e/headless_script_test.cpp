// kelvaron-headless as a user drives it: start-up in the current folder, a script, the exit.
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kelvaron {
namespace {

using test::ProgramRun;

// Counts newline characters, so a last line without its newline goes uncounted; the tests below
// use it to require exactly one complete line of error output.
int line_count(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A system ROM whose reset code counts $0300 up for ever.
std::vector<uint8_t> counting_rom() {
    // 12288 bytes is $3000, which fills $D000 to $FFFF, so an offset in this vector is the address
    // minus $D000.
    std::vector<uint8_t> rom(12288, 0x00);
    const uint8_t code[] = {0xEE, 0x00, 0x03, 0x4C, 0x00, 0xD0}; // INC $0300 / JMP $D000
    std::copy(std::begin(code), std::end(code), rom.begin());
    // Offset $2FFC is $FFFC, the 6502's reset vector, stored low byte first: 00 D0 starts the
    // processor at $D000, the INC.
    rom[0x2FFC] = 0x00;
    rom[0x2FFD] = 0xD0;
    return rom;
}

// A run's standard error without the serial card's warning that no serial line is
// configured, which comes before everything else.
ProgramRun without_serial_warning(ProgramRun run) {
    const std::string warning = "No serial port present\r\n";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. Output without the warning passes through unchanged, and the same text further on
    // stays in.
    if (run.err.rfind(warning, 0) == 0) run.err.erase(0, warning.size());
    return run;
}

// Googletest builds a new fixture for each test, so every test begins with its own folder and ROM
// files. Runs within one test share that folder and whatever earlier runs left in it.
class HeadlessScript : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("iip.img", counting_rom());
        folder.write("dsk.img", std::vector<uint8_t>(256, 0));
        folder.write("ser.img", std::vector<uint8_t>(2048, 0));
    }

    // Replaces script.txt on each call. The temporary stream is closed at the end of its
    // statement, so the whole script is on disk before the program starts. The relative names rely
    // on the scratch folder being the current one.
    ProgramRun run_script(const std::string& script) {
        std::ofstream("script.txt") << script;
        return without_serial_warning(test::run_program(test::built_program("kelvaron-headless"),
                                                        {"--script", "script.txt", "I"}));
    }

    test::ScratchFolder folder;
};

TEST_F(HeadlessScript, WaitLetsTheProcessorRunAndDumpMemoryShowsIt) {
    const ProgramRun run = run_script("# a comment\n\nwait 50\ndump-memory mem.bin\nquit\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> memory = folder.read("mem.bin");
    // The dump covers the whole 16-bit address space, so an index into it is the address itself.
    ASSERT_EQ(memory.size(), 65536u);
    EXPECT_EQ(memory[0xD000], 0xEE) << "the ROM sits at $D000";
    EXPECT_NE(memory[0x0300], 0) << "the reset code ran";
    EXPECT_TRUE(run.out.ends_with("Files closed, Kelvaron terminated.         \r\n\r\n"));
}

// The banner's echo field is NUL-filled on the screen; the stream carries the echo alone.
TEST_F(HeadlessScript, StandardOutputHoldsTheBannerWithoutNulBytes) {
    const ProgramRun run = run_script("quit\n");
    EXPECT_NE(run.out.find(" Command line = I\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\0'), std::string::npos);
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
        {"wait 1\n\n# a full disk\ntext /dev/full\n", "line 4"},
        {"dump-memory /dev/full\n", "line 1"},
        {"dump-adapter /dev/full\n", "line 1"},
        {"screenshot /dev/full\n", "line 1"},
        {"wait 1\n" + std::string(65537, 'x') + "\nwait 1\n", "line 2"},
    };
    for (const auto& [script, where] : cases) {
        const ProgramRun run = run_script(script);
        // The script is cut to 80 characters so that the overlong case does not flood the failure
        // message.
        EXPECT_EQ(run.exit_code, 2) << script.substr(0, 80);
        EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
        EXPECT_EQ(line_count(run.err), 1) << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "a failed write removed it";
}

TEST_F(HeadlessScript, AnyRunOfBlanksSeparatesACommandFromItsArgument) {
    const ProgramRun run =
        run_script("wait  5\nwait\t5\n  wait 5 \t\ndump-memory \t mem.bin  \nkey  SPACE\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Finding the file under exactly this name shows that the blanks around the argument did not
    // become part of it.
    EXPECT_EQ(folder.read("mem.bin").size(), 65536u);
}

// The keys of one line go in their order even when the first opens a panel.
TEST_F(HeadlessScript, AKeyThatOpensAPanelKeepsTheRestOfItsLineInOrder) {
    const ProgramRun run = run_script("wait 50\n"
                                      "key F1 3\n"
                                      "expect-text Disk Slot 6, Drive 2 Control Panel\n"
                                      "key ESC 2 ESC\n"
                                      "expect-text Kelvaron Main Control Panel\n"
                                      "key ESC\n");
    // This one check covers both expect-text lines too, because an expectation that fails ends the
    // program with code 3.
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST_F(HeadlessScript, ABadKeyNamePressesNoKeyOfItsLine) {
    // The good name comes first on purpose: the names of a line have to be checked before any of
    // its keys is pressed, or F1 would already have opened its panel.
    const ProgramRun run = run_script("wait 50\nkey F1 NOSUCHKEY\n");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "script line 2: unknown key \"NOSUCHKEY\"\n");
    EXPECT_EQ(run.out.find("Control Panel"), std::string::npos) << "F1 was pressed";
}

TEST_F(HeadlessScript, EndlessScriptsAreCutAtTheirLimits) {
    // /dev/zero never delivers a newline, so only the limit on a single line can end the reading.
    const ProgramRun zeros = without_serial_warning(test::run_program(
        test::built_program("kelvaron-headless"), {"--script", "/dev/zero", "I"}));
    EXPECT_EQ(zeros.exit_code, 2);
    EXPECT_EQ(zeros.err, "script line 1: a line longer than 65536 bytes\n");
    // Here every line is short and harmless, so only the limit on the whole script applies. "#
    // more" with its newline is 7 bytes: 2396745 lines make 16777215 bytes, and the next line
    // crosses 16777216. The shell returns the status of the last command in the pipe, which is the
    // program's.
    const ProgramRun stream = without_serial_warning(test::run_program(
        "/bin/sh", {"-c", "yes '# more' | " + test::built_program("kelvaron-headless") +
                              " --script /dev/stdin I"}));
    EXPECT_EQ(stream.exit_code, 2);
    EXPECT_EQ(stream.err, "script line 2396746: the script is longer than 16777216 bytes\n");
}

// What the command line names is checked before the machine starts: one line, exit code 2,
// no banner.
TEST_F(HeadlessScript, UnusableCommandLinesAreRefusedBeforeTheStart) {
    std::ofstream("long.txt").close();
    // One byte over the 16777216 allowed; the file has to exist before it can be resized.
    std::filesystem::resize_file("long.txt", 16 * 1024 * 1024 + 1);
    const std::vector<std::string> cases[] = {
        {"--script", "."},
        {"--script", "long.txt"},
        {"--audio", "no/such/folder/sound.wav"},
        {"--no-such-option"},
        {"--script"},
    };
    for (const auto& arguments : cases) {
        const ProgramRun run = without_serial_warning(
            test::run_program(test::built_program("kelvaron-headless"), arguments));
        EXPECT_EQ(run.exit_code, 2) << arguments[0];
        EXPECT_EQ(line_count(run.err), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// Output that cannot be written is a failed run, not a quiet one.
TEST_F(HeadlessScript, FullStandardOutputAndAudioFilesAreReported) {
    std::ofstream("script.txt") << "wait 1\ntext -\n";
    // The shell is needed for the redirection. The failure belongs to a script line, so it gives
    // code 2 and a line number.
    const ProgramRun text = without_serial_warning(test::run_program(
        "/bin/sh",
        {"-c", test::built_program("kelvaron-headless") + " --script script.txt I >/dev/full"}));
    EXPECT_EQ(text.exit_code, 2);
    EXPECT_EQ(text.err, "script line 2: cannot write the text to standard output\n");
    // /dev/full can be opened, so this gets past the check that refuses an audio path in a missing
    // folder with code 2. The error comes from writing and ends with code 1, without a script
    // line.
    const ProgramRun audio = without_serial_warning(
        test::run_program(test::built_program("kelvaron-headless"),
                          {"--audio", "/dev/full", "--script", "script.txt", "I"}));
    EXPECT_EQ(audio.exit_code, 1);
    EXPECT_EQ(audio.err, "kelvaron-headless: cannot write \"/dev/full\"\n");
}

TEST_F(HeadlessScript, AFatalStartUpErrorEndsWithCodeOne) {
    // SetUp has already written the ROM, so it is taken away again here.
    std::filesystem::remove("iip.img");
    const ProgramRun run = run_script("wait 1\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.starts_with("Missing system ROM file\r\nNo iip.img in ")) << run.err;
    EXPECT_NE(run.err.find("KELVARON_ROMS="), std::string::npos) << run.err;
}

TEST_F(HeadlessScript, AMissingScriptFileIsReported) {
    const ProgramRun run = without_serial_warning(
        test::run_program(test::built_program("kelvaron-headless"), {"--script", "none", "I"}));
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("none"), std::string::npos);
}

TEST_F(HeadlessScript, BadHostSettingsStopTheProgram) {
    // The program gets the setting through the environment it inherits from this process. It is
    // removed straight after the run, or later tests in the same process would start with it too.
    setenv("KELVARON_SPEED", "fast", 1);
    const ProgramRun run = run_script("wait 1\n");
    unsetenv("KELVARON_SPEED");
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("KELVARON_SPEED"), std::string::npos);
}

// The counting ROM under the debugger: INC $0300 at $D000, JMP $D000 at $D003.
TEST_F(HeadlessScript, TheDebuggerStopsTheRunAndShowsWhereItIs) {
    // The first stop comes after one INC, with the JMP at $D003 still to run. After the watch is
    // set, the JMP leads back to $D000 and the INC writes $0300, so the processor stops at $D003
    // again. The two expect-pc lines also cover both ways of writing an address.
    const ProgramRun run = run_script("break $D003\n"
                                      "run-until-break 1000\n"
                                      "expect-pc $D003\n"
                                      "regs regs.txt\n"
                                      "disasm $D000 2 listing.txt\n"
                                      "watch $0300 w\n"
                                      "run-until-break 1000\n"
                                      "expect-pc 0xD003\n"
                                      "trace trace.txt\n"
                                      "quit\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<uint8_t> regs = folder.read("regs.txt");
    // The first 32 characters are the fields from PC to S; the rest of the file is left unchecked.
    // The ROM never touches A, X or Y, so they are still zero.
    EXPECT_EQ(std::string(regs.begin(), regs.begin() + 32), "PC=$D003 A=$00 X=$00 Y=$00 S=$FF");
    const std::vector<uint8_t> listing = folder.read("listing.txt");
    EXPECT_EQ(std::string(listing.begin(), listing.end()),
              "$D000  EE 00 03    INC $0300\n$D003  4C 00 D0    JMP $D000\n");
    const std::vector<uint8_t> bytes = folder.read("trace.txt");
    const std::string trace(bytes.begin(), bytes.end());
    // The search below starts before the final newline, since it would otherwise find that one and
    // yield an empty line. With a single line it finds nothing, and npos + 1 wraps to 0, the start
    // of the text.
    ASSERT_FALSE(trace.empty());
    // The last instruction run is the INC whose write stopped the processor.
    const std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    // A trace line carries the address of the instruction itself, $D000, not the $D003 at which
    // the processor stopped.
    EXPECT_EQ(last.substr(0, 8), "PC=$D000");
    EXPECT_NE(last.find("INC $0300"), std::string::npos) << last;
}

TEST_F(HeadlessScript, DebuggerExpectationsAndBadAddressesEndTheScript) {
    // Code 3 marks an expectation or stop that did not come about, code 2 a line that cannot be
    // understood. The ROM's loop never reaches $1234, so the 100 ms run out; an expect-pc on the
    // first line still sees the reset address $D000.
    const struct {
        const char* script;
        int exit_code;
        const char* error;
    } cases[] = {
        {"break $1234\nrun-until-break 100\n", 3, "script line 2: no stop within 100 ms\n"},
        {"expect-pc $1234\n", 3, "script line 1: PC is $D000, not $1234\n"},
        {"break nowhere\n", 2,
         "script line 1: expected an address ($0803, 0x0803, 2051 or a label), got "
         "\"nowhere\"\n"},
        {"watch $0300 x\n", 2, "script line 1: expected r or w, got \"x\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const ProgramRun run = run_script(c.script);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace kelvaron
