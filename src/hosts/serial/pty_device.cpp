/*
 * Opens the master side of a pseudo-terminal and carries the card's bytes through LineQueues
 * undecoded, since raw mode is set here without error marks.
 */
#include "hosts/serial/pty_device.h"

#include "hosts/serial/termios_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kelvaron {

std::unique_ptr<PtyDevice> PtyDevice::create(std::string& error) {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    termios t{};
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0 ||
        ::ptsname_r(fd, name, sizeof name) != 0 || ::tcgetattr(fd, &t) != 0) {
        // Built before the close, which could change errno.
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Settings made here are the far end's: a pseudo-terminal keeps one set for both.
    make_raw(t, false);
    ::tcsetattr(fd, TCSANOW, &t);
    return std::unique_ptr<PtyDevice>(new PtyDevice(fd, name));
}

PtyDevice::~PtyDevice() {
    ::close(fd_);
}

void PtyDevice::configure(const SerialLineSettings& line) {
    termios t{};
    // Starting from the current attributes keeps the raw mode set in create; apply_line changes
    // only speed and format.
    if (::tcgetattr(fd_, &t) != 0) return;
    apply_line(t, line);
    ::tcsetattr(fd_, TCSANOW, &t);
}

std::optional<SerialReceived> PtyDevice::receive() {
    // Nobody attached reads as an error; that is simply no input.
    queues_.fill(fd_, plain_bytes);
    return queues_.take();
}

void PtyDevice::send(uint8_t byte) {
    // Emptying the queue after a failed write keeps wait from asking poll for room to write.
    if (queues_.send(fd_, byte) == LineIo::closed) queues_.clear_output();
}

void PtyDevice::wait(int milliseconds) {
    // Received bytes already in the queue would not wake poll, so the wait is skipped.
    if (queues_.has_received()) return;
    if (queues_.flush(fd_) == LineIo::closed) queues_.clear_output();
    wait_on({{fd_, queues_.has_output()}}, milliseconds);
}

} // namespace kelvaron
