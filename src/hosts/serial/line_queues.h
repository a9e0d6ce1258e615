// What the host serial devices share: a queue of received bytes, filled from the host only
// when it is empty (so that the kernel's buffer holds the rest and nothing is ever dropped on
// the way in), and a queue of bytes to send, written out as far as the host takes them.
// Every read and write is non-blocking.
#pragma once

#include "hosts/serial/ring.h"
#include "platform/serial_device.h"

#include <cstdint>
#include <initializer_list>

namespace kelvaron {

enum class LineIo { moved, nothing, closed };

class LineQueues {
  public:
    static constexpr std::size_t READ_CHUNK = 4096;
    // About a minute of output at 9600 baud.
    static constexpr std::size_t SEND_CAPACITY = 65536;

    LineQueues() : received_(READ_CHUNK), to_send_(SEND_CAPACITY) {}

    // Reads what the descriptor has, when the received queue is empty; each byte goes
    // through decode(byte, queue), which may turn marked bytes into errors or hold them back
    // but never makes more than one entry of a byte.
    template <class Decode> LineIo fill(int fd, Decode decode) {
        if (!received_.empty()) return LineIo::nothing;
        uint8_t buffer[READ_CHUNK];
        const LineIo result = read_chunk(fd, buffer);
        for (std::size_t i = 0; i < last_read_; ++i)
            decode(buffer[i], received_);
        return result;
    }
    std::optional<SerialReceived> take() { return received_.pop(); }
    bool has_received() const { return !received_.empty(); }

    // Queues the byte (dropped when the queue is full) and writes out what the host takes.
    LineIo send(int fd, uint8_t byte);
    LineIo flush(int fd);
    bool has_output() const { return !to_send_.empty(); }
    void clear_output() { to_send_.clear(); }

  private:
    LineIo read_chunk(int fd, uint8_t (&buffer)[READ_CHUNK]);

    std::size_t last_read_ = 0;
    Ring<SerialReceived> received_;
    Ring<uint8_t> to_send_;
};

// Bytes taken as they come.
void plain_bytes(uint8_t byte, Ring<SerialReceived>& out);

// What a wait looks for on a descriptor: input, and room to write when output waits.
struct LineWatch {
    int fd;
    bool output_waits;
};

// Returns when one of the descriptors is ready, or after the time has passed.
void wait_on(std::initializer_list<LineWatch> watches, int milliseconds);

} // namespace kelvaron
