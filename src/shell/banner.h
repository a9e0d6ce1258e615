// The greeting, the usage text and the start-up banner, byte for byte in code page 437.
#pragma once

#include <string>
#include <string_view>

namespace kelvaron {

struct Settings;

std::string greeting_text();
extern const std::string_view USAGE_TEXT;

std::string banner_text(const Settings& settings);

} // namespace kelvaron
