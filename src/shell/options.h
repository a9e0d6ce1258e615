// The option scan: each character of the command tail counts on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

struct Settings;

enum class ScanResult { run, usage };

ScanResult scan_options(Settings& settings, std::string_view command_tail);

// The tail DOS would hand the program: a leading space, the arguments joined by single
// spaces, and the closing carriage return.
std::string command_tail_from_arguments(const std::vector<std::string>& arguments);

} // namespace kelvaron
