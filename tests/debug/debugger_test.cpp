// The debugger's logic on the real processor: the dispatch loop's checked instantiations, run
// in slices as the run loop runs them.
#include "debug/debugger.h"

#include "cpu/cpu.h"
#include "machine/events.h"
#include "platform/scan_codes.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace kelvaron::debug {
namespace {

class Debugger : public ::testing::Test {
  protected:
    test::HeadlessMachine hm;
    Machine& m = hm.m();
    uint8_t* mem = m.bus.memory_image;
    DebugState& d = m.debug;

    void SetUp() override {
        m.cpu.s = 0xFF;
        m.cpu.pc = 0x0300;
    }

    void poke(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t byte : bytes)
            mem[at++] = byte;
    }

    // True when the debugger stopped the machine within the limit of cycles.
    bool run(uint64_t limit = 100000) {
        return run_slice(m.processor(), m.cpu.emulated_cycles + limit) == SliceEnd::debug_stop;
    }

    void break_at(uint16_t address, const char* condition = nullptr,
                  const char* hit_condition = nullptr) {
        Breakpoint b;
        b.id = 7;
        b.address = address;
        if (condition) b.condition = std::get<Condition>(parse_condition(condition));
        if (hit_condition)
            b.hit_condition = std::get<HitCondition>(parse_hit_condition(hit_condition));
        set_breakpoints(d, BreakpointKind::instruction, {b});
    }
};

// LDX #0; loop: INX; BRA loop
constexpr std::initializer_list<uint8_t> COUNTING_LOOP = {0xA2, 0x00, 0xE8, 0x80, 0xFD};

TEST_F(Debugger, ABreakpointStopsBeforeItsInstructionWhenItsConditionsHold) {
    poke(0x0300, COUNTING_LOOP);
    break_at(0x0302, "X == 5 && $0300 == $A2");
    ASSERT_TRUE(run());
    EXPECT_EQ(m.cpu.pc, 0x0302);
    EXPECT_EQ(m.cpu.x, 5);
    EXPECT_EQ(d.stop.reason, StopReason::instruction_breakpoint);
    EXPECT_EQ(d.stop.breakpoint_ids, std::vector<int>{7});
    const uint64_t cycles = m.cpu.emulated_cycles;

    // Going on runs the instruction it stopped at; the next stop is a lap later.
    resume(d);
    ASSERT_TRUE(run());
    EXPECT_EQ(m.cpu.x, 5);
    EXPECT_EQ(m.cpu.emulated_cycles - cycles, 256 * (2 + 7u)); // INX, BRA
    EXPECT_EQ(d.breakpoints[0].hits, 2u);
}

TEST_F(Debugger, HitConditionsCountOnlyTheHitsWhoseConditionHolds) {
    poke(0x0300, COUNTING_LOOP);
    break_at(0x0302, "X & 1", "% 3"); // odd X: 1, 3, 5 is the third
    ASSERT_TRUE(run());
    EXPECT_EQ(m.cpu.x, 5);
    resume(d);
    ASSERT_TRUE(run());
    EXPECT_EQ(m.cpu.x, 11);
}

TEST_F(Debugger, StepInRunsOneInstructionEvenFromABreakpoint) {
    poke(0x0300, COUNTING_LOOP);
    break_at(0x0302);
    ASSERT_TRUE(run());
    step_in(d);
    ASSERT_TRUE(run());
    EXPECT_EQ(d.stop.reason, StopReason::step);
    EXPECT_EQ(m.cpu.pc, 0x0303);
    EXPECT_EQ(m.cpu.x, 1);
}

// Step over a JSR at $0300 into each kind of subroutine at $0400: it stops at the byte after
// the JSR (or where the routine returns past its caller's bytes), with S back at its level.
TEST_F(Debugger, StepOverAJsrStopsWhereTheCallReturns) {
    const struct Case {
        const char* what;
        std::vector<uint8_t> routine;
        uint16_t stop_at;
    } cases[] = {
        {"plain", {0xE8, 0x60}, 0x0303}, // INX; RTS
        // PLA; STA $06; PLA; STA $07; INC $06; JMP ($0006): pulls its return address and
        // jumps through it.
        {"pulls and jumps",
         {0x68, 0x85, 0x06, 0x68, 0x85, 0x07, 0xE6, 0x06, 0x6C, 0x06, 0x00},
         0x0303},
        // PLA; CLC; ADC #2; TAX; PLA; PHA; TXA; PHA; RTS: returns past two data bytes.
        {"returns past data", {0x68, 0x18, 0x69, 0x02, 0xAA, 0x68, 0x48, 0x8A, 0x48, 0x60}, 0x0305},
        // DEC $08; BEQ done; JMP $0300; done: RTS: calls itself through the JSR being
        // stepped over, whose inner returns reach $0303 with S below its level.
        {"recursive", {0xC6, 0x08, 0xF0, 0x03, 0x4C, 0x00, 0x03, 0x60}, 0x0303},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.cpu.pc = 0x0300;
        m.cpu.s = 0xFF;
        mem[0x08] = 3;
        poke(0x0300, {0x20, 0x00, 0x04, 0x60, 0xEA, 0xEA}); // JSR $0400; RTS
        for (std::size_t i = 0; i < c.routine.size(); ++i)
            mem[0x0400 + i] = c.routine[i];
        step_over(d, m.cpu, mem);
        ASSERT_TRUE(run());
        EXPECT_EQ(d.stop.reason, StopReason::step);
        EXPECT_EQ(m.cpu.pc, c.stop_at);
        EXPECT_EQ(m.cpu.s, 0xFF);
    }
}

TEST_F(Debugger, AStopInsideAStepEndsTheStep) {
    // JSR $0400 at $0300; the routine: BRK.
    poke(0x0300, {0x20, 0x00, 0x04, 0xEA});
    poke(0x0400, {0x00, 0x00, 0x60});
    poke(0xFFFE, {0x02, 0x04}); // BRK's vector: the RTS
    set_exceptions(d, BREAK_ON_BRK);
    step_over(d, m.cpu, mem);
    ASSERT_TRUE(run());
    EXPECT_EQ(d.stop.reason, StopReason::exception);
    EXPECT_EQ(m.cpu.pc, 0x0400);
    EXPECT_FALSE(d.return_target);

    // Stepping over the BRK itself lands after its second byte.
    set_exceptions(d, 0);
    step_over(d, m.cpu, mem);
    poke(0x0402, {0x40}); // the vector's RTI returns to BRK + 2
    ASSERT_TRUE(run());
    EXPECT_EQ(d.stop.reason, StopReason::step);
    EXPECT_EQ(m.cpu.pc, 0x0402);
}

TEST_F(Debugger, StepOutStopsAtTheReturnOfTheCurrentLevel) {
    // JSR $0400; NOP. The routine: PHA; JSR $0500; PLA; RTS. $0500: RTS.
    poke(0x0300, {0x20, 0x00, 0x04, 0xEA});
    poke(0x0400, {0x48, 0x20, 0x00, 0x05, 0x68, 0x60});
    poke(0x0500, {0x60});
    break_at(0x0401);
    ASSERT_TRUE(run()); // inside, one byte pushed
    set_breakpoints(d, BreakpointKind::instruction, {});
    EXPECT_EQ(return_addresses(m.cpu, mem), std::vector<uint16_t>{0x0303});
    step_out(d, m.cpu, mem);
    ASSERT_TRUE(run());
    EXPECT_EQ(d.stop.reason, StopReason::step);
    EXPECT_EQ(m.cpu.pc, 0x0303);
    EXPECT_EQ(m.cpu.s, 0xFF);
}

TEST_F(Debugger, UndefinedOpcodesStopWhenAskedFor) {
    poke(0x0300, {0xEA, 0x5C, 0x01, 0x02, 0x03, 0xEA});
    set_exceptions(d, BREAK_ON_UNDEFINED);
    ASSERT_TRUE(run());
    EXPECT_EQ(d.stop.reason, StopReason::exception);
    EXPECT_EQ(d.stop.opcode, 0x5C);
    EXPECT_EQ(m.cpu.pc, 0x0301);
    run_to(d, 0x0305);
    ASSERT_TRUE(run());
    EXPECT_EQ(d.stop.reason, StopReason::step);
}

TEST_F(Debugger, WatchpointsMatchTheirRangeAccessAndValue) {
    Watchpoint screen;
    screen.id = 1;
    screen.address = 0x0400;
    screen.length = 2;
    screen.access = ACCESS_WRITE;
    screen.condition = std::get<Condition>(parse_condition("value == $C1"));
    Watchpoint speaker;
    speaker.id = 2;
    speaker.address = 0xC030;
    speaker.access = ACCESS_READ | ACCESS_WRITE;
    set_watchpoints(d, {screen, speaker});
    EXPECT_TRUE(watch_write(d, 0x0401));
    EXPECT_FALSE(watch_read(d, 0x0401));
    EXPECT_FALSE(watch_write(d, 0x0402));
    EXPECT_TRUE(watch_read(d, 0xC030));

    access_hit(d, m.cpu, mem, 0x0401, 0xA0, ACCESS_WRITE); // another value
    EXPECT_FALSE(d.every_instruction);
    // An INC of $C030: its read and its write, both seen at the next instruction.
    access_hit(d, m.cpu, mem, 0xC030, 0x00, ACCESS_READ);
    access_hit(d, m.cpu, mem, 0xC030, 0x01, ACCESS_WRITE);
    ASSERT_TRUE(wants_instruction(d, m.cpu.pc, mem[m.cpu.pc]));
    ASSERT_TRUE(stop_before_instruction(d, m.cpu, mem));
    EXPECT_EQ(d.stop.reason, StopReason::data_breakpoint);
    ASSERT_EQ(d.stop.accesses.size(), 2u);
    EXPECT_EQ(d.stop.accesses[0].access, ACCESS_READ);
    EXPECT_EQ(d.stop.accesses[1].value, 0x01);
    EXPECT_EQ(d.watchpoints[1].hits, 2u);
}

TEST_F(Debugger, TheHistoryKeepsTheLastInstructionsOldestFirst) {
    poke(0x0300, COUNTING_LOOP);
    d.record_history = true;
    break_at(0x0302, "X == 0", "9"); // eight laps of 512 instructions
    ASSERT_TRUE(run());
    const std::vector<HistoryEntry> entries = history(d);
    ASSERT_EQ(entries.size(), HISTORY_SIZE);
    EXPECT_EQ(entries.back().pc, 0x0303); // the last BRA
    EXPECT_EQ(entries.back().x, 0);
    EXPECT_EQ(entries[entries.size() - 2].pc, 0x0302);
    EXPECT_LT(entries.front().cycle, entries.back().cycle);
}

// Each data access the instruction makes, in its order, through every path the loop has:
// the page tables, the zero page, the stack, pointers and the soft switches.
TEST_F(Debugger, WatchpointsSeeEachAccessOfTheInstruction) {
    constexpr uint8_t R = ACCESS_READ, W = ACCESS_WRITE;
    const struct Case {
        const char* what;
        std::vector<uint8_t> code;
        uint16_t watched;
        uint8_t access;
        std::vector<std::pair<uint8_t, int>> seen; // access and value (-1: a switch's)
    } cases[] = {
        {"LDA abs", {0xAD, 0x34, 0x12}, 0x1234, R, {{R, 0x5A}}},
        {"STA abs", {0x8D, 0x34, 0x12}, 0x1234, R | W, {{W, 0x77}}},
        {"INC abs", {0xEE, 0x34, 0x12}, 0x1234, R | W, {{R, 0x5A}, {W, 0x5B}}},
        {"INC zp", {0xE6, 0x40}, 0x0040, R | W, {{R, 0x10}, {W, 0x11}}},
        {"LDA zp,X", {0xB5, 0x3E}, 0x0040, R, {{R, 0x10}}},
        {"STA abs,Y", {0x99, 0x31, 0x12}, 0x1234, W, {{W, 0x77}}},
        {"LDA (zp),Y", {0xB1, 0x20}, 0x1203, R, {{R, 0x33}}},
        {"STA (zp,X)", {0x81, 0x1E}, 0x1200, W, {{W, 0x77}}},
        {"the pointer of (zp),Y", {0xB1, 0x20}, 0x0021, R, {{R, 0x12}}},
        {"JMP (abs)", {0x6C, 0x50, 0x00}, 0x0050, R, {{R, 0x00}}},
        {"PHA", {0x48}, 0x01FF, W, {{W, 0x77}}},
        {"LDA of a soft switch", {0xAD, 0x30, 0xC0}, 0xC030, R, {{R, -1}}},
        {"STA to a soft switch", {0x8D, 0x30, 0xC0}, 0xC030, R | W, {{W, 0x77}}},
        {"not watched", {0xAD, 0x35, 0x12}, 0x1234, R, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.debug = DebugState{};
        m.cpu = ProcessorState{};
        m.cpu.a = 0x77;
        m.cpu.x = 2;
        m.cpu.y = 3;
        m.cpu.s = 0xFF;
        m.cpu.pc = 0x0300;
        poke(0x0020, {0x00, 0x12});
        poke(0x0040, {0x10});
        poke(0x0050, {0x00, 0x03});
        poke(0x1234, {0x5A});
        poke(0x1203, {0x33});
        std::vector<uint8_t> code = c.code;
        code.insert(code.end(), {0xEA, 0x80, 0xFE}); // NOP; BRA *
        for (std::size_t i = 0; i < code.size(); ++i)
            mem[0x0300 + i] = code[i];
        Watchpoint w;
        w.address = c.watched;
        w.access = c.access;
        set_watchpoints(d, {w});
        if (c.seen.empty()) {
            EXPECT_FALSE(run(1000));
            continue;
        }
        ASSERT_TRUE(run());
        EXPECT_EQ(d.stop.reason, StopReason::data_breakpoint);
        // The instruction completed; the stop is before the next one.
        EXPECT_EQ(m.cpu.pc, c.what == std::string("JMP (abs)") ? 0x0300 : 0x0300 + c.code.size());
        ASSERT_EQ(d.stop.accesses.size(), c.seen.size());
        for (std::size_t i = 0; i < c.seen.size(); ++i) {
            EXPECT_EQ(d.stop.accesses[i].address, c.watched);
            EXPECT_EQ(d.stop.accesses[i].access, c.seen[i].first);
            if (c.seen[i].second >= 0) {
                EXPECT_EQ(d.stop.accesses[i].value, c.seen[i].second);
            }
        }
    }
}

// A reset starts its first instruction uncharged; a breakpoint there stops before it, and the
// instruction still runs uncharged when the machine goes on.
TEST_F(Debugger, ABreakpointOnTheResetsFirstInstructionStopsBeforeIt) {
    poke(0x0300, COUNTING_LOOP);
    poke(0xFFFC, {0x00, 0x05});
    poke(0x0500, {0xEA, 0x80, 0xFE}); // NOP; BRA *
    break_at(0x0500);
    hook_timer(m);
    Emulator emulator(m);
    emulator.reset();
    const RunResult stopped = emulator.run_cycles(100000);
    ASSERT_EQ(stopped.reason, kelvaron::StopReason::breakpoint);
    EXPECT_EQ(emulator.debugger().stop().kind, DebugStopKind::instruction_breakpoint);
    EXPECT_EQ(m.cpu.pc, 0x0500);
    EXPECT_EQ(m.cpu.resume, Resume::next_uncharged);
    // Nothing runs and no time passes while it is stopped.
    const uint64_t cycles = m.cpu.emulated_cycles;
    EXPECT_EQ(emulator.run_cycles(1000).reason, kelvaron::StopReason::breakpoint);
    EXPECT_EQ(m.cpu.emulated_cycles, cycles);

    emulator.debugger().step_in();
    EXPECT_EQ(emulator.run_cycles(100000).reason, kelvaron::StopReason::breakpoint);
    EXPECT_EQ(emulator.debugger().stop().kind, DebugStopKind::step);
    EXPECT_EQ(m.cpu.pc, 0x0501);
    EXPECT_EQ(m.cpu.emulated_cycles, cycles);
}

TEST(Conditions, ParseErrorsSayWhatIsWrong) {
    const struct {
        const char* text;
        const char* error;
    } conditions[] = {
        {"Q == 1", "a condition compares A, X, Y, S, P, PC, value or an address: Q == 1"},
        {"A = 1", "a condition needs ==, !=, <, <=, >, >= or & and a number: A = 1"},
        {"pc == $10000", "a condition needs ==, !=, <, <=, >, >= or & and a number: pc == $10000"},
        {"A == 1 B", "unexpected text in the condition: B"},
    };
    for (const auto& c : conditions)
        EXPECT_EQ(std::get<std::string>(parse_condition(c.text)), c.error);
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_hit_condition("% 0")));
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_hit_condition("3x")));
    const HitCondition at_least = std::get<HitCondition>(parse_hit_condition(">= 3"));
    EXPECT_FALSE(holds(at_least, 2));
    EXPECT_TRUE(holds(at_least, 3));
}

} // namespace
} // namespace kelvaron::debug
