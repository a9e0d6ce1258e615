/*
 * Moves bytes between a descriptor and the two rings of LineQueues, and sleeps in poll until a
 * descriptor is ready. Reads and writes report through LineIo whether bytes moved, nothing could
 * move for now or the line is closed; the device classes decide what closing means.
 */
#include "hosts/serial/line_queues.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvaron {
namespace {

bool would_block(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Sockets are written without raising SIGPIPE when the peer has gone.
ssize_t write_some(int fd, const uint8_t* bytes, std::size_t count) {
    const ssize_t put = ::send(fd, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put >= 0 || errno != ENOTSOCK) return put;
    return ::write(fd, bytes, count);
}

} // namespace

void plain_bytes(uint8_t byte, Ring<SerialReceived>& out) {
    out.push(SerialReceived{byte});
}

LineIo LineQueues::read_chunk(int fd, uint8_t (&buffer)[READ_CHUNK]) {
    // Cleared first, because fill decodes last_read_ bytes even after a read that got nothing.
    last_read_ = 0;
    const ssize_t got = ::read(fd, buffer, READ_CHUNK);
    if (got == 0) return LineIo::closed;
    if (got < 0) return would_block(errno) ? LineIo::nothing : LineIo::closed;
    last_read_ = static_cast<std::size_t>(got);
    return LineIo::moved;
}

LineIo LineQueues::send(int fd, uint8_t byte) {
    to_send_.push(byte);
    return flush(fd);
}

LineIo LineQueues::flush(int fd) {
    while (!to_send_.empty()) {
        std::size_t count = 0;
        const uint8_t* run = to_send_.front_run(count);
        const ssize_t put = write_some(fd, run, count);
        if (put < 0) return would_block(errno) ? LineIo::nothing : LineIo::closed;
        to_send_.drop(static_cast<std::size_t>(put));
        // A short write means the host is full for now: of 100 bytes with 60 taken, 40 stay
        // queued. A full run loops again for bytes that wrapped to the ring's start.
        if (static_cast<std::size_t>(put) < count) return LineIo::moved;
    }
    return LineIo::moved;
}

void wait_on(std::initializer_list<LineWatch> watches, int milliseconds) {
    pollfd polled[4];
    nfds_t count = 0;
    for (const LineWatch& w : watches)
        if (w.fd >= 0 && count < 4)
            polled[count++] = {w.fd, static_cast<short>(POLLIN | (w.output_waits ? POLLOUT : 0)),
                               0};
    ::poll(polled, count, milliseconds);
}

} // namespace kelvaron
