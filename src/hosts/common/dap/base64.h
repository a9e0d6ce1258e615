// Base64 (RFC 4648, with padding), as readMemory and writeMemory carry bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron::dap {

std::string base64_encode(const std::vector<uint8_t>& bytes);
// Nothing for text that is not base64.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

} // namespace kelvaron::dap
