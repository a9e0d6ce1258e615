// WOZ reader. The file: "WOZ1" or "WOZ2", $FF $0A $0D $0A, a CRC-32 of the rest of the file
// (0: not computed), then chunks of a 4-byte id and a 4-byte little-endian size. INFO gives
// the disk type (1 = 5.25-inch); TMAP maps 160 quarter tracks to track records ($FF = none);
// TRKS holds, in WOZ1, records of 6646 bytes of bits, the bytes used and the bit count, and
// in WOZ2, 160 entries of starting 512-byte block, block count and bit count, the bits lying
// in those blocks of the file. A WOZ2 FLUX chunk maps quarter tracks kept as flux timings.
#include "cards/disk/woz.h"

#include "machine/crc32.h"

#include <algorithm>
#include <cstring>

namespace kelvaron {
namespace {

constexpr std::size_t HEADER_BYTES = 12;
constexpr uint8_t SIGNATURE_TAIL[4] = {0xFF, 0x0A, 0x0D, 0x0A};
constexpr std::size_t CHUNK_HEADER_BYTES = 8;
constexpr std::size_t INFO_BYTES = 60;
constexpr std::size_t MAP_ENTRIES = 160;
constexpr uint8_t NO_TRACK = 0xFF;
constexpr uint8_t DISK_TYPE_5_25 = 1;
constexpr uint8_t DISK_TYPE_3_5 = 2;
constexpr std::size_t WOZ1_RECORD_BYTES = 6656;
constexpr std::size_t WOZ1_BITS_BYTES = 6646;
constexpr std::size_t WOZ1_BIT_COUNT_AT = 6648;
constexpr std::size_t WOZ2_ENTRY_BYTES = 8;
constexpr std::size_t BLOCK_BYTES = 512;
constexpr uint8_t SYNC = 0xFF;

uint32_t little_endian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

struct Chunk {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

struct Chunks {
    Chunk info, map, tracks, flux;
};

// Where the longest run of sync bytes ends, running on across the end of the turn. The track
// is turned to start there, so that no sector straddles the end of the nibble track and the
// padding after it only lengthens that gap.
int longest_sync_end(const uint8_t* nibbles, int count) {
    int best_length = 0;
    int best_end = 0;
    int run = 0;
    for (int i = 0; i < 2 * count && run < count; ++i) {
        run = nibbles[i % count] == SYNC ? run + 1 : 0;
        if (run > best_length) {
            best_length = run;
            best_end = (i + 1) % count;
        }
    }
    return best_end;
}

std::string track_name(int track) {
    return "track " + std::to_string(track);
}

// The bit stream of one track record: its bits and bit count, or an error.
std::string track_bits(const uint8_t* file, std::size_t size, bool version_2, const Chunk& trks,
                       int record, int track, const uint8_t** bits, uint32_t* bit_count) {
    if (!version_2) {
        const std::size_t at = static_cast<std::size_t>(record) * WOZ1_RECORD_BYTES;
        if (at + WOZ1_RECORD_BYTES > trks.size)
            return "damaged: " + track_name(track) + " has no track record";
        *bits = trks.data + at;
        *bit_count = little_endian(trks.data + at + WOZ1_BIT_COUNT_AT, 2);
        if (*bit_count > WOZ1_BITS_BYTES * 8)
            return "damaged: " + track_name(track) + " has more bits than its record holds";
        return {};
    }
    if (static_cast<std::size_t>(record) >= MAP_ENTRIES ||
        (static_cast<std::size_t>(record) + 1) * WOZ2_ENTRY_BYTES > trks.size)
        return "damaged: " + track_name(track) + " has no track entry";
    const uint8_t* entry = trks.data + static_cast<std::size_t>(record) * WOZ2_ENTRY_BYTES;
    const std::size_t start = little_endian(entry, 2) * BLOCK_BYTES;
    const std::size_t length = little_endian(entry + 2, 2) * BLOCK_BYTES;
    *bit_count = little_endian(entry + 4, 4);
    if (start + length > size)
        return "truncated: the bits of " + track_name(track) + " lie past the end of the file";
    if (*bit_count > length * 8)
        return "damaged: " + track_name(track) + " has more bits than its blocks hold";
    *bits = file + start;
    return {};
}

// A chunk as a message names it: "the TMAP chunk", or by its id's bytes in hex when they are
// not all printable (a damaged file, or one that is not laid out as chunks at all).
std::string chunk_name(const uint8_t* id) {
    if (std::all_of(id, id + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; }))
        return "the " + std::string(reinterpret_cast<const char*>(id), 4) + " chunk";
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string name = "the chunk with id";
    for (int i = 0; i < 4; ++i) {
        name += " $";
        name += HEX[id[i] >> 4];
        name += HEX[id[i] & 15];
    }
    return name;
}

std::string find_chunks(const uint8_t* file, std::size_t size, Chunks& chunks) {
    std::size_t at = HEADER_BYTES;
    while (at + CHUNK_HEADER_BYTES <= size) {
        const uint8_t* id = file + at;
        const std::size_t length = little_endian(file + at + 4, 4);
        at += CHUNK_HEADER_BYTES;
        if (length > size - at)
            return "truncated: " + chunk_name(id) + " runs past the end of the file";
        const Chunk chunk{file + at, length};
        if (std::memcmp(id, "INFO", 4) == 0) chunks.info = chunk;
        if (std::memcmp(id, "TMAP", 4) == 0) chunks.map = chunk;
        if (std::memcmp(id, "TRKS", 4) == 0) chunks.tracks = chunk;
        if (std::memcmp(id, "FLUX", 4) == 0) chunks.flux = chunk;
        at += length;
    }
    if (at != size) return "truncated: a chunk header is cut off";
    if (!chunks.info.data || chunks.info.size < INFO_BYTES) return "damaged: no INFO chunk";
    if (!chunks.map.data || chunks.map.size < MAP_ENTRIES) return "damaged: no TMAP chunk";
    if (!chunks.tracks.data) return "damaged: no TRKS chunk";
    if (chunks.flux.data && chunks.flux.size < MAP_ENTRIES) return "damaged: short FLUX chunk";
    return {};
}

} // namespace

int nibbles_from_bits(const uint8_t* bits, uint32_t bit_count, uint8_t* out, int capacity) {
    int count = 0;
    unsigned shift_register = 0;
    for (int turn = 0; turn < 2; ++turn) {
        for (uint32_t i = 0; i < bit_count; ++i) {
            shift_register = (shift_register << 1 | ((bits[i >> 3] >> (7 - (i & 7))) & 1)) & 0xFF;
            if (!(shift_register & 0x80)) continue;
            if (turn == 1) {
                if (count < capacity) out[count] = static_cast<uint8_t>(shift_register);
                ++count;
            }
            shift_register = 0;
        }
    }
    return count;
}

std::string woz_size_error(std::size_t size) {
    if (size < HEADER_BYTES) return "truncated: shorter than a WOZ header";
    if (size > WOZ_MAX_FILE_BYTES)
        return std::to_string(size) + " bytes, too large for a WOZ image of a 5.25-inch disk";
    return {};
}

WozResult read_woz(const uint8_t* file, std::size_t size, uint8_t* tracks) {
    WozResult result;
    result.error = woz_size_error(size);
    if (!result.error.empty()) return result;
    const bool version_1 = std::memcmp(file, "WOZ1", 4) == 0;
    const bool version_2 = std::memcmp(file, "WOZ2", 4) == 0;
    if ((!version_1 && !version_2) || std::memcmp(file + 4, SIGNATURE_TAIL, 4) != 0) {
        result.error = "not a WOZ image";
        return result;
    }
    Chunks chunks;
    result.error = find_chunks(file, size, chunks);
    if (!result.error.empty()) return result;
    const uint32_t crc = little_endian(file + 8, 4);
    if (crc != 0 && crc != crc32({file + HEADER_BYTES, size - HEADER_BYTES})) {
        result.error = "damaged: bad CRC";
        return result;
    }
    const uint8_t disk_type = chunks.info.data[1];
    if (disk_type == DISK_TYPE_3_5) {
        result.error = "a 3.5-inch disk; only 5.25-inch disks are taken";
        return result;
    }
    if (disk_type != DISK_TYPE_5_25) {
        result.error = "unknown disk type " + std::to_string(disk_type);
        return result;
    }
    std::fill_n(tracks, WOZ_TRACKS_BYTES, SYNC);
    for (int track = 0; track < WOZ_TRACKS; ++track) {
        const uint8_t record = chunks.map.data[4 * track];
        if (record == NO_TRACK) {
            if (chunks.flux.data && chunks.flux.data[4 * track] != NO_TRACK) {
                result.error = track_name(track) + " is kept as flux timings, not supported";
                return result;
            }
            continue;
        }
        const uint8_t* bits = nullptr;
        uint32_t bit_count = 0;
        result.error =
            track_bits(file, size, version_2, chunks.tracks, record, track, &bits, &bit_count);
        if (!result.error.empty()) return result;
        uint8_t* out = tracks + static_cast<std::size_t>(track) * NIBBLE_TRACK_BYTES;
        const int count = nibbles_from_bits(bits, bit_count, out, NIBBLE_TRACK_BYTES);
        if (count > NIBBLE_TRACK_BYTES) {
            result.error = track_name(track) + " holds " + std::to_string(count) +
                           " nibbles, more than the drive's " + std::to_string(NIBBLE_TRACK_BYTES);
            return result;
        }
        std::rotate(out, out + longest_sync_end(out, count), out + count);
        std::fill(out + count, out + NIBBLE_TRACK_BYTES, SYNC);
        result.tracks_used = track + 1;
    }
    return result;
}

} // namespace kelvaron
