// kelvaron-headless: the whole machine on the deterministic host, driven by a script.
#include "hosts/common/host_settings_from_environment.h"
#include "hosts/common/run_statistics.h"
#include "hosts/common/state_files.h"
#include "hosts/headless/headless_platform.h"
#include "hosts/headless/script.h"
#include "hosts/serial/open_serial_device.h"
#include "machine/machine.h"
#include "shell/options.h"
#include "shell/startup.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

using namespace kelvaron;

int run(Machine& m, HeadlessPlatform& platform, const std::vector<std::string>& letters,
        const HostSettings& settings, std::istream& script) {
    try {
        start(m, command_tail_from_arguments(letters));
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
    if (!settings.state.empty()) load_state_and_report(m, settings.state);
    return run_script(m, platform, script);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs the emulator headless, driven by a script."};
    std::string script_path;
    std::string audio_path;
    std::vector<std::string> letters;
    app.add_option("--script", script_path, "Script file, one command a line");
    app.add_option("--audio", audio_path, "Write the speaker as a 48 kHz mono WAV file");
    app.add_option("letters", letters, "Option letters, as the emulator takes them");
    app.allow_extras(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& success) {
        return app.exit(success);
    } catch (const CLI::ParseError& error) {
        // Bad command lines share the exit code of bad scripts.
        app.exit(error);
        return EXIT_SCRIPT_ERROR;
    }
    const HostSettings settings = host_settings_or_exit();

    std::ifstream script_file;
    std::istringstream no_script;
    std::istream* script = &no_script;
    if (!script_path.empty()) {
        script_file.open(script_path);
        if (!script_file) {
            std::cerr << "cannot open script \"" << script_path << "\"\n";
            return EXIT_SCRIPT_ERROR;
        }
        script = &script_file;
    }

    HeadlessPlatform platform(true);
    platform.set_serial_device(open_serial_device_or_exit(settings.serial));
    // Always, for dump-audio too.
    platform.capture_audio();
    auto machine = std::make_unique<Machine>(platform, machine_config(settings));
    const auto started = std::chrono::steady_clock::now();
    int code = run(*machine, platform, letters, settings, *script);
    if (!audio_path.empty() && !platform.write_audio_wav(*machine, audio_path)) {
        std::cerr << "cannot write \"" << audio_path << "\"\n";
        if (code == 0) code = 1;
    }
    if (settings.stats) {
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
        std::cerr << statistics_line({machine->cpu.emulated_cycles, wall.count(), 0, 0}) << '\n';
    }
    return code;
}
