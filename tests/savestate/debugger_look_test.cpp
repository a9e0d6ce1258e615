// Looking changes nothing: stops of the debugger (breakpoints, watchpoints on soft switches and
// memory), a look at everything at each and going on leave the machine byte for byte where a
// run without the debugger leaves it after the same emulated time: memory, adapter, speaker,
// Language Card, disk image and the save state.
#include "savestate/state_fixture.h"

#include "machine/run_loop.h"

#include <gtest/gtest.h>

namespace kelvaron::test {
namespace {

constexpr uint16_t KBD = 0xC000;
constexpr uint16_t DISK_DATA = 0xC0EC; // slot 6's Q6L: the nibbles the demo reads and writes

class DebuggerLook : public StartedMachine {
  protected:
    // Lets the time pass exactly, going on from every stop after a look at everything.
    int run_exactly(uint64_t milliseconds) {
        Emulator emulator(m());
        Debugger& debugger = emulator.debugger();
        const uint64_t target = virtual_now(m()) + milliseconds * APPLE_CYCLES_PER_SECOND / 1000;
        int stops = 0;
        while (virtual_now(m()) < target) {
            const RunResult r = emulator.run_cycles(target - virtual_now(m()));
            if (r.reason != StopReason::breakpoint) continue;
            ++stops;
            look_at_everything(debugger);
            debugger.go();
        }
        return stops;
    }

    static void look_at_everything(const Debugger& debugger) {
        const Registers r = debugger.registers();
        EXPECT_EQ(debugger.read_memory(0, 0x10000).size(), 0x10000u);
        EXPECT_EQ(debugger.disassemble(r.pc, -8, 32).size(), 32u);
        debugger.return_addresses();
        debugger.flags();
        debugger.switches();
        debugger.history();
        EXPECT_NE(debugger.stop().kind, DebugStopKind::none);
    }

    void arm() {
        Debugger debugger(m());
        const uint16_t pc = m().cpu.pc;
        debugger.set_breakpoints({{pc, "", "% 5000"}, {0xFF00, "", ""}});
        debugger.set_watchpoints({{KBD, 1, true, false, "", "% 20000"},
                                  {DISK_DATA, 1, true, true, "", "% 4000"},
                                  {0x0000, 0x100, false, true, "", "% 30000"}});
        debugger.set_exception_breaks(true, true);
        debugger.record_history(true);
    }

    void disarm() { m().debug = debug::DebugState{}; }

    // The demo's disk page and its scale, with the debugger armed while time passes, or not.
    int run_demo(bool debugging) {
        int stops = 0;
        for (const char* keys : {"type 9", "key ESC\ntype 6", "key ESC\ntype 5"}) {
            script(keys);
            if (debugging) arm();
            stops += run_exactly(1500);
            disarm();
        }
        return stops;
    }
};

TEST_F(DebuggerLook, LeavesTheMachineAsARunWithoutTheDebugger) {
    script(boot_demo_script());
    script("save-state state.kvs");
    const std::vector<uint8_t> image_at_save = folder.read("AADisk6.dsk");
    EXPECT_EQ(run_demo(false), 0);
    const Dumps without = dumps();
    EXPECT_NE(without.disk_image, image_at_save); // the disk page wrote its sector

    folder.write("AADisk6.dsk", image_at_save);
    script("load-state state.kvs");
    const int stops = run_demo(true);
    EXPECT_GT(stops, 3);
    const Dumps with = dumps();
    EXPECT_TRUE(without == with) << first_difference(without, with);
}

} // namespace
} // namespace kelvaron::test
