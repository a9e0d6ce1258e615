// WOZ images (versions 1 and 2) of 5.25-inch disks, turned into the nibble tracks the drive
// reads: each whole track's bit stream goes through the controller's shift register once
// around; the nibbles of that turn, begun after their longest run of sync bytes, are padded
// with $FF to a nibble image's track length.
// Left out: writing WOZ images (a bit stream rebuilt from nibbles would not be the same disk),
// half and quarter tracks (whole track t is quarter track 4t), flux tracks and 3.5-inch disks.
#pragma once

#include "cards/disk/nibble_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaron {

// The whole tracks the 160 quarter-track entries of the map reach.
constexpr int WOZ_TRACKS = 40;
constexpr std::size_t WOZ_TRACKS_BYTES = WOZ_TRACKS * NIBBLE_TRACK_BYTES;
// Far more than any 5.25-inch image takes (160 track entries of up to 64 KB of bits each).
constexpr std::size_t WOZ_MAX_FILE_BYTES = 16u << 20;

struct WozResult {
    // Empty when the image is accepted; else what is wrong with it.
    std::string error;
    // One more than the last track the map gives a bit stream.
    int tracks_used = 0;
};

// A size no WOZ image of a 5.25-inch disk has, or nothing.
std::string woz_size_error(std::size_t size);

// Fills tracks (WOZ_TRACKS_BYTES bytes) with the image's nibble tracks, NIBBLE_TRACK_BYTES
// each, every one starting right after its longest gap; a track the map leaves out is all
// $FF.
WozResult read_woz(const uint8_t* file, std::size_t size, uint8_t* tracks);

// One turn of a bit stream (most significant bit first) as the shift register reads it: bits
// shift in from the right, and a nibble is complete when the top bit is set, which empties the
// register. The turn is read twice, so the nibble crossing the stream's end is framed as on
// the spinning disk, and the second turn is kept. Returns the number of nibbles of one turn;
// only the first capacity of them are stored.
int nibbles_from_bits(const uint8_t* bits, uint32_t bit_count, uint8_t* out, int capacity);

} // namespace kelvaron
