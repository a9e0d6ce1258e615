/*
 * Turns a cc65 program file into a bootable disk image in two steps. read_apple_single picks the
 * program's bytes and load address out of the AppleSingle container; program_disk cuts them into
 * 256-byte pages and lays them out behind the boot sector. Page $08 is stored last, since its
 * first byte says that no more sectors follow. slot_offset has to follow the order the boot sector
 * reads in, or the pages would load into the wrong places.
 */
#include "programs/program_disk.h"

#include "cards/disk/nibble_codec.h"

#include <algorithm>
#include <array>

namespace kelvaron::test {
namespace {

constexpr int TRACKS = 35;
constexpr uint32_t APPLE_SINGLE_MAGIC = 0x00051600;
constexpr uint32_t DATA_FORK = 1;
constexpr uint32_t PRODOS_FILE_INFO = 11;
constexpr uint16_t PROGRAM_START = 0x0803;
// $0800-$0802 of the last page loaded: no more sectors, then two NOPs into the program.
constexpr std::array<uint8_t, 3> FIRST_PAGE_HEAD{0x00, 0xEA, 0xEA};
// The boot sector's byte that holds the number of pages after the first.
constexpr std::size_t OTHER_PAGES_OFFSET = 0xFF;
// The order the boot sector reads each track's physical sectors in.
constexpr std::array<int, 16> SLOT_ORDER{0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13};

// Does no bounds check: the caller makes sure that at + count lies within the bytes.
uint32_t big_endian(const std::vector<uint8_t>& bytes, std::size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// Slot k's place in the image: track 0 from its second slot on, then whole tracks.
std::size_t slot_offset(int slot) {
    // Index 0 is the boot sector, so slot 0 is index 1: physical sector 3, file sector 6. Slot 15
    // is index 16, the first sector read on track 1.
    const int index = slot + 1;
    const int track = index / SECTORS_16;
    const int physical = SLOT_ORDER[index % SECTORS_16];
    return (static_cast<std::size_t>(track) * SECTORS_16 + sector_order[physical]) * SECTOR_BYTES;
}

} // namespace

std::optional<AppleProgram> read_apple_single(const std::vector<uint8_t>& file) {
    constexpr std::size_t HEADER = 26;
    constexpr std::size_t ENTRY = 12;
    if (file.size() < HEADER || big_endian(file, 0, 4) != APPLE_SINGLE_MAGIC) return {};
    const uint32_t entries = big_endian(file, 24, 2);
    if (file.size() < HEADER + entries * ENTRY) return {};
    std::optional<std::vector<uint8_t>> data;
    std::optional<uint16_t> load_address;
    for (uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = HEADER + i * ENTRY;
        const uint32_t id = big_endian(file, at, 4);
        const uint32_t offset = big_endian(file, at + 4, 4);
        const uint32_t length = big_endian(file, at + 8, 4);
        // Testing the offset first keeps the subtraction from wrapping; offset + length could
        // overflow 32 bits and pass.
        if (offset > file.size() || length > file.size() - offset) return {};
        if (id == DATA_FORK) {
            data.emplace(file.begin() + offset, file.begin() + offset + length);
        } else if (id == PRODOS_FILE_INFO && length >= 8) {
            // The auxiliary type is the second four bytes of the entry, hence the length of at
            // least 8; the address is its low 16 bits.
            load_address = static_cast<uint16_t>(big_endian(file, offset + 4, 4));
        }
    }
    if (!data || !load_address) return {};
    return AppleProgram{*load_address, std::move(*data)};
}

ProgramDisk program_disk(const std::vector<uint8_t>& boot_sector, const AppleProgram& program) {
    if (boot_sector.size() != SECTOR_BYTES) return {{}, "the boot sector is not one sector"};
    if (program.load_address != PROGRAM_START) return {{}, "the program does not load at $0803"};
    std::vector<uint8_t> pages(FIRST_PAGE_HEAD.begin(), FIRST_PAGE_HEAD.end());
    pages.insert(pages.end(), program.bytes.begin(), program.bytes.end());
    // Rounds up to whole pages: two program bytes and the head make 5, and (5 + 255) / 256 is one
    // page.
    pages.resize((pages.size() + SECTOR_BYTES - 1) / SECTOR_BYTES * SECTOR_BYTES, 0);
    const int page_count = static_cast<int>(pages.size() / SECTOR_BYTES);
    // Pages $08 to $95 make 142 at most, so the count also fits the boot sector's single byte.
    if (page_count > 0x96 - 0x08) return {{}, "the program runs past HIMEM"};

    std::vector<uint8_t> image(static_cast<std::size_t>(TRACKS) * TRACK_BYTES_16, 0);
    std::copy(boot_sector.begin(), boot_sector.end(), image.begin());
    image[OTHER_PAGES_OFFSET] = static_cast<uint8_t>(page_count - 1);
    // Pages $09 on in slots 0 on, then page $08 in the slot after them.
    for (int page = 1; page <= page_count; ++page) {
        // Three pages go into slots 0, 1 and 2 as sources 1, 2 and 0; a single page is source 0 in
        // slot 0.
        const int source = page == page_count ? 0 : page;
        const auto first = pages.begin() + static_cast<long>(source) * SECTOR_BYTES;
        std::copy(first, first + SECTOR_BYTES,
                  image.begin() + static_cast<long>(slot_offset(page - 1)));
    }
    return {std::move(image), {}};
}

} // namespace kelvaron::test
