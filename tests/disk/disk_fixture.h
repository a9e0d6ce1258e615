// Scaffolding for the Disk II tests: a scratch working folder (the controller opens its files
// by plain name), a headless host whose seek, read, write and close can be made to fail, and a
// machine on it with the controller's switches at hand. The host counts writes and clicks.
#pragma once

#include "support/machine_fixture.h"

#include "bus/memory.h"
#include "cards/disk/nibble_codec.h"
#include "hosts/headless/headless_platform.h"
#include "machine/machine.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvaron::disk_test {

using Bytes = std::vector<uint8_t>;

using ScratchDirectory = test::ScratchFolder;

void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_bytes(const std::filesystem::path& path);
Bytes random_bytes(std::size_t count, unsigned seed);

// The nibbles of one track, and the bytes a track decodes to over a given start.
Bytes encoded(const Bytes& track_bytes, uint8_t track, bool thirteen_sector = false);
Bytes decoded(const Bytes& nibbles, Bytes over, bool thirteen_sector = false);

// Where the data field of a physical sector begins: its $D5 $AA $AD prologue.
constexpr int data_field_start(int physical, bool thirteen_sector = false) {
    return 64 + physical * (thirteen_sector ? 447 : 379) + 14 + 8;
}

class DiskTestPlatform : public HeadlessPlatform {
  public:
    bool fail_seek = false;
    bool fail_read = false;
    // As on a full disk: every write and close reports an error.
    bool fail_write = false;
    bool fail_close = false;
    int writes = 0;
    int clicks = 0;

    bool file_seek(int handle, long offset) override {
        return !fail_seek && HeadlessPlatform::file_seek(handle, offset);
    }
    long file_read(int handle, void* buffer, std::size_t count) override {
        return fail_read ? -1 : HeadlessPlatform::file_read(handle, buffer, count);
    }
    void speaker_click(uint64_t cycle) override {
        ++clicks;
        HeadlessPlatform::speaker_click(cycle);
    }
    long file_write(int handle, const void* buffer, std::size_t count) override {
        ++writes;
        return fail_write ? -1 : HeadlessPlatform::file_write(handle, buffer, count);
    }
    bool file_close_checked(int handle) override {
        return HeadlessPlatform::file_close_checked(handle) && !fail_close;
    }
};

constexpr uint16_t PHASE_OFF = 0xC0E0;
constexpr uint16_t PHASE_ON = 0xC0E1;
constexpr uint16_t MOTOR_OFF = 0xC0E8;
constexpr uint16_t MOTOR_ON = 0xC0E9;
constexpr uint16_t SELECT_1 = 0xC0EA;
constexpr uint16_t SELECT_2 = 0xC0EB;
constexpr uint16_t SHIFT = 0xC0EC;
constexpr uint16_t LOAD_LATCH = 0xC0ED;
constexpr uint16_t READ_MODE = 0xC0EE;
constexpr uint16_t WRITE_MODE = 0xC0EF;

// A machine in a scratch folder that holds "dsk.img"; the controller starts with start().
struct DiskMachine {
    ScratchDirectory directory;
    DiskTestPlatform host;
    Machine m{host};

    DiskMachine();
    std::optional<int> start();
    DiskDrive& drive(int index) { return main_disk(m).controller.drives[index]; }
    uint8_t read(uint16_t address) { return read_byte(m, address); }
    void phase_on(int phase) { read(static_cast<uint16_t>(PHASE_ON + 2 * phase)); }
    // Writes the nibbles in write mode, as the Apple's write loop does, and returns to read mode.
    void write_nibbles(const uint8_t* nibbles, std::size_t count);
};

} // namespace kelvaron::disk_test
