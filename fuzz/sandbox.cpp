/*
 * Gives a fuzzing process a throwaway current folder, and each input a machine started in it.
 * enter_sandbox has to run once, before the first StartedMachine is built, because it fills the
 * folder and then makes it current. A setup step that gives up aborts with its reason on stderr.
 */
#include "sandbox.h"

#include "platform/platform.h"
#include "shell/options.h"
#include "shell/shutdown.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron::fuzz {
namespace {

namespace fs = std::filesystem;

// The libFuzzer flags whose value is a path.
constexpr std::string_view PATH_FLAGS[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                           "-features_dir=", "-merge_control_file="};

// A global because an exit handler takes no arguments. It is constructed before the handler is
// registered, so it is still alive when the handler runs.
fs::path sandbox_folder;

void remove_sandbox() {
    // The error_code overload does not report a file system error by throwing, which in an exit
    // handler would end in std::terminate.
    std::error_code ignored;
    fs::remove_all(sandbox_folder, ignored);
}

std::string absolute(std::string_view path) {
    return fs::absolute(fs::path(path)).string();
}

// Every argument that is a path, made absolute; a crash artifact lands in the folder the
// fuzzer was started in unless told otherwise.
void make_paths_absolute(int* argc, char*** argv) {
    // Static because *argv points into both vectors after the return. A second call would append
    // to the first call's arguments.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    bool artifact_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && !argument.starts_with("-")) argument = absolute(argument);
        for (const std::string_view flag : PATH_FLAGS) {
            if (!argument.starts_with(flag)) continue;
            // The prefix is joined to file names as plain text, so a closing slash has to survive:
            // without it, "out/" would turn from a folder into the start of a file name.
            const bool folder = argument.ends_with("/");
            argument =
                std::string(flag) + absolute(argument.substr(flag.size())) + (folder ? "/" : "");
            // Relies on the two artifact flags standing first in PATH_FLAGS.
            artifact_prefix |= flag == PATH_FLAGS[0] || flag == PATH_FLAGS[1];
        }
        arguments.push_back(argument);
    }
    if (!artifact_prefix)
        arguments.push_back("-artifact_prefix=" + fs::current_path().string() + "/");
    // Pointers are taken only after the last push_back: growing the vector moves the strings, and
    // a short string keeps its characters inside the object.
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();
}

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "fuzz sandbox: %s\n", why.c_str());
    std::abort();
}

} // namespace

void enter_sandbox(int* argc, char*** argv) {
    make_paths_absolute(argc, argv);
    std::string name = (fs::temp_directory_path() / "kelvaron-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so name holds the real folder afterwards.
    if (!::mkdtemp(name.data())) give_up("cannot make a folder in " + name);
    sandbox_folder = name;
    std::atexit(remove_sandbox);
    const fs::path firmware = KELVARON_FIRMWARE_DIR;
    for (const char* rom : {"iip.img", "dsk.img", "ser.img"})
        fs::copy_file(firmware / rom, sandbox_folder / rom);
    // Write-protected, so that what a program writes never changes the next input's disk.
    fs::copy_file(firmware / "demo.dsk", sandbox_folder / "AADisk6.dsk");
    fs::permissions(sandbox_folder / "AADisk6.dsk",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::current_path(sandbox_folder);
}

// host_ is declared before machine_, so it exists when the machine is built on it and outlives it.
// A value from start is an exit code, meaning failure.
StartedMachine::StartedMachine() : machine_(std::make_unique<Machine>(host_)) {
    if (const auto code = start(*machine_, command_tail_from_arguments({"I"})))
        give_up("the machine did not start (exit code " + std::to_string(*code) +
                "): " + host_.captured_stderr());
}

StartedMachine::~StartedMachine() {
    shutdown(*machine_, EXIT_NORMAL);
}

} // namespace kelvaron::fuzz
