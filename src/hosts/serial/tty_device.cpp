/*
 * Opens a terminal line in raw mode with error marking and passes what it reads through marks_,
 * which turns marked sequences into received entries. configure keeps three things in step: the
 * termios settings, the parity flag that tells marks_ how to label an error, and the break state.
 */
#include "hosts/serial/tty_device.h"

#include "hosts/serial/termios_line.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kelvaron {

std::unique_ptr<TtyDevice> TtyDevice::open(const std::string& path, std::string& error) {
    // O_NONBLOCK also keeps the open from waiting for carrier, and O_NOCTTY keeps the line from
    // becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? path + " does not exist" : path + ": " + std::strerror(errno);
        return nullptr;
    }
    termios t{};
    if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        error = path + " is not a terminal";
        return nullptr;
    }
    // Opening the pseudo-terminal multiplexer makes a new master whose far end nobody knows.
    if (unsigned number = 0; ::ioctl(fd, TIOCGPTN, &number) == 0) {
        ::close(fd);
        error = path + " makes a pseudo-terminal nobody can reach; KELVARON_SERIAL=pty makes "
                       "one and prints its path";
        return nullptr;
    }
    make_raw(t, true);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TtyDevice>(new TtyDevice(fd));
}

TtyDevice::~TtyDevice() {
    ::close(fd_);
}

void TtyDevice::configure(const SerialLineSettings& line) {
    termios t{};
    if (::tcgetattr(fd_, &t) == 0) {
        apply_line(t, line);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    marks_.set_parity(line.parity != SerialParity::none);
    // Break goes out by ioctl only when it changes; break_on_ remembers the last request.
    if (line.break_on != break_on_) ::ioctl(fd_, line.break_on ? TIOCSBRK : TIOCCBRK);
    break_on_ = line.break_on;
}

void TtyDevice::set_modem_outputs(bool dtr, bool rts) {
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    // The two masks split the lines between them: DTR on with RTS off sets TIOCM_DTR and clears
    // TIOCM_RTS.
    int off = (TIOCM_DTR | TIOCM_RTS) & ~on;
    if (on) ::ioctl(fd_, TIOCMBIS, &on);
    if (off) ::ioctl(fd_, TIOCMBIC, &off);
}

SerialModemInputs TtyDevice::modem_inputs() {
    int lines = 0;
    // When the modem lines cannot be read, CTS, DSR and carrier count as asserted and ring as off.
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return {true, true, true, false};
    return {(lines & TIOCM_CTS) != 0, (lines & TIOCM_DSR) != 0, (lines & TIOCM_CD) != 0,
            (lines & TIOCM_RI) != 0};
}

std::optional<SerialReceived> TtyDevice::receive() {
    // marks_ keeps its state between calls, so a sequence split over two reads is still decoded
    // whole.
    queues_.fill(fd_, [this](uint8_t byte, Ring<SerialReceived>& out) { marks_.take(byte, out); });
    return queues_.take();
}

void TtyDevice::send(uint8_t byte) {
    // A line that fails (an adapter pulled out) takes nothing more.
    if (queues_.send(fd_, byte) == LineIo::closed) queues_.clear_output();
}

void TtyDevice::wait(int milliseconds) {
    if (queues_.has_received()) return;
    if (queues_.flush(fd_) == LineIo::closed) queues_.clear_output();
    // Room to write is watched only while output remains; a writable line would otherwise end the
    // wait at once.
    wait_on({{fd_, queues_.has_output()}}, milliseconds);
}

} // namespace kelvaron
