/*
 * Files, seeded data and track codec calls for the disk tests, with the start-up and write loop of
 * their machine. A test writes its images, calls start() for the card in slot 6, then works the
 * switches.
 */
#include "disk_fixture.h"

#include "bus/slots.h"
#include "shell/startup.h"

#include <atomic>
#include <fstream>
#include <random>
#include <unistd.h>

namespace kelvaron::disk_test {

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same seed gives the same bytes, and a longer run begins with the shorter one, so tests can
// rebuild what a file held.
Bytes random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(generator());
    return bytes;
}

Bytes encoded(const Bytes& track_bytes, uint8_t track, bool thirteen_sector) {
    Bytes nibbles(static_cast<std::size_t>(track_length_for(thirteen_sector)));
    uint8_t work[SECTOR_WORK_AREA_SIZE];
    encode_track(track, thirteen_sector ? SECTORS_13 : SECTORS_16, thirteen_sector,
                 track_bytes.data(), nibbles.data(), work);
    return nibbles;
}

// The codec writes into the copy in over, so a sector it cannot find keeps the bytes passed in.
Bytes decoded(const Bytes& nibbles, Bytes over, bool thirteen_sector) {
    uint8_t work[SECTOR_WORK_AREA_SIZE];
    decode_track(nibbles.data(), static_cast<int>(nibbles.size()), thirteen_sector, over.data(),
                 work);
    return over;
}

DiskMachine::DiskMachine() {
    reserve_memory_image(m);
    write_bytes("dsk.img", random_bytes(256, 6));
}

std::optional<int> DiskMachine::start() {
    return test::card_start(m, 6);
}

void DiskMachine::write_nibbles(const uint8_t* nibbles, std::size_t count) {
    read(WRITE_MODE);
    for (std::size_t i = 0; i < count; ++i) {
        // Loading the latch stores nothing yet; the SHIFT read after it puts the nibble on the
        // track.
        write_byte(m, LOAD_LATCH, nibbles[i]);
        read(SHIFT);
    }
    read(READ_MODE);
}

} // namespace kelvaron::disk_test
