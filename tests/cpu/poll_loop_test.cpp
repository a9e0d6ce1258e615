// Idle loops whose turns a slice charges at once: poll loops on the keyboard latch and counted
// delay loops. The slice leaves the machine exactly as single steps do, a key arriving between
// the slices included.
#include "bus/memory.h"
#include "bus/page_map.h"
#include "cpu_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace kelvaron::test {
namespace {

struct PollLoop {
    const char* name;
    std::vector<uint8_t> code; // at $0300; a JMP $0400 follows it
    // Bit 7 set means a key is waiting, which decides whether the loop goes on or falls through.
    uint8_t latch;
};

// The branch offsets lead back to $0300: $FB is -5, from $0305 after a three-byte read and a
// two-byte branch. Some cases leave at once, such as lda_bpl_key_ready, whose $8D has bit 7 set,
// and lda_strobe_bpl reads an address that is not steady.
const PollLoop POLL_LOOPS[] = {
    {"lda_bpl", {0xAD, 0x00, 0xC0, 0x10, 0xFB}, 0x41},
    {"bit_bpl", {0x2C, 0x00, 0xC0, 0x10, 0xFB}, 0x00},
    {"bit_bvc", {0x2C, 0x00, 0xC0, 0x50, 0xFB}, 0x00},
    {"bit_bmi_key_held", {0x2C, 0x00, 0xC0, 0x30, 0xFB}, 0xC1},
    {"ldx_bpl", {0xAE, 0x00, 0xC0, 0x10, 0xFB}, 0x20},
    {"ldy_mirror_bpl", {0xAC, 0x07, 0xC0, 0x10, 0xFB}, 0x7F},
    {"lda_cmp_bcc", {0xAD, 0x00, 0xC0, 0xC9, 0x80, 0x90, 0xF9}, 0x12},
    {"lda_and_beq", {0xAD, 0x00, 0xC0, 0x29, 0x80, 0xF0, 0xF9}, 0x00},
    {"lda_bpl_key_ready", {0xAD, 0x00, 0xC0, 0x10, 0xFB}, 0x8D},
    {"lda_nop_bpl", {0xAD, 0x00, 0xC0, 0xEA, 0x10, 0xFA}, 0x00},
    {"lda_strobe_bpl", {0xAD, 0x10, 0xC0, 0x10, 0xFB}, 0x00},
    {"lda_bcs_carry_clear", {0xAD, 0x00, 0xC0, 0xB0, 0xFB}, 0x00},
};

// The whole machine's processor, as a slice leaves it.
std::string processor_of(const Machine& m) {
    // As text, a mismatch prints all registers and both counters together.
    const ProcessorState& c = m.cpu;
    return "a=" + std::to_string(c.a) + " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y) +
           " s=" + std::to_string(c.s) + " p=" + std::to_string(c.internal_status) +
           " pc=" + std::to_string(c.pc) + " cycles=" + std::to_string(c.emulated_cycles) +
           " instructions=" + std::to_string(c.instructions);
}

struct PollMachine {
    HeadlessMachine hm;
    Machine& m = hm.m();

    explicit PollMachine(const PollLoop& loop, uint8_t x = 0, uint8_t y = 0) {
        uint8_t* mem = m.bus.memory_image;
        std::copy(loop.code.begin(), loop.code.end(), mem + 0x0300);
        const std::size_t end = 0x0300 + loop.code.size();
        // Reached when the loop's branch is not taken.
        mem[end] = 0x4C; // JMP $0400
        mem[end + 1] = 0x00;
        mem[end + 2] = 0x04;
        // INX repeats for ever after the loop, so leaving it a turn early or late shows in X as
        // well as in PC.
        const uint8_t leave[] = {0xE8, 0x4C, 0x00, 0x04}; // INX; JMP $0400
        std::copy(std::begin(leave), std::end(leave), mem + 0x0400);
        mem[0xFFFC] = 0x00;
        mem[0xFFFD] = 0x03;
        reset(m);
        // Set after the reset, which clears the registers. A nonzero A shows whether the loop's
        // load really took effect.
        m.cpu.a = 0x5A;
        m.cpu.x = x;
        m.cpu.y = y;
        keyboard_latch(m) = loop.latch;
    }

    void single_steps_to(uint64_t deadline) {
        // The same stopping rule as run_slice: the first instruction boundary at or past the
        // deadline.
        while (m.cpu.emulated_cycles < deadline)
            step(m);
    }
};

// One slice for one machine, single steps for the other, to the same deadline; the two
// processors as they are then.
std::pair<std::string, std::string> slice_and_steps(PollMachine& sliced, PollMachine& stepped,
                                                    uint64_t deadline) {
    // Both machines must be in equal states on entry; the comparison means nothing otherwise.
    run_slice(sliced.m, deadline);
    stepped.single_steps_to(deadline);
    return {processor_of(sliced.m), processor_of(stepped.m)};
}

class PollLoops : public ::testing::TestWithParam<PollLoop> {};

// The small values in a row stop the slice at successive cycles of the first turns, where charging
// a turn too many would show. The large ones cover long runs of turns.
const uint64_t DEADLINES[] = {1u,    2u,    3u,    4u,    5u,    6u,    7u,       8u,
                              9u,    10u,   11u,   12u,   13u,   14u,   15u,      16u,
                              17u,   97u,   1000u, 1001u, 1002u, 1003u, 1004u,    1005u,
                              1006u, 1007u, 1021u, 1022u, 1023u, 1024u, 100'003u, 2'000'001u};

TEST_P(PollLoops, SliceEndsAsSingleStepsDoAndSeesAKeyBetweenSlices) {
    for (const uint64_t deadline : DEADLINES) {
        // Fresh machines for each deadline, so no earlier slice affects the result.
        PollMachine sliced(GetParam());
        PollMachine stepped(GetParam());
        // Turns can be charged at once only while the latch reads the same each time; this checks
        // that the machine really offers that.
        ASSERT_TRUE(steady_read(sliced.m.bus, 0xC000));
        const auto [at_deadline, stepped_to_deadline] = slice_and_steps(sliced, stepped, deadline);
        ASSERT_EQ(at_deadline, stepped_to_deadline) << "deadline " << deadline;
        // Bit 7 is set, so a loop waiting for a key must now leave. The second slice has to read
        // the latch anew and not rely on what the first one saw.
        keyboard_latch(sliced.m) = keyboard_latch(stepped.m) = 0xC1;
        const auto [after_key, stepped_after_key] = slice_and_steps(sliced, stepped, deadline + 40);
        ASSERT_EQ(after_key, stepped_after_key) << "deadline " << deadline << ", then a key";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PollLoops, ::testing::ValuesIn(POLL_LOOPS),
                         [](const auto& info) { return std::string(info.param.name); });

struct DelayLoop {
    const char* name;
    std::vector<uint8_t> code; // at $0300; a JMP $0400 follows it
    // Starting counts. A count of 0 is the longest, since the first decrement makes it $FF: 256
    // turns.
    uint8_t x, y;
};

// Each enters its loop with a first turn run as usual, as a program does.
const DelayLoop DELAY_LOOPS[] = {
    {"dey_bne", {0x88, 0xD0, 0xFD}, 0, 200},
    {"dex_bne", {0xCA, 0xD0, 0xFD}, 3, 0},
    {"dey_bne_from_0", {0x88, 0xD0, 0xFD}, 0, 0},
    {"dey_bne_from_1", {0x88, 0xD0, 0xFD}, 0, 1},
    {"nop_nop_dey_bne", {0xEA, 0xEA, 0x88, 0xD0, 0xFB}, 9, 120},
    {"three_nops_dex_bne", {0xEA, 0xEA, 0xEA, 0xCA, 0xD0, 0xFA}, 77, 5},
    {"nested", {0xA0, 0x10, 0x88, 0xD0, 0xFD, 0xCA, 0xD0, 0xF8}, 40, 0},
    // Not delay loops: something else in the loop, a branch elsewhere.
    {"dey_iny_bne", {0x88, 0xC8, 0x88, 0xD0, 0xFC}, 0, 9},
    {"dey_bne_forward", {0x88, 0xD0, 0x00, 0xD0, 0xFB}, 0, 50},
};

class DelayLoops : public ::testing::TestWithParam<DelayLoop> {};

TEST_P(DelayLoops, SliceEndsAsSingleStepsDo) {
    const DelayLoop& loop = GetParam();
    // Wrapped as a poll loop to reuse PollMachine; these loops do not read the latch, so its value
    // does not matter.
    const PollLoop code{loop.name, loop.code, 0x00};
    for (const uint64_t deadline : DEADLINES) {
        PollMachine sliced(code, loop.x, loop.y);
        PollMachine stepped(code, loop.x, loop.y);
        const auto [at_deadline, stepped_to_deadline] = slice_and_steps(sliced, stepped, deadline);
        ASSERT_EQ(at_deadline, stepped_to_deadline) << "deadline " << deadline;
        // This slice may begin in the middle of the countdown, so the count and flags the first
        // one left must be right for the loop to end on time.
        const auto [later, stepped_later] = slice_and_steps(sliced, stepped, deadline + 3000);
        ASSERT_EQ(later, stepped_later) << "deadline " << deadline << ", then on";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DelayLoops, ::testing::ValuesIn(DELAY_LOOPS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SteadyReads, OnlyTheLatchWithoutItsStrobe) {
    HeadlessMachine hm;
    EXPECT_TRUE(steady_read(hm.m().bus, 0xC000));
    // The sixteen addresses from $C000 to $C00F read the same latch, so the last is as steady as
    // the first.
    EXPECT_TRUE(steady_read(hm.m().bus, 0xC00F));
    EXPECT_FALSE(steady_read(hm.m().bus, 0xC010)) << "reading the strobe clears it";
    EXPECT_FALSE(steady_read(hm.m().bus, 0xC030)) << "the speaker";
    // Plain memory does not count as steady either, so a loop polling it gets no shortcut on this
    // ground.
    EXPECT_FALSE(steady_read(hm.m().bus, 0x0400));
}

} // namespace
} // namespace kelvaron::test
