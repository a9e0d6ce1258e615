// A script's cap on emulated time (the fuzz target's fence against long waits): time passes
// up to the cap, and a command that asks for more is a bad line.
#include "hosts/headless/script.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

TEST(ScriptTimeBudget, ACommandBeyondTheBudgetIsABadLine) {
    HeadlessMachine headless;
    Emulator emulator(headless.m());
    ScriptContext context{emulator, headless.host, 100};
    let_time_pass(context, 60);
    EXPECT_EQ(context.time_left_ms, 40u);
    EXPECT_THROW(let_time_pass(context, 41), ScriptError);
    const uint64_t cycles = headless.m().cpu.emulated_cycles;
    EXPECT_NO_THROW(let_time_pass(context, 40));
    EXPECT_GT(headless.m().cpu.emulated_cycles, cycles);
}

} // namespace
} // namespace kelvaron::test
