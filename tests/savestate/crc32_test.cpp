// Our CRC-32 against zlib's, which the WOZ format and every earlier state file were made with:
// whole buffers of awkward lengths, and the same buffer continued across chunk boundaries.
#include "machine/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <zlib.h>

namespace kelvaron::test {
namespace {

uint32_t zlib_crc(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(::crc32_z(0L, bytes.data(), bytes.size()));
}

std::vector<uint8_t> noise(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(Crc32, CheckValueAndEmpty) {
    const std::string check = "123456789";
    EXPECT_EQ(kelvaron::crc32({reinterpret_cast<const uint8_t*>(check.data()), check.size()}),
              0xCBF43926u);
    EXPECT_EQ(kelvaron::crc32({}), 0u);
    EXPECT_EQ(kelvaron::crc32({}, 0x12345678u), 0x12345678u);
}

TEST(Crc32, SameAsZlibForEveryLength) {
    for (const std::size_t size : {1u, 3u, 255u, 256u, 4097u, 143360u}) {
        const auto bytes = noise(size);
        EXPECT_EQ(kelvaron::crc32(bytes), zlib_crc(bytes)) << size << " bytes";
    }
    const std::vector<uint8_t> ones(1000, 0xFF);
    EXPECT_EQ(kelvaron::crc32(ones), zlib_crc(ones));
}

TEST(Crc32, ContinuesAcrossChunks) {
    const auto bytes = noise(10000);
    const std::span<const uint8_t> all(bytes);
    for (const std::size_t split : {0u, 1u, 4096u, 9999u, 10000u}) {
        const uint32_t first = kelvaron::crc32(all.first(split));
        EXPECT_EQ(kelvaron::crc32(all.subspan(split), first), zlib_crc(bytes)) << "split " << split;
    }
}

} // namespace
} // namespace kelvaron::test
