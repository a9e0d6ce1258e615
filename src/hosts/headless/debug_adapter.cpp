/*
 * Runs a debug session on one thread, taking turns between the machine and the editor. Bytes read
 * from the input go through the adapter to the session, which calls back here to launch or shut
 * down the machine. While the machine runs it advances in short slices with a look for requests
 * between them. Its console text is captured by the platform and forwarded as output events after
 * slices, requests, launch and shutdown.
 */
#include "hosts/headless/debug_adapter.h"

#include "hosts/common/dap/adapter.h"
#include "hosts/common/dap/emulator_session.h"
#include "hosts/headless/headless_platform.h"
#include "hosts/serial/open_serial_device.h"
#include "platform/cp437.h"

#include <cerrno>
#include <memory>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace kelvaron {
namespace {

// Emulated time between two looks for requests while the machine runs.
constexpr uint64_t RUN_SLICE_MS = 20;

// A write may take only part of the bytes, so the rest is offered again until none is left.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the editor has gone; the session ends at the input's end
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::vector<std::string> letters_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> letters;
    for (std::string word; in >> word;)
        letters.push_back(word);
    return letters;
}

class DebugAdapterHost {
  public:
    DebugAdapterHost(const HostSettings& settings, int out_fd)
        : settings_(settings),
          adapter_([out_fd](std::string_view bytes) { write_all(out_fd, bytes); }),
          session_(
              adapter_, [this](const dap::LaunchArguments& a) { return launch(a); },
              [this](Emulator& e) {
                  const int code = e.shutdown(EXIT_NORMAL);
                  forward_output();
                  return code;
              }) {
        platform_.set_serial_device(open_serial_device_or_exit(settings.serial));
    }

    // Returns once the session is over or the input ends. Without a launch there is no emulator,
    // and the result is EXIT_NORMAL.
    int serve(int in_fd) {
        char buffer[4096];
        for (;;) {
            if (session_.running()) {
                const RunResult result = emulator_->run_milliseconds(RUN_SLICE_MS);
                forward_output();
                session_.after_run(result);
            }
            // Has to come before the poll, which would otherwise wait without limit for input once
            // the machine no longer runs.
            if (session_.over()) break;
            pollfd in{in_fd, POLLIN, 0};
            // A running machine gets a timeout of 0, so the poll only peeks and the next slice
            // follows; otherwise -1 sleeps until the editor sends something.
            const int ready = ::poll(&in, 1, session_.running() ? 0 : -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // The editor went away without a disconnect: the shutdown all the same.
            if (n <= 0 || !adapter_.receive(std::string_view(buffer, static_cast<std::size_t>(n)),
                                            session_)) {
                session_.disconnect();
                break;
            }
            forward_output();
        }
        return emulator_ ? emulator_->shutdown(EXIT_NORMAL) : EXIT_NORMAL;
    }

  private:
    // Gives the session the new machine, or a text saying why there is none. The folder is entered
    // first, so that relative image paths are resolved from it, and both images are checked before
    // the machine is built.
    std::variant<Emulator*, std::string> launch(const dap::LaunchArguments& a) {
        if (a.attach) return "kelvaron-headless --dap starts its machine: launch, not attach";
        if (!a.cwd.empty() && ::chdir(a.cwd.c_str()) != 0)
            return "cannot enter the folder " + a.cwd;
        // A copy, so that the launch's disks replace the configured ones without changing
        // settings_; an empty disk argument keeps the configured image.
        HostSettings settings = settings_;
        const std::string* disks[] = {&a.disk1, &a.disk2};
        for (int drive = 0; drive < 2; ++drive) {
            if (disks[drive]->empty()) continue;
            if (const std::string problem = Emulator::image_problem(*disks[drive]);
                !problem.empty())
                return *disks[drive] + ": " + problem;
            settings.disk_images[drive] = *disks[drive];
        }
        emulator_ =
            std::make_unique<Emulator>(platform_, machine_config(settings), TimeBase::virtual_time);
        emulator_->set_paced(false);
        emulator_->take_notifications();
        if (!settings.state.empty()) emulator_->start_from_state(settings.state);
        // A code here means the machine has already ended, so finish_start runs only when start
        // gave none.
        std::optional<int> code = emulator_->start(Emulator::command_tail(letters_of(a.letters)));
        if (!code) code = emulator_->finish_start();
        // Comes before the check of the code, so that what the machine wrote on its way down still
        // reaches the editor.
        forward_output();
        if (code) return "the machine ended at its start, with exit code " + std::to_string(*code);
        return emulator_.get();
    }

    // What the machine wrote since the last look, as output events.
    void forward_output() {
        // The captured text only grows, and the sent count marks how far it has gone out: with 10
        // sent and 14 captured, the last 4 bytes go. Code page 437 has one byte per character, so
        // no cut can split one.
        const std::string& out = platform_.captured_stdout();
        if (out.size() > stdout_sent_) {
            adapter_.output("stdout", cp437_to_utf8(std::string_view(out).substr(stdout_sent_)));
            stdout_sent_ = out.size();
        }
        const std::string& err = platform_.captured_stderr();
        if (err.size() > stderr_sent_) {
            adapter_.output("stderr", err.substr(stderr_sent_));
            stderr_sent_ = err.size();
        }
        if (emulator_) emulator_->take_notifications();
    }

    HostSettings settings_;
    // Echo is off, because the process's standard output may be carrying the protocol.
    HeadlessPlatform platform_{false};
    std::unique_ptr<Emulator> emulator_;
    // Must stay declared before session_, which is constructed with it; members are built in this
    // order and destroyed in reverse.
    dap::Adapter adapter_;
    dap::EmulatorSession session_;
    std::size_t stdout_sent_ = 0;
    std::size_t stderr_sent_ = 0;
};

} // namespace

int run_debug_adapter(const HostSettings& settings, int in_fd, int out_fd) {
    // Large (the machine's buffers): on the heap.
    auto host = std::make_unique<DebugAdapterHost>(settings, out_fd);
    return host->serve(in_fd);
}

} // namespace kelvaron
