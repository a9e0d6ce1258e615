// The conversion between a track's 256-byte sectors and the nibble stream a Disk II reads:
// DOS 3.3 style tracks (address fields in 4-and-4, data fields in 6-and-2 with XOR chaining,
// plain $FF gaps) and 13-sector tracks with a 5-and-3 data field of this emulator's own split.
// No 10-bit self-sync patterns. The decoder stores what it finds, checksum or not, and says
// which sectors' checksums hold. Sector images in DOS or ProDOS order use the same codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvaron {

constexpr int SECTOR_BYTES = 256;
constexpr int SECTORS_16 = 16;
constexpr int SECTORS_13 = 13;
constexpr int TRACK_LENGTH_16 = 6128;
constexpr int TRACK_LENGTH_13 = 5875;
constexpr int TRACK_BYTES_16 = SECTORS_16 * SECTOR_BYTES;
constexpr int TRACK_BYTES_13 = SECTORS_13 * SECTOR_BYTES;
constexpr uint8_t DISK_VOLUME = 254;
// A nibble image's track: the nibbles of one turn as the drive reads them, $FF after them.
constexpr int NIBBLE_TRACK_BYTES = 6656;

// Room for 256 main values and up to 256 auxiliary values of one sector.
constexpr std::size_t SECTOR_WORK_AREA_SIZE = 512;

using SectorOrder = std::array<uint8_t, 16>;

// The file sector that each physical sector of a 16-sector track holds (DOS 3.3 order).
constexpr SectorOrder sector_order{0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
// The same for images in ProDOS block order.
constexpr SectorOrder prodos_sector_order{0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};

constexpr std::array<uint8_t, 64> six_and_two_table{
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

constexpr std::array<uint8_t, 32> five_and_three_table{
    0xAB, 0xAD, 0xAE, 0xAF, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBD, 0xBE, 0xBF, 0xD6, 0xD7, 0xDA, 0xDB,
    0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xED, 0xEE, 0xEF, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFD, 0xFE, 0xFF,
};

// Any byte to a value: the index of the largest table nibble not above it, 0 below the first.
template <std::size_t N>
constexpr std::array<uint8_t, 256> reverse_lookup(const std::array<uint8_t, N>& table) {
    std::array<uint8_t, 256> values{};
    std::size_t index = 0;
    for (int byte = 0; byte < 256; ++byte) {
        while (index + 1 < N && table[index + 1] <= byte)
            ++index;
        values[byte] = table[index] <= byte ? static_cast<uint8_t>(index) : 0;
    }
    return values;
}

constexpr std::array<uint8_t, 256> six_and_two_values = reverse_lookup(six_and_two_table);
constexpr std::array<uint8_t, 256> five_and_three_values = reverse_lookup(five_and_three_table);

// The file sector that physical sector p holds; 13-sector images keep physical order.
constexpr int file_sector(int physical, bool thirteen_sector,
                          const SectorOrder& order = sector_order) {
    return thirteen_sector ? physical : order[physical];
}

constexpr int track_length_for(bool thirteen_sector) {
    return thirteen_sector ? TRACK_LENGTH_13 : TRACK_LENGTH_16;
}

// Builds the track's nibbles (track_length_for(thirteen_sector) of them) into destination
// from the sectors' bytes in source, laid out in the given order. work:
// SECTOR_WORK_AREA_SIZE bytes of scratch.
void encode_track(uint8_t track, int sectors, bool thirteen_sector, const uint8_t* source,
                  uint8_t* destination, uint8_t* work, const SectorOrder& order = sector_order);

// Stores every sector found in the first length nibbles into destination, at its file
// sector's place in the given order; the places of sectors not found keep their bytes.
// Returns the physical sectors stored whose data checksum holds, bit s for sector s.
uint16_t decode_track(const uint8_t* nibbles, int length, bool thirteen_sector,
                      uint8_t* destination, uint8_t* work, const SectorOrder& order = sector_order);

} // namespace kelvaron
