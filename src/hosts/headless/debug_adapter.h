// kelvaron-headless --dap: the debug adapter on a pair of file descriptors (standard input
// and output), the machine on the virtual clock, unpaced. The console text and the machine's
// messages go to the editor as output events, never to standard output, which carries the
// protocol alone.
#pragma once

#include "hosts/common/host_settings.h"

namespace kelvaron {

// Serves one session; returns the machine's exit code (0 when no machine was launched).
int run_debug_adapter(const HostSettings& settings, int in_fd, int out_fd);

} // namespace kelvaron
