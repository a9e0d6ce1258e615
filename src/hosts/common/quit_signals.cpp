#include "hosts/common/quit_signals.h"

#include <csignal>
#include <initializer_list>

namespace kelvaron {
namespace {

volatile std::sig_atomic_t quit_signal = 0;

extern "C" void on_quit_signal(int) {
    quit_signal = 1;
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
    if (!quit_signal) return false;
    quit_signal = 0;
    return true;
}

} // namespace kelvaron
