// The input thread, the timer thread and the emulation thread at once, as the desktop host
// runs them: keys, ticks and a program that polls the keyboard, the paddles and the speaker.
// Run under ThreadSanitizer, this is where a non-atomic shared byte shows.
#include "cpu/cpu.h"
#include "host/keyboard.h"
#include "host/timer.h"
#include "host_fixture.h"

#include <atomic>
#include <thread>

namespace kelvaron::host_test {
namespace {

// LDA $C000 / BPL +3 / STA $C010 / LDA $C070 / LDA $C064 / LDA $C061 / STA $C030 / JMP $0800
constexpr uint8_t POLLING_PROGRAM[] = {0xAD, 0x00, 0xC0, 0x10, 0x03, 0x8D, 0x10, 0xC0,
                                       0xAD, 0x70, 0xC0, 0xAD, 0x64, 0xC0, 0xAD, 0x61,
                                       0xC0, 0x8D, 0x30, 0xC0, 0x4C, 0x00, 0x08};

TEST_F(HostTest, KeysTicksAndTheProgramShareTheirStateSafely) {
    std::copy(std::begin(POLLING_PROGRAM), std::end(POLLING_PROGRAM),
              m().bus.memory_image + 0x0800);
    m().cpu.pc = 0x0800;
    std::atomic<bool> running{true};
    std::thread input([&] {
        const uint8_t keys[] = {SC_NUM,      brk(SC_NUM),    SC_KP6,    SC_TAB,
                                brk(SC_TAB), brk(SC_KP6),    SC_LSHIFT, SC_NUM,
                                brk(SC_NUM), brk(SC_LSHIFT), SC_KP4,    brk(SC_KP4),
                                SC_NUM,      brk(SC_NUM),    SC_A,      brk(SC_A)};
        for (int round = 0; round < 200; ++round)
            for (const uint8_t b : keys)
                keyboard_byte(m(), b);
    });
    std::thread timer([&] {
        while (running.load())
            timer_tick(m());
    });
    for (int slice = 0; slice < 200; ++slice)
        run_slice(m(), m().cpu.emulated_cycles + 10000);
    input.join();
    running.store(false);
    timer.join();
    EXPECT_EQ(m().events.pending_events, 0);
    EXPECT_GT(m().cpu.emulated_cycles, 0u);
}

} // namespace
} // namespace kelvaron::host_test
