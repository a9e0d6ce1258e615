// The bytes between a debug adapter and its editor, for a host whose machine runs on its own
// thread: a reader thread takes them from standard input, or from the one client of a TCP port
// on 127.0.0.1 (one at a time, the next after it leaves), and queues them; the machine's
// thread takes them between two runs and writes the answers. No lock is held while reading.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kelvaron::dap {

class Link {
  public:
    // Standard input and output.
    static std::unique_ptr<Link> standard_streams();
    // Listens on 127.0.0.1:port; nothing, with why in error, when it cannot.
    static std::unique_ptr<Link> tcp(int port, std::string& error);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // What came since the last call.
    std::string take();
    void write(std::string_view bytes);
    // Standard input has ended.
    bool closed() const { return closed_.load(); }
    // A client's bytes came since it connected (a new one starts a new session).
    bool fresh_client() { return fresh_.exchange(false); }

  private:
    Link(int in_fd, int out_fd, int listen_fd);
    void read_loop();
    void serve(int fd);

    const int listen_fd_;
    std::mutex mutex_;
    std::string received_;
    int out_fd_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> fresh_{false};
    std::atomic<bool> stopping_{false};
    int in_fd_;
    std::thread reader_;
};

} // namespace kelvaron::dap
