// kelvaron-headless: the whole machine on the deterministic host, driven by a script. What the
// command line names (the script, the WAV file) is checked before the machine starts, and
// every way out of a started machine runs its orderly shutdown.
#include "hosts/common/host_settings_from_environment.h"
#include "hosts/common/quit_signals.h"
#include "hosts/common/run_statistics.h"
#include "hosts/headless/debug_adapter.h"
#include "hosts/headless/headless_platform.h"
#include "hosts/headless/script.h"
#include "hosts/serial/open_serial_device.h"
#include "machine/emulator.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace kelvaron;

// One line on standard error for a command line the program cannot use.
int refuse(const std::string& message) {
    std::cerr << "kelvaron-headless: " << message << "\n";
    return EXIT_SCRIPT_ERROR;
}

// Empty when the script can be read: a folder cannot, and a file beyond the script limit is
// refused before any of it runs. Streams (a pipe, a device) are bounded while reading.
std::string script_problem(const std::string& path, std::ifstream& file) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "cannot open script \"" + path + "\"";
    if (S_ISDIR(info.st_mode)) return "script \"" + path + "\" is a folder";
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > MAX_SCRIPT_BYTES)
        return "script \"" + path + "\" is longer than " + std::to_string(MAX_SCRIPT_BYTES) +
               " bytes";
    file.open(path, std::ios::binary);
    if (!file) return "cannot open script \"" + path + "\"";
    return {};
}

int run(Emulator& emulator, HeadlessPlatform& platform, const std::vector<std::string>& letters,
        const HostSettings& settings, std::istream& script) {
    if (!settings.state.empty()) emulator.start_from_state(settings.state);
    // A fatal error or the usage text: the shutdown has run.
    if (const auto code = emulator.start(Emulator::command_tail(letters))) return *code;
    if (const auto code = emulator.finish_start()) return *code;
    for (const Notification& n : emulator.take_notifications())
        if (n.kind == Notification::Kind::state_loaded)
            platform.time_line_restored(emulator.virtual_cycles());
    return run_script(emulator, platform, script);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs the emulator headless, driven by a script."};
    std::string script_path;
    std::string audio_path;
    std::vector<std::string> letters;
    bool dap = false;
    app.add_option("--script", script_path, "Script file, one command a line");
    app.add_flag("--dap", dap, "Serve the Debug Adapter Protocol on standard input and output");
    app.add_option("--audio", audio_path, "Write the speaker as a 48 kHz mono WAV file");
    app.add_option("letters", letters, "Option letters, as the emulator takes them");
    app.allow_extras(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& success) {
        return app.exit(success);
    } catch (const CLI::ParseError& error) {
        // Bad command lines share the exit code of bad scripts.
        return refuse(error.what());
    }
    const HostSettings settings = host_settings_or_exit();
    if (dap) {
        if (!script_path.empty() || !audio_path.empty() || !letters.empty())
            return refuse("--dap takes no script, audio file or letters: the launch names them");
        install_quit_signals();
        return run_debug_adapter(settings, 0, 1);
    }

    std::ifstream script_file;
    std::istringstream no_script;
    std::istream* script = &no_script;
    if (!script_path.empty()) {
        if (const std::string problem = script_problem(script_path, script_file); !problem.empty())
            return refuse(problem);
        script = &script_file;
    }
    // A WAV file that cannot be written would be found out only when the run is over.
    if (!audio_path.empty() && !std::ofstream(audio_path, std::ios::binary | std::ios::trunc))
        return refuse("cannot write \"" + audio_path + "\"");

    HeadlessPlatform platform(true);
    platform.set_serial_device(open_serial_device_or_exit(settings.serial));
    // Always, for dump-audio too.
    platform.capture_audio();
    install_quit_signals();
    Emulator emulator(platform, machine_config(settings), TimeBase::virtual_time);
    const auto started = std::chrono::steady_clock::now();
    int code = run(emulator, platform, letters, settings, *script);
    if (!audio_path.empty() && !platform.write_audio_wav(emulator.virtual_cycles(), audio_path)) {
        std::cerr << "kelvaron-headless: cannot write \"" << audio_path << "\"\n";
        if (code == EXIT_NORMAL) code = EXIT_FATAL_ERROR;
    }
    if (settings.stats) {
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
        std::cerr << statistics_line({emulator.emulated_cycles(), wall.count(), 0, 0}) << '\n';
    }
    return code;
}
