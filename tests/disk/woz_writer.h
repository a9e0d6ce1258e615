// A small WOZ writer for the tests: nibble tracks become bit streams with 10-bit sync bytes in
// their gaps, each track a little longer than the one before, some started in the middle of a
// sector; the quarter-track map points the neighbours of each whole track at it, and the track
// records lie in reverse order, so that only a reader that follows the map finds them.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvaron::disk_test {

struct WozOptions {
    int version = 2;
    uint8_t disk_type = 1;
    // Start the odd tracks' bit streams this many nibbles into the track (0: at its start).
    int odd_track_rotation = 0;
    // Extra 10-bit sync bytes at the end of track t: t × this.
    int extra_sync_per_track = 0;
    // A FLUX chunk that claims track 0, whose map entry is then left empty.
    bool flux_track_0 = false;
};

// tracks[t]: the nibbles of whole track t (empty: no track).
std::vector<uint8_t> woz_image(const std::vector<std::vector<uint8_t>>& tracks,
                               const WozOptions& options = {});

// The bit stream the writer makes of a nibble track: most significant bit first, runs of five
// or more $FF written as 10-bit sync bytes. Returns the bit count.
uint32_t bits_of_nibbles(const std::vector<uint8_t>& nibbles, int extra_sync,
                         std::vector<uint8_t>& bits);

} // namespace kelvaron::disk_test
