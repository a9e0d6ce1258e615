// Runs one of the built programs the way a user would, capturing what it prints.
#pragma once

#include <string>
#include <vector>

namespace kelvaron::test {

struct ProgramRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments in the current directory; standard input is empty.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments);

// Path of a built program, e.g. built_program("kelvaron-headless").
std::string built_program(const std::string& name);

} // namespace kelvaron::test
