// Track decoding on arbitrary nibble streams, 16- and 13-sector: the decoder must stay
// inside the nibbles it is given and the track it fills. A whole track's worth of bytes also
// goes through the encoder, and decoding that track must give the bytes back.
#include "cards/disk/nibble_codec.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool thirteen_sector = (data[0] & 1) != 0;
    ++data;
    --size;
    std::array<uint8_t, SECTOR_WORK_AREA_SIZE> work{};
    std::array<uint8_t, TRACK_BYTES_16> sectors{};

    // Exactly as long as the stream, so that a read past its end is caught.
    const std::vector<uint8_t> nibbles(data, data + std::min<std::size_t>(size, 2 * 6656));
    decode_track(nibbles.data(), static_cast<int>(nibbles.size()), thirteen_sector, sectors.data(),
                 work.data());

    const int track_bytes = thirteen_sector ? TRACK_BYTES_13 : TRACK_BYTES_16;
    if (size < static_cast<std::size_t>(track_bytes)) return 0;
    std::vector<uint8_t> track(track_length_for(thirteen_sector));
    encode_track(data[0], thirteen_sector ? SECTORS_13 : SECTORS_16, thirteen_sector, data,
                 track.data(), work.data());
    std::array<uint8_t, TRACK_BYTES_16> decoded{};
    decode_track(track.data(), static_cast<int>(track.size()), thirteen_sector, decoded.data(),
                 work.data());
    if (std::memcmp(decoded.data(), data, static_cast<std::size_t>(track_bytes)) != 0) std::abort();
    return 0;
}
