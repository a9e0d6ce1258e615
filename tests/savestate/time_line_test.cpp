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
    const std::vector<int16_t> until_save = host->audio_samples(m());
    script("wait 2000\nload-state state.kvs");
    EXPECT_TRUE(host->audio_samples(m()) == until_save);
    script("wait 2000");
    const std::vector<int16_t> after = host->audio_samples(m());
    ASSERT_GT(after.size(), until_save.size());
    EXPECT_TRUE(std::equal(until_save.begin(), until_save.end(), after.begin()));
}

// Loads a state in its next idle wait, as the desktop host does for F8 while a panel is open.
class LoadingHost : public HeadlessPlatform {
  public:
    void idle_wait(Machine& m) override {
        HeadlessPlatform::idle_wait(m);
        if (pending_.empty()) return;
        EXPECT_TRUE(decode_state(m, pending_).ok());
        pending_.clear();
    }
    void load_at_next_idle_wait(std::vector<uint8_t> state) { pending_ = std::move(state); }

  private:
    std::vector<uint8_t> pending_;
};

TEST_F(TimeLine, ALoadWhileAPanelWaitsLeavesTheLoadedKeyToTheApple) {
    auto loading = std::make_unique<LoadingHost>();
    LoadingHost& loading_host = *loading;
    start_machine("I", AdapterChoice::ega, std::move(loading));
    script(boot_demo_script());
    // A 7 in the latch, not yet taken: the demo's keyboard echo page, once the Apple runs.
    keyboard_latch(m()) = '7' | 0x80;
    std::vector<uint8_t> state;
    ASSERT_TRUE(encode_state(m(), state).ok());
    keyboard_latch(m()) = 0;
    script("key F1\nwait 100");
    ASSERT_TRUE(panel_open(m()));
    loading_host.load_at_next_idle_wait(state);
    script("wait 500\nexpect-text TYPE ANY KEYS");
}

} // namespace
} // namespace kelvaron::test
