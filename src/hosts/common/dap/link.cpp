#include "hosts/common/dap/link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvaron::dap {

std::unique_ptr<Link> Link::standard_streams() {
    return std::unique_ptr<Link>(new Link(0, 1, -1));
}

std::unique_ptr<Link> Link::tcp(int port, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<Link>(new Link(-1, -1, fd));
}

Link::Link(int in_fd, int out_fd, int listen_fd)
    : listen_fd_(listen_fd), out_fd_(out_fd), in_fd_(in_fd), reader_(&Link::read_loop, this) {}

Link::~Link() {
    stopping_.store(true);
    if (listen_fd_ >= 0) {
        // Wakes the reader from accept or read.
        ::shutdown(listen_fd_, SHUT_RDWR);
        std::lock_guard lock(mutex_);
        if (out_fd_ >= 0) ::shutdown(out_fd_, SHUT_RDWR);
    }
    // Standard input cannot be woken: its reader ends with the process.
    if (listen_fd_ >= 0)
        reader_.join();
    else
        reader_.detach();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

void Link::read_loop() {
    if (listen_fd_ < 0) return serve(in_fd_);
    while (!stopping_.load()) {
        const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            return;
        }
        {
            std::lock_guard lock(mutex_);
            out_fd_ = client;
            received_.clear();
        }
        fresh_.store(true);
        serve(client);
        std::lock_guard lock(mutex_);
        ::close(client);
        out_fd_ = -1;
    }
}

void Link::serve(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
    }
    if (listen_fd_ < 0) closed_.store(true);
}

std::string Link::take() {
    std::lock_guard lock(mutex_);
    std::string taken;
    taken.swap(received_);
    return taken;
}

void Link::write(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    while (out_fd_ >= 0 && !bytes.empty()) {
        const ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the editor has gone; its reader ends the session
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace kelvaron::dap
