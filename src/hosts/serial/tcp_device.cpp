/*
 * Listens on the loopback address and serves one client through LineQueues. Nothing runs in the
 * background: modem_inputs and receive accept connections, a read or write that finds the stream
 * closed drops the client, and wait flushes output before it sleeps. Received bytes already queued
 * outlive their client, as dropping it clears the output alone.
 */
#include "hosts/serial/tcp_device.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvaron {
namespace {

constexpr std::string_view BUSY_LINE = "Kelvaron: the serial line has a client already.\r\n";

} // namespace

std::unique_ptr<TcpDevice> TcpDevice::listen(int port, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot open a socket: ") + std::strerror(errno);
        return nullptr;
    }
    // A port left in TIME_WAIT by an earlier run can be listened on again at once; a port
    // that another program listens on still cannot.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Bound to loopback, so connections come from this machine only.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        const std::string where = "port " + std::to_string(port);
        // errno is read before the close below can change it.
        error = errno == EADDRINUSE ? where + " is in use"
                                    : "cannot listen on " + where + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TcpDevice>(new TcpDevice(fd));
}

TcpDevice::~TcpDevice() {
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
}

// A client that has closed its side is gone, even before its end of the stream is read.
bool TcpDevice::client_left() const {
    // The timeout of 0 makes this a check that never waits; poll reports POLLHUP and POLLERR
    // without being asked for them.
    pollfd polled{client_, POLLRDHUP, 0};
    return ::poll(&polled, 1, 0) > 0 && (polled.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void TcpDevice::take_new_clients() {
    for (;;) {
        // Accepts until none is waiting, so one call empties the backlog: with no client the first
        // becomes the line, and later ones are turned away unless it has left meanwhile.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (client_ >= 0 && client_left()) drop_client();
        if (client_ >= 0) {
            ::send(fd, BUSY_LINE.data(), BUSY_LINE.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        client_ = fd;
    }
}

void TcpDevice::drop_client() {
    ::close(client_);
    client_ = -1;
    // Bytes queued for the old client must not reach the next one.
    queues_.clear_output();
}

SerialModemInputs TcpDevice::modem_inputs() {
    take_new_clients();
    const bool connected = client_ >= 0;
    return {connected, connected, connected, false};
}

std::optional<SerialReceived> TcpDevice::receive() {
    // Reading first lets a client that has closed make way before newcomers are judged.
    if (client_ >= 0 && queues_.fill(client_, plain_bytes) == LineIo::closed) drop_client();
    take_new_clients();
    return queues_.take();
}

void TcpDevice::send(uint8_t byte) {
    if (client_ < 0) return;
    if (queues_.send(client_, byte) == LineIo::closed) drop_client();
}

void TcpDevice::wait(int milliseconds) {
    if (queues_.has_received()) return;
    if (client_ >= 0 && queues_.flush(client_) == LineIo::closed) drop_client();
    // With no client its descriptor is -1, which wait_on skips; watching the listener ends the
    // wait when someone connects.
    wait_on({{listener_, false}, {client_, queues_.has_output()}}, milliseconds);
}

} // namespace kelvaron
