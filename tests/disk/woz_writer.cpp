/*
 * Builds whole WOZ files in memory from nibble tracks, for tests to read back or damage. Each
 * track is first lengthened and turned as the options ask, then written as a bit stream; the map,
 * the track records and the chunks are built from those streams. Records are stored in reverse
 * track order, so a reader has to follow the map to find a track. The checksum covers everything
 * after the 12-byte header and must be filled in last.
 */
#include "woz_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <zlib.h>

namespace kelvaron::disk_test {
namespace {

constexpr std::size_t INFO_BYTES = 60;
constexpr std::size_t MAP_ENTRIES = 160;
constexpr std::size_t WOZ1_RECORD = 6656;
// In a version 1 record the bits take the first 6646 bytes and the last 10 are for the fields
// after them, such as the byte count and the bit count.
constexpr std::size_t WOZ1_BITS = 6646;
constexpr std::size_t BLOCK = 512;
constexpr int SYNC_RUN = 5;

// Appends the lowest byte first, as WOZ stores its numbers: the value $1234 in 2 bytes becomes
// $34, $12.
void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes over bytes that are already there, in the same order as put. The caller must have sized
// the vector so that at + bytes stays inside it.
void set(std::vector<uint8_t>& out, std::size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The id must have at least four characters. The length counts the data alone, without the 8 bytes
// of id and length in front of it.
void chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
    out.insert(out.end(), id, id + 4);
    put(out, static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
}

// Packs bits from the high end of each byte. A new zero byte is added whenever count reaches a
// multiple of 8, so the unused bits of the last byte are 0, and count tells how many are real.
struct BitWriter {
    std::vector<uint8_t>& bits;
    uint32_t count = 0;
    void bit(int value) {
        if (count % 8 == 0) bits.push_back(0);
        if (value) bits.back() |= static_cast<uint8_t>(0x80 >> (count % 8));
        ++count;
    }
    // Bits beyond the eighth are zeros, so $FF with length 10 is written as 1111111100, a sync
    // byte.
    void byte(uint8_t value, int length) {
        for (int i = 0; i < length; ++i)
            bit(i < 8 ? (value >> (7 - i)) & 1 : 0);
    }
};

std::vector<uint8_t> info_chunk(const WozOptions& options, uint16_t largest_blocks) {
    std::vector<uint8_t> info(INFO_BYTES, 0);
    info[0] = static_cast<uint8_t>(options.version);
    info[1] = options.disk_type;
    const std::string creator = "Kelvaron tests";
    // The creator field is 32 bytes wide, from 5 to 36, and is filled with spaces first because
    // the 14-character name does not fill it.
    std::fill(info.begin() + 5, info.begin() + 37, ' ');
    std::copy(creator.begin(), creator.end(), info.begin() + 5);
    if (options.version >= 2) {
        info[37] = 1;  // sides
        info[38] = 1;  // 16-sector boot sector
        info[39] = 32; // 4 microseconds a bit
        set(info, 44, largest_blocks, 2);
    }
    return info;
}

} // namespace

uint32_t bits_of_nibbles(const std::vector<uint8_t>& nibbles, int extra_sync,
                         std::vector<uint8_t>& bits) {
    BitWriter writer{bits};
    const std::size_t n = nibbles.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Is this byte inside a run of at least SYNC_RUN sync bytes?
        std::size_t first = i;
        // The run is measured in both directions, so all its bytes get the same answer: four $FF
        // stay at 8 bits each, five become 10 bits each. It does not wrap from the end of the
        // track to the start.
        std::size_t last = i;
        while (first > 0 && nibbles[first - 1] == 0xFF)
            --first;
        while (last + 1 < n && nibbles[last + 1] == 0xFF)
            ++last;
        const bool sync = nibbles[i] == 0xFF && last - first + 1 >= SYNC_RUN;
        writer.byte(nibbles[i], sync ? 10 : 8);
    }
    for (int i = 0; i < extra_sync; ++i)
        writer.byte(0xFF, 10);
    return writer.count;
}

std::vector<uint8_t> woz_image(const std::vector<std::vector<uint8_t>>& tracks,
                               const WozOptions& options) {
    const int count = static_cast<int>(tracks.size());
    std::vector<std::vector<uint8_t>> streams(tracks.size());
    std::vector<uint32_t> bit_counts(tracks.size(), 0);
    for (int t = 0; t < count; ++t) {
        if (tracks[t].empty()) continue;
        // The extra sync bytes lengthen the gap at the track's end.
        std::vector<uint8_t> nibbles = tracks[t];
        nibbles.insert(nibbles.end(), static_cast<std::size_t>(t * options.extra_sync_per_track),
                       0xFF);
        // Turns whole nibbles, not bits, and must come before the conversion so that runs of $FF
        // are judged where they end up. The rotation may not exceed the track's length.
        if (t % 2 == 1 && options.odd_track_rotation > 0)
            std::rotate(nibbles.begin(), nibbles.begin() + options.odd_track_rotation,
                        nibbles.end());
        bit_counts[t] = bits_of_nibbles(nibbles, 0, streams[t]);
    }

    std::vector<uint8_t> map(MAP_ENTRIES, 0xFF);
    for (int t = 0; t < count; ++t) {
        if (tracks[t].empty()) continue;
        const auto record = static_cast<uint8_t>(count - 1 - t);
        // A track also answers on the quarter tracks beside it: track 1 fills entries 3, 4 and 5,
        // entry 2 stays $FF for no track, and track 0 has no entry below it.
        for (int quarter = 4 * t - 1; quarter <= 4 * t + 1; ++quarter)
            if (quarter >= 0) map[static_cast<std::size_t>(quarter)] = record;
    }
    if (options.flux_track_0) map[0] = 0xFF;

    std::vector<uint8_t> trks;
    uint16_t largest = 0;
    if (options.version == 1) {
        for (int record = 0; record < count; ++record) {
            const int t = count - 1 - record;
            // The stream must fit in the first 6646 bytes, since the copy has no limit of its own
            // and the count fields are set after it.
            std::vector<uint8_t> entry(WOZ1_RECORD, 0);
            std::copy(streams[t].begin(), streams[t].end(), entry.begin());
            set(entry, WOZ1_BITS, static_cast<uint32_t>(streams[t].size()), 2);
            set(entry, WOZ1_BITS + 2, bit_counts[t], 2);
            set(entry, WOZ1_BITS + 4, 0xFFFF, 2);
            trks.insert(trks.end(), entry.begin(), entry.end());
        }
    } else {
        // The bits start at block 3, after the header, INFO, TMAP and the 160 entries.
        trks.assign(MAP_ENTRIES * 8, 0);
        // The 12-byte header, INFO with 68 bytes, TMAP with 168 and the TRKS header with 8 make
        // 256; the entries add 1280, giving 1536 = 3 * 512.
        uint32_t block = 3;
        std::vector<uint8_t> data;
        for (int record = 0; record < count; ++record) {
            const int t = count - 1 - record;
            // Rounds up to whole blocks: 6200 bytes need 13. An empty track has 0 blocks, and its
            // start is then written as 0 too.
            const auto blocks = static_cast<uint16_t>((streams[t].size() + BLOCK - 1) / BLOCK);
            set(trks, static_cast<std::size_t>(record) * 8, blocks ? block : 0, 2);
            set(trks, static_cast<std::size_t>(record) * 8 + 2, blocks, 2);
            set(trks, static_cast<std::size_t>(record) * 8 + 4, bit_counts[t], 4);
            std::vector<uint8_t> padded = streams[t];
            // Padding each stream to full blocks keeps the next one on a block boundary, where its
            // entry says it starts.
            padded.resize(blocks * BLOCK, 0);
            data.insert(data.end(), padded.begin(), padded.end());
            block += blocks;
            largest = std::max(largest, blocks);
        }
        trks.insert(trks.end(), data.begin(), data.end());
    }

    std::vector<uint8_t> file{'W',  'O',  'Z',  static_cast<uint8_t>('0' + options.version),
                              0xFF, 0x0A, 0x0D, 0x0A,
                              0,    0,    0,    0};
    chunk(file, "INFO", info_chunk(options, largest));
    chunk(file, "TMAP", map);
    chunk(file, "TRKS", trks);
    if (options.flux_track_0) {
        std::vector<uint8_t> flux(MAP_ENTRIES, 0xFF);
        // Record count - 1 is track 0's, because the records run backwards.
        flux[0] = static_cast<uint8_t>(count - 1);
        chunk(file, "FLUX", flux);
    }
    // Any change to the file after this point makes the stored checksum wrong, which is how the
    // bad CRC case is made.
    const uLong crc = ::crc32(0, file.data() + 12, static_cast<uInt>(file.size() - 12));
    set(file, 8, static_cast<uint32_t>(crc), 4);
    return file;
}

} // namespace kelvaron::disk_test
