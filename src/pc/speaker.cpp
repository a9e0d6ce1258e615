/*
 * Passes flips and clicks to the host stamped with virtual_now, or drops them while OPT_MUTE is
 * set. The option is looked up on every call, so a change takes effect at the next sound.
 */
#include "pc/speaker.h"

#include "bus/soft_switches.h"

#include "machine/machine.h"
#include "machine/run_loop.h"
#include "platform/platform.h"

namespace kelvaron {
namespace {

bool muted(Machine& m) {
    return (m.settings.start_options & OPT_MUTE) != 0;
}

} // namespace

void speaker_toggle(Machine& m) {
    if (!muted(m)) m.platform.speaker_toggle(virtual_now(m));
}

void speaker_click(Machine& m) {
    if (!muted(m)) m.platform.speaker_click(virtual_now(m));
}

void install_speaker_switches(Machine& m) {
    for (int n = 0x30; n <= 0x3F; ++n) {
        m.bus.c0_read_handlers[n] = acting_read<speaker_toggle>;
        m.bus.c0_write_handlers[n] = acting_write<speaker_toggle>;
    }
}

} // namespace kelvaron
