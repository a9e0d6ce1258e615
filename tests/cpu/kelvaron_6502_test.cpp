// kelvaron-6502 end to end: a program of our own run until it loops, the single-step vector
// check with passing and failing cases, and bad input of every kind.
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kelvaron::test {
namespace {

// The folder of the JSON vector files, handed over by the build as a macro. The paths built from
// it below bring their own slash.
const std::string data_dir = KELVARON_TEST_DATA_DIR;

ProgramRun run_6502(const std::vector<std::string>& arguments) {
    return run_program(built_program("kelvaron-6502"), arguments);
}

// Counts newline characters, so text without a final newline comes out one short: "error" gives 0
// and "error\n" gives 1. BadInput therefore demands a finished line, not just some text.
int line_count(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Sums 10 + 9 + ... + 1 into A, stores it at $0200 and stops in JMP *.
const std::vector<uint8_t> sum_program = {
    0xA9, 0x00,       // lda #0
    0xA2, 0x0A,       // ldx #10
    0x18,             // loop: clc
    0x86, 0x10,       // stx $10
    0x65, 0x10,       // adc $10
    0xCA,             // dex
    0xD0, 0xF8,       // bne loop
    0x8D, 0x00, 0x02, // sta $0200
    0x4C, 0x0F, 0x03, // jmp *
};

// The expected line can be worked out from the listing. The 54 instructions are two loads, ten
// turns of five, STA and JMP. The 131 cycles are 4 + 10 * 12 + 4 + 3, which counts BNE as 2 cycles
// whether taken or not. In p=22 the 02 is Z, left by the last DEX, and a=37 is 55 in hexadecimal.
TEST(Kelvaron6502, RunsAProgramFromTheResetVectorUntilItLoops) {
    ScratchFolder folder;
    folder.write("sum.bin", sum_program);
    // Low byte first, so the vector reads $0300. 65532 is $FFFC, given in decimal so that both
    // number forms of a load address are tried.
    folder.write("vector.bin", {0x00, 0x03});
    const ProgramRun run = run_6502({"--load", "sum.bin@0x0300", "--load", "vector.bin@65532",
                                     "--until-loop", "--dump-memory", "memory.bin"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "pc=030F a=37 x=00 y=00 s=FF p=22 instructions=54 cycles=131\n");
    const std::vector<uint8_t> memory = folder.read("memory.bin");
    ASSERT_EQ(memory.size(), 65536u);
    EXPECT_EQ(memory[0x0200], 0x37);
    // STX comes before DEX in the loop, so the last turn leaves 1 here and not 0.
    EXPECT_EQ(memory[0x0010], 0x01);
}

// Here --pc gives the start, with no vector loaded. LDA, LDX and CLC take 2 cycles each, which
// makes 6 and leaves pc at $0305. Z is clear in p=20 because loading 10 into X undoes the Z that
// LDA #0 set.
TEST(Kelvaron6502, StopsAfterTheInstructionBudget) {
    ScratchFolder folder;
    folder.write("sum.bin", sum_program);
    const ProgramRun run =
        run_6502({"--load", "sum.bin@768", "--pc", "0x300", "--max-instructions", "3"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "pc=0305 a=00 x=0A y=00 s=FF p=20 instructions=3 cycles=6\n");
}

TEST(Kelvaron6502, SingleStepVectorsPass) {
    const ProgramRun run = run_6502({"--single-step", data_dir + "/pass.json"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "4 passed, 0 failed\n");
}

TEST(Kelvaron6502, SingleStepReportsEachKindOfMismatch) {
    const ProgramRun run = run_6502({"--single-step", data_dir + "/mismatch.json"});
    // Failed vectors exit with 1, which keeps them apart from the 2 that bad input gives.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "wrong pc: pc=0301 (want 0302)\n"
                       "wrong a: a=01 (want 02)\n"
                       "wrong p: p=21 (want 20)\n"
                       "wrong ram: ram[0010]=07 (want 08)\n"
                       "1 passed, 4 failed\n");
}

TEST(Kelvaron6502, SingleStepFilesAddUp) {
    const ProgramRun run =
        run_6502({"--single-step", data_dir + "/pass.json", data_dir + "/mismatch.json"});
    EXPECT_EQ(run.exit_code, 1);
    // The totals are 4 + 1 passed and 0 + 4 failed. The text is searched, not compared whole,
    // because the mismatch lines are printed as well.
    EXPECT_NE(run.out.find("5 passed, 4 failed\n"), std::string::npos);
}

// The parameter is a complete argument list, so one case can combine options that are valid on
// their own.
class BadInput : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadInput, GetsOneLineAndExitCode2) {
    ScratchFolder folder;
    folder.write("five.bin", {1, 2, 3, 4, 5});
    // Sparse: refused by its size alone, never read.
    folder.write("huge.bin", {});
    std::filesystem::resize_file("huge.bin", uint64_t{8} << 30);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
    // program that simply opened it would hang instead of failing.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::vector<std::string> arguments = GetParam();
    // substr(4) drops "DATA" but keeps the slash, so "DATA/malformed.json" becomes the data folder
    // followed by "/malformed.json".
    for (auto& argument : arguments)
        if (argument.starts_with("DATA/")) argument = data_dir + argument.substr(4);
    const ProgramRun run = run_6502(arguments);
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_EQ(line_count(run.err), 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

// Several cases sit just past a limit: 0x10000 is one above the last address, and five bytes at
// 0xFFFC would need one byte beyond 0xFFFF. "12ab" starts like a number but does not end like one.
// In the last case the vector file is good and the combination with --pc is what must be refused.
INSTANTIATE_TEST_SUITE_P(
    Kelvaron6502, BadInput,
    ::testing::Values(std::vector<std::string>{"--load", "missing.bin@0x300"},
                      std::vector<std::string>{"--load", "five.bin@0x10000"},
                      std::vector<std::string>{"--load", "five.bin@0xFFFC"},
                      std::vector<std::string>{"--load", "five.bin@12ab"},
                      std::vector<std::string>{"--load", "five.bin"},
                      std::vector<std::string>{"--pc", "70000"},
                      std::vector<std::string>{"--load", ".@0x300"},
                      std::vector<std::string>{"--load", "huge.bin@0"},
                      std::vector<std::string>{"--load", "fifo@0"},
                      std::vector<std::string>{"--load", "/dev/zero@0"},
                      std::vector<std::string>{"--max-instructions", "many"},
                      std::vector<std::string>{"--max-instructions", "-5"},
                      std::vector<std::string>{"--max-instructions", "99999999999999999999999"},
                      std::vector<std::string>{"--load", "five.bin@0x300", "--max-instructions",
                                               "-5"},
                      std::vector<std::string>{"--single-step", "."},
                      std::vector<std::string>{"--single-step", "fifo"},
                      std::vector<std::string>{"--no-such-option"},
                      std::vector<std::string>{"--single-step", "missing.json"},
                      std::vector<std::string>{"--single-step", "DATA/malformed.json"},
                      std::vector<std::string>{"--single-step", "DATA/wrong_types.json"},
                      std::vector<std::string>{"--single-step", "DATA/out_of_range.json"},
                      std::vector<std::string>{"--single-step", "DATA/not_a_list.json"},
                      std::vector<std::string>{"--single-step", "five.bin"},
                      std::vector<std::string>{"--single-step", "DATA/pass.json", "--pc", "1"}));

} // namespace
} // namespace kelvaron::test
