// kelvaron-headless: the whole machine on the deterministic host, driven by a script.
#include "host_settings_from_environment.h"
#include "machine.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/script.h"
#include "shell/options.h"
#include "shell/startup.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

int main(int argc, char** argv) {
    using namespace kelvaron;
    CLI::App app{"Runs the emulator headless, driven by a script."};
    std::string script_path;
    std::vector<std::string> letters;
    app.add_option("--script", script_path, "Script file, one command a line");
    app.add_option("letters", letters, "Option letters, as the emulator takes them");
    app.allow_extras(false);
    CLI11_PARSE(app, argc, argv);
    host_settings_or_exit();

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
    auto machine = std::make_unique<Machine>(platform);
    try {
        start(*machine, command_tail_from_arguments(letters));
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
    return run_script(*machine, platform, *script);
}
