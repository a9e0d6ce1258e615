// Track encoder and decoder. 16-sector data fields carry each byte's upper six bits as a main
// value and its two low bits, three bytes at a time, in 86 auxiliary values; 13-sector fields
// carry the upper five bits as a main value and the three low bits in 154 auxiliary values:
// for each group g of five bytes 5g … 5g+4 (g = 0 … 50), aux[3g+j] holds bit j of byte 5g+m in
// its bit m, and aux[153] holds the three low bits of byte 255.
#include "cards/disk/nibble_codec.h"

namespace kelvaron {
namespace {

constexpr int LEADING_GAP = 64;
constexpr int FIELD_GAP = 8;
constexpr uint8_t GAP_BYTE = 0xFF;
constexpr uint8_t PROLOGUE_1 = 0xD5;
constexpr uint8_t PROLOGUE_2 = 0xAA;
constexpr uint8_t ADDRESS_MARK = 0x96;
constexpr uint8_t DATA_MARK = 0xAD;
constexpr uint8_t EPILOGUE[3] = {0xDE, 0xAA, 0xEB};

constexpr int AUX_16 = 86;
constexpr int AUX_13 = 154;
constexpr int DATA_NIBBLES_16 = AUX_16 + SECTOR_BYTES;
constexpr int DATA_NIBBLES_13 = AUX_13 + SECTOR_BYTES;
// Volume, track and sector, two nibbles each, up to the first checksum nibble.
constexpr int ADDRESS_BODY = 6;

uint8_t* put_gap(uint8_t* out, int count) {
    for (int i = 0; i < count; ++i)
        *out++ = GAP_BYTE;
    return out;
}

uint8_t* put_prologue(uint8_t* out, uint8_t mark) {
    *out++ = PROLOGUE_1;
    *out++ = PROLOGUE_2;
    *out++ = mark;
    return out;
}

uint8_t* put_epilogue(uint8_t* out) {
    for (uint8_t byte : EPILOGUE)
        *out++ = byte;
    return out;
}

uint8_t* put_four_and_four(uint8_t* out, uint8_t value) {
    *out++ = static_cast<uint8_t>((value >> 1) | 0xAA);
    *out++ = static_cast<uint8_t>(value | 0xAA);
    return out;
}

uint8_t four_and_four(const uint8_t* in) {
    return static_cast<uint8_t>(((in[0] << 1) | 1) & in[1]);
}

uint8_t* put_address_field(uint8_t* out, uint8_t track, uint8_t sector) {
    out = put_prologue(out, ADDRESS_MARK);
    out = put_four_and_four(out, DISK_VOLUME);
    out = put_four_and_four(out, track);
    out = put_four_and_four(out, sector);
    out = put_four_and_four(out, static_cast<uint8_t>(DISK_VOLUME ^ track ^ sector));
    return put_epilogue(out);
}

// Writes aux[count-1] … aux[0], main[0] … main[255] XOR-chained, then the checksum nibble.
// Every value is below the table's size.
uint8_t* put_chained(uint8_t* out, const uint8_t* main, const uint8_t* aux, int aux_count,
                     const uint8_t* table) {
    uint8_t previous = 0;
    for (int k = aux_count - 1; k >= 0; --k) {
        *out++ = table[aux[k] ^ previous];
        previous = aux[k];
    }
    for (int i = 0; i < SECTOR_BYTES; ++i) {
        *out++ = table[main[i] ^ previous];
        previous = main[i];
    }
    *out++ = table[previous];
    return out;
}

// Reads the chained values back in the order put_chained wrote them; returns the last one,
// which the checksum nibble after them carries.
uint8_t get_chained(const uint8_t* in, uint8_t* main, uint8_t* aux, int aux_count,
                    const std::array<uint8_t, 256>& values) {
    uint8_t previous = 0;
    for (int k = aux_count - 1; k >= 0; --k)
        previous = aux[k] = values[*in++] ^ previous;
    for (int i = 0; i < SECTOR_BYTES; ++i)
        previous = main[i] = values[*in++] ^ previous;
    return previous;
}

uint8_t* put_data_16(uint8_t* out, const uint8_t* data, uint8_t* work) {
    uint8_t* main = work;
    uint8_t* aux = work + SECTOR_BYTES;
    for (int i = 0; i < SECTOR_BYTES; ++i)
        main[i] = data[i] >> 2;
    for (int k = 0; k < AUX_16; ++k) {
        const uint8_t a = data[(1 - k) & 0xFF];
        const uint8_t b = data[(171 - k) & 0xFF];
        const uint8_t c = data[(85 - k) & 0xFF];
        aux[k] = static_cast<uint8_t>((a & 1) << 5 | (a & 2) << 3 | (b & 1) << 3 | (b & 2) << 1 |
                                      (c & 1) << 1 | (c & 2) >> 1);
    }
    return put_chained(out, main, aux, AUX_16, six_and_two_table.data());
}

// Two low bits stored swapped in an auxiliary value, back into a byte's bits 1 and 0.
constexpr uint8_t low_pair(uint8_t aux, int shift) {
    return static_cast<uint8_t>(((aux >> shift) & 1) << 1 | ((aux >> (shift + 1)) & 1));
}

// Returns the value the checksum nibble should carry.
uint8_t get_data_16(const uint8_t* in, uint8_t* data, uint8_t* work) {
    uint8_t* main = work;
    uint8_t* aux = work + SECTOR_BYTES;
    const uint8_t checksum = get_chained(in, main, aux, AUX_16, six_and_two_values);
    for (int k = 0; k < AUX_16; ++k) {
        const int c = (85 - k) & 0xFF;
        const int b = (171 - k) & 0xFF;
        const int a = (1 - k) & 0xFF;
        data[c] = static_cast<uint8_t>(main[c] << 2 | low_pair(aux[k], 0));
        data[b] = static_cast<uint8_t>(main[b] << 2 | low_pair(aux[k], 2));
        data[a] = static_cast<uint8_t>(main[a] << 2 | low_pair(aux[k], 4));
    }
    return checksum;
}

uint8_t* put_data_13(uint8_t* out, const uint8_t* data, uint8_t* work) {
    uint8_t* main = work;
    uint8_t* aux = work + SECTOR_BYTES;
    for (int i = 0; i < SECTOR_BYTES; ++i)
        main[i] = data[i] >> 3;
    for (int group = 0; group < 51; ++group) {
        for (int bit = 0; bit < 3; ++bit) {
            uint8_t value = 0;
            for (int m = 0; m < 5; ++m)
                value |= static_cast<uint8_t>(((data[5 * group + m] >> bit) & 1) << m);
            aux[3 * group + bit] = value;
        }
    }
    aux[AUX_13 - 1] = data[SECTOR_BYTES - 1] & 7;
    return put_chained(out, main, aux, AUX_13, five_and_three_table.data());
}

uint8_t get_data_13(const uint8_t* in, uint8_t* data, uint8_t* work) {
    uint8_t* main = work;
    uint8_t* aux = work + SECTOR_BYTES;
    const uint8_t checksum = get_chained(in, main, aux, AUX_13, five_and_three_values);
    for (int group = 0; group < 51; ++group) {
        for (int m = 0; m < 5; ++m) {
            uint8_t low = 0;
            for (int bit = 0; bit < 3; ++bit)
                low |= static_cast<uint8_t>(((aux[3 * group + bit] >> m) & 1) << bit);
            data[5 * group + m] = static_cast<uint8_t>(main[5 * group + m] << 3 | low);
        }
    }
    data[SECTOR_BYTES - 1] =
        static_cast<uint8_t>(main[SECTOR_BYTES - 1] << 3 | (aux[AUX_13 - 1] & 7));
    return checksum;
}

// Index of the next $D5 $AA that is followed by $96 or $AD, at or after from; -1 when the
// track ends first.
int find_prologue(const uint8_t* nibbles, int length, int from) {
    for (int i = from; i + 2 < length; ++i) {
        if (nibbles[i] == PROLOGUE_1 && nibbles[i + 1] == PROLOGUE_2 &&
            (nibbles[i + 2] == ADDRESS_MARK || nibbles[i + 2] == DATA_MARK))
            return i;
    }
    return -1;
}

} // namespace

void encode_track(uint8_t track, int sectors, bool thirteen_sector, const uint8_t* source,
                  uint8_t* destination, uint8_t* work, const SectorOrder& order) {
    uint8_t* out = put_gap(destination, LEADING_GAP);
    for (int physical = 0; physical < sectors; ++physical) {
        const uint8_t* data = source + file_sector(physical, thirteen_sector, order) * SECTOR_BYTES;
        out = put_address_field(out, track, static_cast<uint8_t>(physical));
        out = put_gap(out, FIELD_GAP);
        out = put_prologue(out, DATA_MARK);
        out = thirteen_sector ? put_data_13(out, data, work) : put_data_16(out, data, work);
        out = put_epilogue(out);
        out = put_gap(out, FIELD_GAP);
    }
}

// A data field counts only under the address field right before it: meeting another address
// field first abandons the sector, and a field cut off by the end of the track is not stored.
uint16_t decode_track(const uint8_t* nibbles, int length, bool thirteen_sector,
                      uint8_t* destination, uint8_t* work, const SectorOrder& order) {
    const int sectors = thirteen_sector ? SECTORS_13 : SECTORS_16;
    const int data_nibbles = thirteen_sector ? DATA_NIBBLES_13 : DATA_NIBBLES_16;
    const auto& values = thirteen_sector ? five_and_three_values : six_and_two_values;
    uint16_t good = 0;
    int i = 0;
    for (;;) {
        i = find_prologue(nibbles, length, i);
        if (i < 0) return good;
        if (nibbles[i + 2] != ADDRESS_MARK) {
            i += 3;
            continue;
        }
        i += 3;
        if (i + ADDRESS_BODY > length) return good;
        const int sector = four_and_four(nibbles + i + 4);
        i += ADDRESS_BODY;
        if (sector >= sectors) continue;
        const int data = find_prologue(nibbles, length, i);
        if (data < 0) return good;
        if (nibbles[data + 2] != DATA_MARK) {
            i = data;
            continue;
        }
        i = data + 3;
        if (i + data_nibbles > length) return good;
        uint8_t* place = destination + file_sector(sector, thirteen_sector, order) * SECTOR_BYTES;
        const uint8_t checksum = thirteen_sector ? get_data_13(nibbles + i, place, work)
                                                 : get_data_16(nibbles + i, place, work);
        // The checksum only sorts stored sectors into good and bad; one cut off is stored too.
        const int checksum_at = i + data_nibbles;
        if (checksum_at < length && values[nibbles[checksum_at]] == checksum)
            good |= static_cast<uint16_t>(1u << sector);
    }
}

} // namespace kelvaron
