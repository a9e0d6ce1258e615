// The greeting, the usage text and the start-up banner, byte for byte in code page 437.
#pragma once

#include <string>
#include <string_view>

namespace kelvaron {

struct Settings;

// The version the greeting and the banner show, which save states record too.
constexpr std::string_view PROGRAM_VERSION = "2.73";

std::string greeting_text();
extern const std::string_view USAGE_TEXT;

std::string banner_text(const Settings& settings);

} // namespace kelvaron
