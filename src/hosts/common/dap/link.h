// The bytes between a debug adapter and its editor, for a host whose machine runs on its own
// thread: a reader thread takes them from standard input, or from the one client of a TCP port
// on 127.0.0.1 (one at a time, the next after it leaves), and queues them; the machine's
// thread takes them between two runs and writes the answers. No lock is held while reading.
#pragma once

#include <memory>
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
    bool closed() const;
    // A new client of the TCP port has connected since the last call (a session of its own).
    bool fresh_client();

  private:
    struct Channel;
    Link(std::shared_ptr<Channel> channel);

    // Shared with the reader thread, which a blocking read of standard input may keep alive
    // until the process ends.
    std::shared_ptr<Channel> channel_;
    std::thread reader_;
};

} // namespace kelvaron::dap
