/*
 * Starts a child program with its output and error streams on two pipes, gathers both until they
 * are closed, then collects the exit status. One poll loop serves both pipes, because reading one
 * to its end first could leave the child stuck writing to the other once that is full.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvaron::test {
namespace {

void drain(int out_fd, int err_fd, ProgramRun& run) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too, since a closed pipe may report only that; the read then fetches
            // what is left or returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
}

} // namespace

std::string built_program(const std::string& name) {
    return std::string(KELVARON_BINARY_DIR) + "/tools/" + name;
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments) {
    ProgramRun run;
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write ends; while one stays open, drain would never see the
    // end of that pipe.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // posix_spawn returns its error directly. The run then goes back with exit_code still at -1.
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return run;
    }
    drain(out_pipe[0], err_pipe[0], run);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal is reported as a shell does it: signal 9 gives 128 + 9 = 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

} // namespace kelvaron::test
