// The desktop host's two sides at once: the window's thread queues scan codes while the
// emulation thread runs a program that polls the keyboard, the paddles and the speaker and
// takes the queued bytes between slices. Run under ThreadSanitizer, this is where state shared
// by the threads would show.
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "host_fixture.h"
#include "hosts/common/input_queue.h"

#include <atomic>
#include <thread>

namespace kelvaron::host_test {
namespace {

// LDA $C000 / BPL +3 / STA $C010 / LDA $C070 / LDA $C064 / LDA $C061 / STA $C030 / JMP $0800
constexpr uint8_t POLLING_PROGRAM[] = {0xAD, 0x00, 0xC0, 0x10, 0x03, 0x8D, 0x10, 0xC0,
                                       0xAD, 0x70, 0xC0, 0xAD, 0x64, 0xC0, 0xAD, 0x61,
                                       0xC0, 0x8D, 0x30, 0xC0, 0x4C, 0x00, 0x08};

TEST_F(HostTest, QueuedKeysReachTheKeyboardOnTheEmulationThread) {
    std::copy(std::begin(POLLING_PROGRAM), std::end(POLLING_PROGRAM),
              m().bus.memory_image + 0x0800);
    m().cpu.pc = 0x0800;
    const uint8_t keys[] = {SC_NUM,      brk(SC_NUM),    SC_KP6,    SC_TAB,
                            brk(SC_TAB), brk(SC_KP6),    SC_LSHIFT, SC_NUM,
                            brk(SC_NUM), brk(SC_LSHIFT), SC_KP4,    brk(SC_KP4),
                            SC_NUM,      brk(SC_NUM),    SC_A,      brk(SC_A)};
    constexpr int ROUNDS = 200;
    InputQueue queue;
    std::atomic<bool> sent{false};
    std::thread window([&] {
        for (int round = 0; round < ROUNDS; ++round)
            for (const uint8_t b : keys)
                while (!queue.push({HostInput::Kind::scan_byte, b}))
                    std::this_thread::yield();
        sent.store(true);
    });
    std::size_t taken = 0;
    for (bool last = false; !last;) {
        last = sent.load();
        while (const auto input = queue.pop()) {
            keyboard_byte(m(), input->byte);
            ++taken;
        }
        timer_tick(m());
        run_slice(m(), m().cpu.emulated_cycles + 10000);
    }
    window.join();
    EXPECT_EQ(taken, sizeof keys * ROUNDS);
    EXPECT_EQ(m().events.pending_events, 0);
}

} // namespace
} // namespace kelvaron::host_test
