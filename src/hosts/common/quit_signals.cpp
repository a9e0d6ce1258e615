#include "hosts/common/quit_signals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace kelvaron {
namespace {

// Set in the handler on whichever thread takes the signal, taken on the emulation thread: a
// lock-free atomic, which a signal handler may store to.
std::atomic<bool> quit_signal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_quit_signal(int) {
    quit_signal.store(true, std::memory_order_relaxed);
}

} // namespace

void install_quit_signals() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
}

bool take_quit_signal() {
    return quit_signal.exchange(false, std::memory_order_relaxed);
}

} // namespace kelvaron
