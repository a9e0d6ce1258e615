// A load replaces the machine's time line: the headless host's recording keeps the speaker up
// to the loaded moment only, and a load made while a panel waits for keys (as F8 does in the
// window) leaves the loaded machine's keys to the loaded machine.
#include "savestate/state_fixture.h"

#include "bus/memory.h"
#include "machine/save_state.h"
#include "panels/panels.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

using TimeLine = StartedMachine;

TEST_F(TimeLine, TheRecordingEndsAtTheLoadedMomentAndGoesOnFromThere) {
    script(boot_demo_script() + "type 6\nwait 700\nsave-state state.kvs");
    const std::vector<int16_t> until_save = host->audio_samples(virtual_now(m()));
    script("wait 2000\nload-state state.kvs");
    EXPECT_TRUE(host->audio_samples(virtual_now(m())) == until_save);
    script("wait 2000");
    const std::vector<int16_t> after = host->audio_samples(virtual_now(m()));
    ASSERT_GT(after.size(), until_save.size());
    EXPECT_TRUE(std::equal(until_save.begin(), until_save.end(), after.begin()));
}

TEST_F(TimeLine, ALoadWhileAPanelWaitsLeavesTheLoadedKeyToTheApple) {
    script(boot_demo_script());
    // A 7 in the latch, not yet taken: the demo's keyboard echo page, once the Apple runs.
    keyboard_latch(m()) = '7' | 0x80;
    std::vector<uint8_t> state;
    ASSERT_TRUE(encode_state(m(), state).ok());
    keyboard_latch(m()) = 0;
    script("key F1\nwait 100");
    ASSERT_TRUE(panel_open(m()));
    // As F8 loads it between two turns of the panel's wait.
    ASSERT_TRUE(decode_state(m(), state).ok());
    script("wait 500\nexpect-text TYPE ANY KEYS");
}

} // namespace
} // namespace kelvaron::test
