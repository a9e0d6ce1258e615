/*
 * Forwards speaker toggles and clicks to the platform, stamped with the CPU's emulated cycle
 * count, unless the OPT_MUTE start option is set.
 */
#include "host/speaker.h"

#include "machine/machine.h"
#include "platform/platform.h"

namespace kelvaron {
namespace {

bool muted(Machine& m) {
    return (m.settings.start_options & OPT_MUTE) != 0;
}

} // namespace

void speaker_toggle(Machine& m) {
    if (!muted(m)) m.platform.speaker_toggle(m.cpu.emulated_cycles);
}

void speaker_click(Machine& m) {
    if (!muted(m)) m.platform.speaker_click(m.cpu.emulated_cycles);
}

} // namespace kelvaron
