/*
 * Computes the CRC a byte at a time, from a table of 256 remainders built at compile time.
 */
#include "machine/crc32.h"

#include <array>

namespace kelvaron {
namespace {

constexpr uint32_t POLYNOMIAL = 0xEDB88320;

constexpr std::array<uint32_t, 256> CRC_TABLE = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? POLYNOMIAL ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

} // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t previous) {
    // Undoes the previous call's final inversion, so chunks join up; the default 0 becomes all
    // ones.
    uint32_t c = ~previous;
    for (const uint8_t b : bytes)
        c = CRC_TABLE[(c ^ b) & 0xFF] ^ (c >> 8);
    return ~c;
}

} // namespace kelvaron
