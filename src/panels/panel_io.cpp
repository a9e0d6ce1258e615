// What every panel shares: reading a key from the latch the Apple reads too, while the
// keyboard goes on filling it from the input thread.
#include "bus/memory.h"
#include "host/speaker.h"
#include "machine/machine.h"
#include "panels/panels.h"
#include "platform/platform.h"

namespace kelvaron {

uint8_t panel_wait_key(Machine& m) {
    auto latch = keyboard_latch(m);
    for (;;) {
        const uint8_t key = latch.fetch_and(0x7F, std::memory_order_relaxed);
        if ((key & 0x80) != 0) {
            speaker_click(m);
            return static_cast<uint8_t>(key & 0x7F);
        }
        m.platform.idle_wait(m);
    }
}

} // namespace kelvaron
