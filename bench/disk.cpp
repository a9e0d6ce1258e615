// Speed of the track codec: encoding one 16-sector track (every track load of a sector image)
// and decoding it (every write-back). Target: at most 20 µs each.
#include "cards/disk/nibble_codec.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

namespace {

using namespace kelvaron;

// The seed is fixed, so both benchmarks work on the same bytes in every run and timings can be
// compared; the cast keeps the low 8 bits of each 32-bit draw.
std::array<uint8_t, TRACK_BYTES_16> random_track() {
    std::mt19937 generator(1);
    std::array<uint8_t, TRACK_BYTES_16> bytes{};
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(generator());
    return bytes;
}

void BM_EncodeTrack16(benchmark::State& state) {
    const auto source = random_track();
    std::array<uint8_t, TRACK_LENGTH_16> nibbles{};
    std::array<uint8_t, SECTOR_WORK_AREA_SIZE> work{};
    for (auto _ : state) {
        encode_track(17, SECTORS_16, false, source.data(), nibbles.data(), work.data());
        // Nothing reads the nibbles afterwards, so these two calls keep the compiler from dropping
        // the encoder's stores.
        benchmark::DoNotOptimize(nibbles.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeTrack16)->Unit(benchmark::kMicrosecond);

void BM_DecodeTrack16(benchmark::State& state) {
    const auto source = random_track();
    std::array<uint8_t, TRACK_LENGTH_16> nibbles{};
    std::array<uint8_t, SECTOR_WORK_AREA_SIZE> work{};
    // Encoded once before the loop, so that only decoding is timed.
    encode_track(17, SECTORS_16, false, source.data(), nibbles.data(), work.data());
    std::array<uint8_t, TRACK_BYTES_16> destination{};
    for (auto _ : state) {
        decode_track(nibbles.data(), TRACK_LENGTH_16, false, destination.data(), work.data());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    // Checked after the loop so that the comparison is not timed; destination then holds the last
    // decode, which must give back the very bytes that were encoded.
    if (destination != source) state.SkipWithError("decoded track differs");
}
BENCHMARK(BM_DecodeTrack16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
