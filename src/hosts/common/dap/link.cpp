/*
 * Moves bytes between one peer and the machine's thread through a Channel that the Link and its
 * reader thread share. The reader appends to received, take() empties it, and write() sends
 * directly on out_fd; the mutex guards both fields. With standard streams the reader serves one
 * descriptor and then sets closed, while with TCP it accepts clients in turn until the destructor
 * stops it.
 */
#include "hosts/common/dap/link.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvaron::dap {

struct Link::Channel {
    int in_fd = -1;
    int listen_fd = -1;
    std::mutex mutex;
    std::string received;
    int out_fd = -1;
    std::atomic<bool> closed{false};
    std::atomic<bool> fresh{false};
    std::atomic<bool> stopping{false};

    // Queues what fd brings until it ends.
    void serve(int fd) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            // The lock is taken only after read() returns, so a reader waiting for input never
            // holds up take() or write().
            std::lock_guard lock(mutex);
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }

    static void read_loop(const std::shared_ptr<Channel>& c) {
        if (c->listen_fd < 0) {
            c->serve(c->in_fd);
            c->closed.store(true);
            return;
        }
        while (!c->stopping.load()) {
            const int client = ::accept4(c->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR) continue;
                return;
            }
            {
                std::lock_guard lock(c->mutex);
                c->out_fd = client;
                // Bytes the previous client left unread are dropped, so that a new session does
                // not begin with the tail of an old one. This comes before fresh is set.
                c->received.clear();
            }
            c->fresh.store(true);
            c->serve(client);
            // Closing and resetting out_fd under one lock keeps write() and the destructor from
            // using a descriptor number that has already been closed and perhaps reused.
            std::lock_guard lock(c->mutex);
            ::close(client);
            c->out_fd = -1;
        }
    }
};

std::unique_ptr<Link> Link::standard_streams() {
    auto channel = std::make_shared<Channel>();
    channel->in_fd = 0;
    channel->out_fd = 1;
    return std::unique_ptr<Link>(new Link(std::move(channel)));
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
    auto channel = std::make_shared<Channel>();
    channel->listen_fd = fd;
    return std::unique_ptr<Link>(new Link(std::move(channel)));
}

// The lambda copies the shared pointer, so the Channel outlives the Link if the thread is
// detached.
Link::Link(std::shared_ptr<Channel> channel)
    : channel_(std::move(channel)), reader_([c = channel_] { Channel::read_loop(c); }) {}

Link::~Link() {
    Channel& c = *channel_;
    if (c.listen_fd < 0) {
        // A read of standard input cannot be woken; the thread keeps its channel alive.
        reader_.detach();
        return;
    }
    // stopping is set before the shutdowns, so a reader thrown out of accept or read finds it set
    // and leaves its loop. The listening socket is closed only after the join, when nothing uses
    // it.
    c.stopping.store(true);
    ::shutdown(c.listen_fd, SHUT_RDWR);
    {
        std::lock_guard lock(c.mutex);
        if (c.out_fd >= 0) ::shutdown(c.out_fd, SHUT_RDWR);
    }
    reader_.join();
    ::close(c.listen_fd);
}

std::string Link::take() {
    std::lock_guard lock(channel_->mutex);
    std::string taken;
    taken.swap(channel_->received);
    return taken;
}

void Link::write(std::string_view bytes) {
    Channel& c = *channel_;
    std::lock_guard lock(c.mutex);
    while (c.out_fd >= 0 && !bytes.empty()) {
        const ssize_t n = ::write(c.out_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the editor has gone; its reader ends the session
        // A write may take only part: if 4 of 10 bytes go out, the loop sends the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool Link::closed() const {
    return channel_->closed.load();
}

bool Link::fresh_client() {
    return channel_->fresh.exchange(false);
}

} // namespace kelvaron::dap
