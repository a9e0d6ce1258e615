// kelvaron-headless with the host test ROM: keys typed by the script reach the Apple's
// memory, and the tone the ROM plays comes out of --audio at its pitch.
#include "cpu/opcode_cycles.h"
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <cstring>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using test::ProgramRun;

// These tests run the headless program as a process of its own on a small test ROM and judge it
// from outside, by exit code, memory dump, WAV file and error output. The fixture lays out the ROM
// files before each test, and run() writes the script, starts the program and waits for its
// result. Results written to files are read back from the same scratch folder. Checks on them
// follow the exit code, since a failed run may have left no usable file.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::vector<uint8_t> rom = read_file(KELVARON_HOST_TEST_ROM);
        // A file that can't be opened reads as empty, so this also catches a missing ROM. The size
        // is 12 KB, the space from D000 to FFFF.
        ASSERT_EQ(rom.size(), 12288u);
        folder.write("iip.img", rom);
        folder.write("dsk.img", std::vector<uint8_t>(256, 0));
        folder.write("ser.img", std::vector<uint8_t>(2048, 0));
    }

    ProgramRun run(const std::string& script, std::vector<std::string> extra = {}) {
        std::ofstream("script.txt") << script;
        std::vector<std::string> arguments = {"--script", "script.txt"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back("I");
        return test::run_program(test::built_program("kelvaron-headless"), arguments);
    }

    // The PCM samples of a 16-bit mono 48 kHz WAV file.
    std::vector<int16_t> wav_samples(const std::string& name) {
        // The samples are taken to start at byte 44, right after a plain header. ASSERT can't be
        // used in a function that returns a value, so a short file is reported by EXPECT and then
        // left through the explicit return, before the header is read.
        const std::vector<uint8_t> bytes = folder.read(name);
        EXPECT_GE(bytes.size(), 44u);
        if (bytes.size() < 44) return {};
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        uint16_t format[2];
        uint32_t rate = 0;
        std::memcpy(format, &bytes[20], 4);
        std::memcpy(&rate, &bytes[24], 4);
        EXPECT_EQ(format[0], 1) << "PCM";
        EXPECT_EQ(format[1], 1) << "mono";
        EXPECT_EQ(rate, 48000u);
        std::vector<int16_t> samples((bytes.size() - 44) / 2);
        std::memcpy(samples.data(), &bytes[44], samples.size() * 2);
        return samples;
    }

    test::ScratchFolder folder;
};

TEST_F(HostEndToEnd, TypedKeysArriveInTheRomsBuffer) {
    // The doubled backslash puts the two characters \r into the script for the program to
    // interpret, while \n ends the script line. Scan codes 1E and 9E are the press and release of
    // A.
    const ProgramRun result = run("type HELLO, world!\\r\n"
                                  "key CTRL+C SHIFT+2 LEFT\n"
                                  "scan 1E 9E\n"
                                  "wait 50\n"
                                  "dump-memory mem.bin\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<uint8_t> memory = folder.read("mem.bin");
    ASSERT_EQ(memory.size(), 65536u);
    std::vector<uint8_t> expected;
    for (const char c : std::string("HELLO, world!\r"))
        expected.push_back(static_cast<uint8_t>(c | 0x80));
    // Ctrl+C, @, left arrow and A as Apple key codes with bit 7 set.
    for (const uint8_t code : {0x83, 0xC0, 0x88, 0xC1})
        expected.push_back(code);
    // One byte more than the 18 expected keys is taken, and the zero is appended to the
    // expectation only afterwards. That last byte proves no extra key was stored.
    const std::vector<uint8_t> typed(
        memory.begin() + 0x0300, memory.begin() + 0x0300 + static_cast<long>(expected.size()) + 1);
    expected.push_back(0);
    EXPECT_EQ(typed, expected);
}

TEST_F(HostEndToEnd, TheRomsToneHasItsPitchInTheWav) {
    const ProgramRun result = run("wait 1000\n", {"--audio", "tone.wav"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<int16_t> samples = wav_samples("tone.wav");
    ASSERT_GT(samples.size(), 48000u);

    // One pass of the ROM's loop is half a period: LDA abs, BPL, LDY #, DELAY x (DEY, BNE),
    // STA abs, JMP.
    constexpr int DELAY = 124;
    // Cycles between two speaker toggles. The delay loop runs 124 times, so its two instructions
    // dominate the sum; a full period takes two passes, hence the factor 2 below. A half period of
    // 500 cycles, for example, would give about 1020 Hz.
    const int half_period = opcode_cycles[0xAD] + opcode_cycles[0x10] + opcode_cycles[0xA0] +
                            DELAY * (opcode_cycles[0x88] + opcode_cycles[0xD0]) +
                            opcode_cycles[0x8D] + opcode_cycles[0x4C];
    const double expected = 1020484.0 / (2 * half_period);

    // Upward zero crossings over the last half second, clear of the start-up.
    const std::size_t first = samples.size() - 24000;
    std::size_t first_crossing = 0;
    std::size_t last_crossing = 0;
    int crossings = 0;
    for (std::size_t i = first; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0) first_crossing = i;
            last_crossing = i;
            ++crossings;
        }
    }
    ASSERT_GT(crossings, 10);
    // N crossings enclose N - 1 periods: 11 crossings spread over 480 samples would give 10 *
    // 48000 / 480 = 1000 Hz. The check for more than 10 crossings also keeps the divisor from
    // being zero.
    const double measured = (crossings - 1) * 48000.0 / (last_crossing - first_crossing);
    EXPECT_NEAR(measured, expected, expected * 0.01);
}

TEST_F(HostEndToEnd, OptionSMutesTheSpeaker) {
    const ProgramRun result = run("wait 300\n", {"--audio", "muted.wav", "S"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<int16_t> samples = wav_samples("muted.wav");
    // Muting must still produce a file of samples; without this check an empty one would pass the
    // loop.
    ASSERT_GT(samples.size(), 10000u);
    for (const int16_t s : samples)
        ASSERT_EQ(s, 0);
}

TEST_F(HostEndToEnd, BadKeyLinesStopWithCodeTwo) {
    for (const std::string line :
         {"key NOSUCH", "key CTRL+", "key", "scan 1G", "scan 123", "scan", "type \\q", "type \\"}) {
        const ProgramRun result = run("wait 1\n" + line + "\n");
        EXPECT_EQ(result.exit_code, 2) << line;
        EXPECT_NE(result.err.find("line 2"), std::string::npos) << line << ": " << result.err;
    }
}

TEST_F(HostEndToEnd, StatisticsLineAtExit) {
    setenv("KELVARON_STATS", "1", 1);
    const ProgramRun result = run("wait 100\n");
    // The variable is set for the child process to inherit and removed before the first ASSERT,
    // which could leave the test early and pass the setting on to later ones.
    unsetenv("KELVARON_STATS");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("emulated_cycles="), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" wall_seconds="), std::string::npos);
    EXPECT_NE(result.err.find(" effective_mhz="), std::string::npos);
    EXPECT_NE(result.err.find(" frames=0 audio_underruns=0"), std::string::npos);
}

} // namespace
} // namespace kelvaron
