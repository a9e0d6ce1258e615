// make_disk: builds the demo disk, a 16-sector image of 35 tracks in DOS 3.3 sector order.
// Physical sector 0 of track 0 holds the boot sector; physical sectors 1-15 of track 0
// hold the demo program, one page each, in the order the boot sector loads them. The
// file sector of each physical sector comes from the drive's own interleave table.
#include "cards/disk/nibble_codec.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr std::size_t TRACKS = 35;
constexpr std::size_t IMAGE_BYTES = TRACKS * kelvaron::TRACK_BYTES_16;
constexpr std::size_t PROGRAM_PAGES = kelvaron::SECTORS_16 - 1;

bool read_file(const char* path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void place(std::vector<char>& image, std::size_t physical, const char* page) {
    const std::size_t offset = kelvaron::sector_order[physical] * kelvaron::SECTOR_BYTES;
    std::copy(page, page + kelvaron::SECTOR_BYTES, image.begin() + static_cast<long>(offset));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_disk BOOT_SECTOR PROGRAM OUTPUT.dsk\n");
        return 2;
    }
    std::vector<char> boot;
    std::vector<char> program;
    if (!read_file(argv[1], boot) || boot.size() != kelvaron::SECTOR_BYTES) {
        std::fprintf(stderr, "make_disk: %s must hold exactly one sector\n", argv[1]);
        return 1;
    }
    if (!read_file(argv[2], program) || program.size() != PROGRAM_PAGES * kelvaron::SECTOR_BYTES) {
        std::fprintf(stderr, "make_disk: %s must hold exactly %zu sectors\n", argv[2],
                     PROGRAM_PAGES);
        return 1;
    }
    std::vector<char> image(IMAGE_BYTES, 0);
    place(image, 0, boot.data());
    for (std::size_t page = 0; page < PROGRAM_PAGES; ++page)
        place(image, page + 1, program.data() + page * kelvaron::SECTOR_BYTES);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out) {
        std::fprintf(stderr, "make_disk: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
