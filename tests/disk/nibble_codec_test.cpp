// The track encoder and decoder: the DOS 3.3 layout, round trips, and a decoder that stores a
// data field only under the address field right before it.
#include "disk_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron::disk_test {
namespace {

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<long>(from),
                 bytes.begin() + static_cast<long>(from + count));
}

TEST(NibbleCodec, ZeroTrackHasTheDos33Layout) {
    const Bytes nibbles = encoded(Bytes(4096, 0), 0);
    ASSERT_EQ(nibbles.size(), 6128u);
    EXPECT_EQ(slice(nibbles, 0, 64), Bytes(64, 0xFF));
    EXPECT_EQ(slice(nibbles, 64, 14), (Bytes{0xD5, 0xAA, 0x96, 0xFF, 0xFE, 0xAA, 0xAA, 0xAA, 0xAA,
                                             0xFF, 0xFE, 0xDE, 0xAA, 0xEB}));
    EXPECT_EQ(slice(nibbles, 78, 8), Bytes(8, 0xFF));
    Bytes field(349, 0x96);
    std::copy_n(std::begin({0xD5, 0xAA, 0xAD}), 3, field.begin());
    std::copy_n(std::begin({0xDE, 0xAA, 0xEB}), 3, field.end() - 3);
    EXPECT_EQ(slice(nibbles, data_field_start(0), field.size()), field);
}

TEST(NibbleCodec, AddressFieldCarriesTrackAndPhysicalSector) {
    const Bytes nibbles = encoded(Bytes(4096, 0), 35);
    // Physical sector 5 of track 35 ($23): 4-and-4 of $23, $05 and the checksum $FE^$23^$05.
    const std::size_t at = 64 + 5 * 379;
    EXPECT_EQ(slice(nibbles, at + 5, 6), (Bytes{0xBB, 0xAB, 0xAA, 0xAF, 0xEE, 0xFA}));
}

TEST(NibbleCodec, PhysicalSectorOneHoldsFileSectorSeven) {
    Bytes numbered(4096);
    for (std::size_t i = 0; i < numbered.size(); ++i)
        numbered[i] = static_cast<uint8_t>(i / 256);
    const Bytes all_sevens = encoded(Bytes(4096, 7), 0);
    const std::size_t field = data_field_start(1);
    EXPECT_EQ(slice(encoded(numbered, 0), field, 349), slice(all_sevens, field, 349));
}

TEST(NibbleCodec, ReverseLookupMapsEveryByte) {
    for (std::size_t v = 0; v < six_and_two_table.size(); ++v)
        EXPECT_EQ(six_and_two_values[six_and_two_table[v]], v);
    for (std::size_t v = 0; v < five_and_three_table.size(); ++v)
        EXPECT_EQ(five_and_three_values[five_and_three_table[v]], v);
    EXPECT_EQ(six_and_two_values[0x00], 0);
    EXPECT_EQ(six_and_two_values[0x98], 1); // between $97 and $9A
    EXPECT_EQ(five_and_three_values[0xAA], 0);
    EXPECT_EQ(five_and_three_values[0xAC], 0);
}

class RoundTrip : public testing::TestWithParam<bool> {};

TEST_P(RoundTrip, RandomTrackDecodesToItsBytes) {
    const bool thirteen = GetParam();
    const std::size_t size = thirteen ? 3328 : 4096;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const Bytes data = random_bytes(size, seed);
        const Bytes nibbles = encoded(data, static_cast<uint8_t>(seed), thirteen);
        EXPECT_EQ(nibbles.size(), thirteen ? 5875u : 6128u);
        for (uint8_t nibble : nibbles)
            ASSERT_GE(nibble, 0x96);
        EXPECT_EQ(decoded(nibbles, Bytes(size, 0x55), thirteen), data) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(SixteenAndThirteen, RoundTrip, testing::Bool());

TEST(NibbleCodec, ChangedGapByteDecodesToTheSameSectors) {
    const Bytes data = random_bytes(4096, 11);
    Bytes nibbles = encoded(data, 3);
    nibbles[10] = 0x00;
    nibbles[64 + 14 + 3] = 0xD5;
    EXPECT_EQ(decoded(nibbles, Bytes(4096, 0)), data);
}

// Damage in one sector's fields, and the file sector that must keep its old bytes.
struct Damage {
    const char* name;
    bool thirteen;
    int offset; // from the start of the track
    uint8_t nibble;
    int lost_file_sector;
};

class DamagedTrack : public testing::TestWithParam<Damage> {};

TEST_P(DamagedTrack, OnlyTheDamagedSectorKeepsItsOldBytes) {
    const Damage& damage = GetParam();
    const std::size_t size = damage.thirteen ? 3328 : 4096;
    const Bytes data = random_bytes(size, 21);
    Bytes nibbles = encoded(data, 0, damage.thirteen);
    nibbles[static_cast<std::size_t>(damage.offset)] = damage.nibble;
    Bytes expected = data;
    std::fill_n(expected.begin() + damage.lost_file_sector * 256, 256, 0x55);
    EXPECT_EQ(decoded(nibbles, Bytes(size, 0x55), damage.thirteen), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTrack,
    testing::Values(
        // Physical sector 3 (file sector 6) loses its data prologue: sector 4's field must not
        // land in its place, and sector 4 itself is still decoded.
        Damage{"lost_data_prologue", false, data_field_start(3) + 2, 0xFF, 6},
        // A sector number nibble turned $FF: physical sector 5 claims to be sector 85 and
        // physical sector 2 of a 13-sector track sector 87; both are skipped.
        Damage{"sector_85", false, 64 + 5 * 379 + 8, 0xFF, 5},
        Damage{"sector_87_on_13", true, 64 + 2 * 447 + 8, 0xFF, 2},
        Damage{"lost_address_prologue", false, 64 + 9 * 379 + 2, 0xFF, sector_order[9]}),
    [](const auto& info) { return info.param.name; });

TEST(NibbleCodec, DataFieldCutOffByTheTrackEndIsNotStored) {
    const Bytes data = random_bytes(4096, 31);
    const Bytes nibbles = encoded(data, 0);
    Bytes expected = data;
    std::fill_n(expected.begin() + sector_order[15] * 256, 256, 0x55);
    for (int end : {data_field_start(15) + 3 + 341, data_field_start(15) + 1, 64 + 15 * 379 + 5}) {
        const Bytes cut(nibbles.begin(), nibbles.begin() + end);
        EXPECT_EQ(decoded(cut, Bytes(4096, 0x55)), expected) << "length " << end;
    }
}

// Streams full of prologues and truncated fields, in buffers of exactly their length, so a
// sanitizer build catches any read past the track.
TEST(NibbleCodec, ArbitraryStreamsStayInsideTheTrack) {
    const uint8_t alphabet[] = {0xD5, 0xAA, 0x96, 0xAD, 0xFF, 0x00, 0xAB, 0xAF};
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const Bytes noise = random_bytes(1 + seed * 31, seed);
        Bytes nibbles(noise.size());
        for (std::size_t i = 0; i < noise.size(); ++i)
            nibbles[i] = alphabet[noise[i] & 7];
        for (const bool thirteen : {false, true})
            decoded(nibbles, Bytes(thirteen ? 3328 : 4096, 0), thirteen);
    }
}

} // namespace
} // namespace kelvaron::disk_test
