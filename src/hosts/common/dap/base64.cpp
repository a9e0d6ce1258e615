/*
 * Turns bytes into padded Base64 text and back, three bytes to four characters. Both directions
 * work through a 24-bit group, and the decoder's lookup table is built at compile time from the
 * encoder's alphabet, so the two cannot drift apart.
 */
#include "hosts/common/dap/base64.h"

#include <array>

namespace kelvaron::dap {
namespace {

constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_values() {
    std::array<int8_t, 256> values{};
    // -1 marks a character outside the alphabet; '=' is one, so padding in the wrong place fails
    // the decoding.
    values.fill(-1);
    for (std::size_t i = 0; i < ALPHABET.size(); ++i)
        values[static_cast<uint8_t>(ALPHABET[i])] = static_cast<int8_t>(i);
    return values;
}

constexpr std::array<int8_t, 256> VALUES = make_values();

} // namespace

std::string base64_encode(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = bytes[i] << 16;
        if (n > 1) group |= bytes[i + 1] << 8;
        if (n > 2) group |= bytes[i + 2];
        // n bytes fill n + 1 characters: the single byte $4D gives group $4D0000, indexes 19 and
        // 16, and so "TQ==".
        for (std::size_t j = 0; j < 4; ++j)
            text += j <= n ? ALPHABET[(group >> (18 - 6 * j)) & 63] : '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may be padded. "TQ==" has padding 2, so one byte comes out.
        const std::size_t padding = !last || text[i + 3] != '=' ? 0 : text[i + 2] == '=' ? 2 : 1;
        uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int value = j >= 4 - padding ? 0 : VALUES[static_cast<uint8_t>(text[i + j])];
            if (value < 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(value);
        }
        for (std::size_t j = 0; j < 3 - padding; ++j)
            bytes.push_back(static_cast<uint8_t>(group >> (16 - 8 * j)));
    }
    return bytes;
}

} // namespace kelvaron::dap
