// The host devices' queues: output that the host takes in small pieces goes out whole and
// in order, and input is read only when the queue is empty.
#include "hosts/serial/line_queues.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kelvaron {
namespace {

struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        EXPECT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        fcntl(ends[1], F_SETPIPE_SZ, 4096);
    }
    ~Pipe() {
        close(ends[0]);
        close(ends[1]);
    }
};

TEST(LineQueues, OutputTheHostTakesPieceByPieceArrivesWholeAndInOrder) {
    Pipe pipe;
    LineQueues queues;
    std::vector<uint8_t> sent;
    std::vector<uint8_t> arrived;
    uint8_t buffer[1900];
    // More than the ring holds in all, taken a little slower than it comes: the pipe fills,
    // writes go out in part, and the ring wraps round several times without overflowing.
    for (int i = 1; i <= 200000; ++i) {
        const auto byte = static_cast<uint8_t>(i * 31 + i / 256);
        sent.push_back(byte);
        queues.send(pipe.ends[1], byte);
        if (i % 2000 == 0) {
            const ssize_t got = read(pipe.ends[0], buffer, sizeof buffer);
            if (got > 0) arrived.insert(arrived.end(), buffer, buffer + got);
        }
    }
    EXPECT_TRUE(queues.has_output()) << "the host fell behind";
    while (queues.has_output() || arrived.size() < sent.size()) {
        queues.flush(pipe.ends[1]);
        const ssize_t got = read(pipe.ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        arrived.insert(arrived.end(), buffer, buffer + got);
    }
    EXPECT_EQ(arrived.size(), sent.size());
    EXPECT_TRUE(arrived == sent);
}

TEST(LineQueues, InputIsReadOnlyWhenTheQueueIsEmptyAndAnEndIsReported) {
    Pipe pipe;
    LineQueues queues;
    const uint8_t first[] = {1, 2};
    ASSERT_EQ(write(pipe.ends[1], first, 2), 2);
    EXPECT_EQ(queues.fill(pipe.ends[0], plain_bytes), LineIo::moved);
    const uint8_t second[] = {3};
    ASSERT_EQ(write(pipe.ends[1], second, 1), 1);
    EXPECT_EQ(queues.fill(pipe.ends[0], plain_bytes), LineIo::nothing) << "the queue holds 1, 2";
    EXPECT_EQ(queues.take()->value, 1);
    EXPECT_EQ(queues.take()->value, 2);
    EXPECT_FALSE(queues.take());
    EXPECT_EQ(queues.fill(pipe.ends[0], plain_bytes), LineIo::moved);
    EXPECT_EQ(queues.take()->value, 3);
    EXPECT_EQ(queues.fill(pipe.ends[0], plain_bytes), LineIo::nothing) << "nothing waits";
    close(pipe.ends[1]);
    pipe.ends[1] = -1;
    EXPECT_EQ(queues.fill(pipe.ends[0], plain_bytes), LineIo::closed);
}

} // namespace
} // namespace kelvaron
