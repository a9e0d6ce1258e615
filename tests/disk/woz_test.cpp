// WOZ images: bit streams read through the shift register into nibble tracks, the quarter-
// track map followed, and damaged or unsupported images refused with their reason.
#include "disk_fixture.h"
#include "woz_writer.h"

#include "cards/disk/woz.h"

#include <gtest/gtest.h>

namespace kelvaron::disk_test {
namespace {

constexpr std::size_t TRACK = NIBBLE_TRACK_BYTES;

// Track t holds random bytes from seed + t and carries t in its address fields. A test can
// therefore rebuild the source of one track from the same seed, without keeping it.
std::vector<Bytes> encoded_tracks(int count, unsigned seed) {
    std::vector<Bytes> tracks;
    for (int t = 0; t < count; ++t)
        tracks.push_back(
            encoded(random_bytes(4096, seed + static_cast<unsigned>(t)), static_cast<uint8_t>(t)));
    return tracks;
}

// Reads a file that is expected to be good. The check is an EXPECT because ASSERT needs a function
// returning void, so after a failure the buffer is still returned and the caller's comparisons run
// too.
Bytes read_tracks(const Bytes& file, WozResult* result = nullptr) {
    Bytes tracks(WOZ_TRACKS_BYTES);
    const WozResult r = read_woz(file.data(), file.size(), tracks.data());
    if (result) *result = r;
    EXPECT_TRUE(r.error.empty()) << r.error;
    return tracks;
}

// Copies out one track; the tracks lie end to end, each in a slot of 6656 bytes, so track 2 starts
// at 13312.
Bytes track_of(const Bytes& tracks, int t) {
    return Bytes(tracks.begin() + t * static_cast<long>(TRACK),
                 tracks.begin() + (t + 1) * static_cast<long>(TRACK));
}

TEST(WozBits, TenBitSyncBytesFrameTheNibblesAfterThem) {
    Bytes bits;
    const Bytes nibbles{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD5, 0xAA, 0x96, 0xDE};
    // The six $FF form a run long enough to be written as 10-bit sync bytes, the other four
    // nibbles take 8 bits: 60 + 32 = 92 bits.
    const uint32_t count = bits_of_nibbles(nibbles, 0, bits);
    EXPECT_EQ(count, 6u * 10 + 4 * 8);
    uint8_t out[16];
    // The two zero bits after each sync byte must be skipped while the reader waits for a set high
    // bit; otherwise $D5 would be framed wrongly. Room for 16 nibbles lets a reader that produces
    // too many show up in the count.
    ASSERT_EQ(nibbles_from_bits(bits.data(), count, out, 16), 10);
    EXPECT_EQ(Bytes(out, out + 10), nibbles);
}

class WozVersions : public testing::TestWithParam<int> {};

// The writer stores its tracks in reverse order, so a reader that ignored the map would put the
// wrong data in nearly every track and fail the comparison.
TEST_P(WozVersions, TracksFollowTheMapAndPadWithSync) {
    const std::vector<Bytes> tracks = encoded_tracks(35, 500);
    WozOptions options;
    options.version = GetParam();
    WozResult result;
    const Bytes nibbles = read_tracks(woz_image(tracks, options), &result);
    EXPECT_EQ(result.tracks_used, 35);
    for (int t = 0; t < 35; ++t) {
        // The track begins after its longest gap (the 8 $FF at the end and the 64 at the
        // start), at its first address field; $FF fill it up to 6656.
        const Bytes& track = tracks[static_cast<std::size_t>(t)];
        // Dropping the 64 leading $FF leaves 6064 bytes, and resize adds 592 more $FF to reach
        // 6656. The 8 at the end of the encoded track stay in place before them.
        Bytes expected(track.begin() + 64, track.end());
        expected.resize(TRACK, 0xFF);
        ASSERT_EQ(track_of(nibbles, t), expected) << "track " << t;
    }
    EXPECT_EQ(track_of(nibbles, 35), Bytes(TRACK, 0xFF)) << "no track in the map";
}

TEST_P(WozVersions, LongerAndTurnedTracksStillDecodeWhole) {
    const std::vector<Bytes> tracks = encoded_tracks(35, 700);
    WozOptions options;
    options.version = GetParam();
    options.odd_track_rotation = 1000; // the bit stream starts inside sector 2's data
    // Track t gets 4 * t more sync bytes, from none on track 0 to 136 on track 34. That makes at
    // most 6264 nibbles, still under 6656.
    options.extra_sync_per_track = 4;
    const Bytes nibbles = read_tracks(woz_image(tracks, options));
    for (int t = 0; t < 35; ++t) {
        const Bytes source = random_bytes(4096, 700 + static_cast<unsigned>(t));
        const Bytes track = track_of(nibbles, t);
        uint8_t work[SECTOR_WORK_AREA_SIZE];
        Bytes sectors(4096, 0);
        // The result is a mask with one bit per sector, so $FFFF means all 16 were found. Decoding
        // is compared here instead of nibbles, because the added sync changes the gaps but must
        // not change the data.
        EXPECT_EQ(decode_track(track.data(), static_cast<int>(TRACK), false, sectors.data(), work),
                  0xFFFF)
            << "track " << t;
        EXPECT_EQ(sectors, source) << "track " << t;
    }
}

// Runs both tests above for each version of the format, under the names WOZ1 and WOZ2.
INSTANTIATE_TEST_SUITE_P(Woz, WozVersions, testing::Values(1, 2),
                         [](const auto& info) { return "WOZ" + std::to_string(info.param); });

// A file that must be refused, and words its error must contain. make is a plain function pointer,
// so the file is built when the test runs and not when the case is registered; its lambdas cannot
// capture anything.
struct Refusal {
    const char* name;
    Bytes (*make)();
    const char* reason;
};

Bytes good_woz() {
    return woz_image(encoded_tracks(3, 900));
}

class WozRefusal : public testing::TestWithParam<Refusal> {};

// Looks for the reason inside the message, so the wording around it can change without breaking
// the test.
TEST_P(WozRefusal, SaysWhat) {
    const Bytes file = GetParam().make();
    Bytes tracks(WOZ_TRACKS_BYTES);
    const WozResult r = read_woz(file.data(), file.size(), tracks.data());
    EXPECT_NE(r.error.find(GetParam().reason), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, WozRefusal,
                         testing::Values(Refusal{"bad_crc",
                                                 [] {
                                                     Bytes f = good_woz();
                                                     // Flips one bit after the writer has stored the
                                                     // checksum. The size and the chunk headers stay as
                                                     // they were, which leaves the CRC as the thing that
                                                     // fails.
                                                     f[f.size() - 100] ^= 0x10;
                                                     return f;
                                                 },
                                                 "bad CRC"},
                                         Refusal{"three_and_a_half_inch",
                                                 [] {
                                                     WozOptions o;
                                                     // The option is set before the file is built, so the
                                                     // checksum matches and the refusal comes from the
                                                     // disk type.
                                                     o.disk_type = 2;
                                                     return woz_image(encoded_tracks(1, 1), o);
                                                 },
                                                 "3.5-inch"},
                                         Refusal{"truncated",
                                                 [] {
                                                     Bytes f = good_woz();
                                                     // TRKS is the last chunk here, so the cut takes its
                                                     // end while its header still states the full length.
                                                     // The checksum no longer matches either, but the
                                                     // message has to name the truncation.
                                                     f.erase(f.end() - 700, f.end());
                                                     return f;
                                                 },
                                                 "truncated: the TRKS chunk runs past the end "
                                                 "of the file"},
                                         Refusal{"unprintable_chunk_id",
                                                 [] {
                                                     Bytes f = good_woz();
                                                     // A whole chunk header with nothing behind it: the
                                                     // id bytes 2, 1, 0, 0, then the little-endian length
                                                     // 9. Such an id cannot be printed as letters, so the
                                                     // message gives it in hex.
                                                     f.insert(f.end(), {2, 1, 0, 0, 9, 0, 0, 0});
                                                     return f;
                                                 },
                                                 "truncated: the chunk with id $02 $01 $00 $00 "
                                                 "runs past the end of the file"},
                                         Refusal{"cut_in_a_chunk_header",
                                                 [] {
                                                     Bytes f = good_woz();
                                                     // Four bytes of id without the four bytes of length
                                                     // that complete a chunk header.
                                                     f.insert(f.end(), {'M', 'E', 'T', 'A'});
                                                     return f;
                                                 },
                                                 "truncated"},
                                         Refusal{"not_woz", [] { return Bytes(4096, 0); },
                                                 "not a WOZ image"},
                                         Refusal{"flux_track",
                                                 [] {
                                                     WozOptions o;
                                                     // The writer then takes track 0 out of the normal
                                                     // map and names it in a FLUX chunk.
                                                     o.flux_track_0 = true;
                                                     return woz_image(encoded_tracks(2, 1), o);
                                                 },
                                                 "track 0 is kept as flux"},
                                         Refusal{"track_longer_than_the_drive",
                                                 [] {
                                                     // $96 has its high bit set and is not a sync byte,
                                                     // so the stream is 7000 * 8 = 56000 bits and reads
                                                     // back as 7000 nibbles, more than a track slot
                                                     // holds.
                                                     Bytes long_track(7000, 0x96);
                                                     return woz_image({long_track});
                                                 },
                                                 "more than the drive's 6656"}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace kelvaron::disk_test
