/*
 * Runs a program beside the test and gathers its two output streams on a thread of their own. The
 * constructor ties the program to two pipes; the reader thread drains them into strings under one
 * mutex and wakes whoever waits for a line. The end goes through finish, which reaps the process
 * once and then joins the reader, so that the collected text is whole afterwards. A free function
 * plays the client's side of an echo.
 */
#include "serial/background_program.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvaron::test {

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0) return;
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    // argv and envp hold bare pointers into these strings, so each string vector must be complete
    // before its pointers are taken and must live until the spawn returns.
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argv_strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The given settings come ahead of the inherited ones, so glibc's getenv, which searches from
    // the front, finds them first when a name occurs twice.
    std::vector<std::string> env_strings(environment);
    for (char** e = environ; *e; ++e)
        env_strings.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int spawned =
        posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The reader sees the end of a stream only when its last write end is closed, so the parent
    // gives up its copies.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(out_pipe[0]);
        close(err_pipe[0]);
        return;
    }
    reader_ = std::thread(&BackgroundProgram::collect, this, out_pipe[0], err_pipe[0]);
}

BackgroundProgram::~BackgroundProgram() {
    finish(std::chrono::milliseconds(0));
}

void BackgroundProgram::collect(int out_fd, int err_fd) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A finished stream has fd -1, which poll passes over. POLLHUP without POLLIN is let
            // through too: the read then returns 0 and the stream is counted out.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            std::lock_guard lock(mutex_);
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(got));
            }
            changed_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    streams_closed_ = true;
    changed_.notify_all();
}

std::string BackgroundProgram::error_line(const std::string& prefix,
                                          std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::string found;
    // Each wake scans err_ from the start and takes complete lines only. With the prefix "serial:
    // " and the line "serial: /dev/pts/3", end is 18 and the result is the 10 characters from 8
    // on. Closed streams end the wait early with found empty.
    changed_.wait_for(lock, timeout, [&] {
        for (std::size_t at = 0; at < err_.size();) {
            const std::size_t end = err_.find('\n', at);
            if (end == std::string::npos) break;
            if (err_.compare(at, prefix.size(), prefix) == 0) {
                found = err_.substr(at + prefix.size(), end - at - prefix.size());
                return true;
            }
            at = end + 1;
        }
        return streams_closed_;
    });
    return found;
}

void BackgroundProgram::terminate() {
    if (pid_ > 0 && !reaped_) kill(pid_, SIGTERM);
}

int BackgroundProgram::finish(std::chrono::milliseconds timeout) {
    if (pid_ < 0) return -1;
    if (!reaped_) {
        const auto limit = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        pid_t done = 0;
        // waitpid comes before the look at the clock, so even a timeout of 0, as the destructor
        // passes, collects a program that has already ended instead of killing it.
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            exit_code_ = -1;
        } else {
            // A program ended by a signal gives 128 plus the signal's number, as in a shell: 143
            // for SIGTERM, which is 15.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        reaped_ = true;
        if (reader_.joinable()) reader_.join();
    }
    return exit_code_;
}

std::string BackgroundProgram::out() {
    std::lock_guard lock(mutex_);
    return out_;
}

std::string BackgroundProgram::err() {
    std::lock_guard lock(mutex_);
    return err_;
}

std::vector<uint8_t> echo_through(int fd, const std::vector<uint8_t>& data,
                                  std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    // Non-blocking, so that a write takes what fits and returns. Held up in a long write, the
    // client would leave the echo unread and both sides could end up waiting for each other.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::vector<uint8_t> back;
    std::size_t written = 0;
    uint8_t buffer[4096];
    while (back.size() < data.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            limit - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // POLLOUT is asked for only while data is left; otherwise poll would return at once on a
        // writable descriptor and the loop would spin.
        pollfd p{fd, static_cast<short>(POLLIN | (written < data.size() ? POLLOUT : 0)), 0};
        if (poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100))) <= 0) continue;
        if ((p.revents & POLLOUT) && written < data.size()) {
            const ssize_t put = write(fd, data.data() + written, data.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
        }
        if (p.revents & POLLIN) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            back.insert(back.end(), buffer, buffer + got);
        } else if (p.revents & (POLLHUP | POLLERR)) {
            break;
        }
    }
    return back;
}

} // namespace kelvaron::test
