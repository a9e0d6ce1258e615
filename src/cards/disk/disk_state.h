// State of the Disk II controller and its two drives: the drive records, the shared track and
// scratch buffers, and the names and type settings that the drive panels edit.
#pragma once

#include "bus/bus_state.h"
#include "cards/disk/nibble_codec.h"

#include <array>
#include <cstdint>

namespace kelvaron {

constexpr uint8_t FORMAT_SECTORS = 0;
constexpr uint8_t FORMAT_NIBBLES = 1;

// Drive status flags.
constexpr uint8_t DS_13_SECTOR = 0x01;
constexpr uint8_t DS_WRITE_PROTECTED = 0x02;
constexpr uint8_t DS_DISK_PRESENT = 0x04;
constexpr uint8_t DS_MOTOR_ON = 0x08;
constexpr uint8_t DS_WRITE_MODE = 0x10;
constexpr uint8_t DS_TRACK_MODIFIED = 0x20;
constexpr uint8_t DS_TRACK_LOADED = 0x40;

constexpr int DRIVE_COUNT = 2;
// Room for a host path: the panel's editor takes names of up to 63 characters, the settings
// and scripts longer paths.
constexpr int IMAGE_NAME_SIZE = 4096;
constexpr int IMAGE_NAME_BUFFER_SIZE = IMAGE_NAME_SIZE;
constexpr int NIBBLE_BUFFER_SIZE = NIBBLE_TRACK_BYTES;
constexpr int TRACK_DATA_BUFFER_SIZE = 8192;
constexpr int NO_FILE = -1;
constexpr int HALF_TRACK_LIMIT = 159;

// Where an image keeps its tracks, beyond the headerless images of DOS order.
struct ImageLayout {
    // Sector images: ProDOS block order instead of DOS order.
    bool prodos_order = false;
    // Bytes before track 0 (a 2IMG header).
    uint32_t data_offset = 0;
    // Tracks the data area holds; 0: the file's tracks run on, and writing extends it.
    uint8_t data_tracks = 0;
    // The tracks are held in DiskState::held_tracks (a WOZ image), not read from the file.
    bool held = false;
};

struct DiskDrive {
    uint8_t image_format = FORMAT_SECTORS;
    std::array<char, IMAGE_NAME_SIZE> image_name{};
    uint8_t status = 0;
    uint8_t last_phase = 0;
    uint8_t head_position = 0;
    uint8_t write_latch = 0;
    int file = NO_FILE;
    uint16_t nibble_position = 0;
    uint16_t track_length = TRACK_LENGTH_16;
    uint16_t track_bytes = TRACK_BYTES_16;
    uint8_t sectors_per_track = SECTORS_16;
    // NIBBLE_BUFFER_SIZE bytes inside DiskState::drive_buffers_block.
    uint8_t* nibble_buffer = nullptr;
    ImageLayout layout;
    // A failed write-back of this image was reported; one line per opened image.
    bool write_failure_reported = false;
};

struct DiskController {
    int selected_drive = 0;
    std::array<DiskDrive, DRIVE_COUNT> drives{};
};

struct DiskState {
    bool initialised = false;
    MemoryBlock work_block;
    MemoryBlock track_data_block;
    MemoryBlock drive_buffers_block;
    // The codec's scratch area and the file bytes of one track on their way in and out.
    uint8_t* sector_work_area = nullptr;
    uint8_t* track_data_buffer = nullptr;
    DiskController controller;
    // Lent to the bus (Bus::disk_timing) by the first Disk II of the machine.
    DiskTiming timing;
    std::array<uint8_t, DRIVE_COUNT> image_format_setting{};
    std::array<char, IMAGE_NAME_BUFFER_SIZE> image_name_buffer{};
    // The nibble tracks of a drive's WOZ image, reserved when it opens.
    std::array<MemoryBlock, DRIVE_COUNT> held_tracks;
    // A write-back failed during this run: the run ends with exit code 1.
    bool write_failed = false;
};

} // namespace kelvaron
