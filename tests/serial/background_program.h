// A program running beside the test (the emulator, socat), its standard streams collected
// as they come, so that the test can talk to it meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace kelvaron::test {

class BackgroundProgram {
  public:
    // environment: NAME=VALUE settings added to the test's own.
    BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // The rest of the first standard error line that starts with the prefix; empty when
    // none comes in time or the program ends first.
    std::string error_line(const std::string& prefix, std::chrono::milliseconds timeout);
    // Asks the program to end (SIGTERM).
    void terminate();
    // The exit code, or -1 when the program has not ended in time (it is then killed).
    int finish(std::chrono::milliseconds timeout);
    std::string out();
    std::string err();

  private:
    void collect(int out_fd, int err_fd);

    pid_t pid_ = -1;
    bool reaped_ = false;
    int exit_code_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string out_;
    std::string err_;
    bool streams_closed_ = false;
};

// A client's side of an echo: writes all of data to the descriptor while reading back as many
// bytes, or until the time has passed; returns what came back.
std::vector<uint8_t> echo_through(int fd, const std::vector<uint8_t>& data,
                                  std::chrono::milliseconds timeout);

} // namespace kelvaron::test
