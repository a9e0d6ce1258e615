// Image opening and track loading on arbitrary files. The first byte picks the file name's
// extension (which picks the image type, whatever types the drives know), the drive's type
// setting, whether the image is write-protected, and whether the name is a folder instead of
// a file; the rest is the file. Drive 1 then takes the image as the drive panel gives it one
// and goes over a set of tracks through the controller's switches, as a program would: a
// whole turn read on each, some nibbles of the file written, a step on (which writes the
// track back), and at the end the motor stopped.
#include "bus/memory.h"
#include "cards/disk/drives.h"
#include "sandbox.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kelvaron;

namespace {

namespace fs = std::filesystem;

constexpr const char* EXTENSIONS[] = {".dsk", ".do", ".po", ".d13", ".nib", ".2mg", ".woz", ".NIB"};
constexpr uint16_t PHASE_ON = 0xC0E1;
constexpr uint16_t MOTOR_OFF = 0xC0E8;
constexpr uint16_t MOTOR_ON = 0xC0E9;
constexpr uint16_t SELECT_DRIVE_1 = 0xC0EA;
constexpr uint16_t SHIFT = 0xC0EC;
constexpr uint16_t LATCH = 0xC0ED;
constexpr uint16_t READ_MODE = 0xC0EE;
constexpr uint16_t WRITE_MODE = 0xC0EF;
// More than the longest track, so that each read goes once round.
constexpr int NIBBLES_PER_TURN = 6700;
constexpr int NIBBLES_WRITTEN = 420;
// Half-tracks: the first tracks, an odd half-track, the end of a 35-track image, past it, and
// the last the head reaches.
constexpr std::array<int, 8> HALF_TRACKS = {0, 2, 3, 34, 68, 70, 78, 159};

// Steps the selected drive's head to the half-track, one phase at a time.
void seek(Machine& m, int& phase, int& head, int target) {
    while (head != target) {
        phase = (phase + (target > head ? 1 : 3)) & 3;
        const int reached = read_byte(m, static_cast<uint16_t>(PHASE_ON + 2 * phase));
        if (reached == head) return; // the head stops at its end
        head = reached;
    }
}

void give_image(Machine& m, const std::string& name, bool nibbles) {
    auto& buffer = main_disk(m).image_name_buffer;
    std::fill(buffer.begin(), buffer.end(), '\0');
    std::memcpy(buffer.data(), name.data(), name.size());
    set_image_name(m, main_disk(m), 0);
    main_disk(m).image_format_setting[0] = nibbles ? 1 : 0;
    open_image(m, main_disk(m), 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::enter_sandbox(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    const std::string name = std::string("image") + EXTENSIONS[choice & 7];
    std::error_code ignored;
    fs::remove_all(name, ignored);
    if (choice & 0x20) {
        fs::create_directory(name);
    } else {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        if (choice & 0x10)
            fs::permissions(
                name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
    }

    fuzz::StartedMachine started;
    Machine& m = started.m();
    give_image(m, name, (choice & 0x08) != 0);
    read_byte(m, MOTOR_ON);
    read_byte(m, SELECT_DRIVE_1);
    int phase = 0;
    int head = 0;
    for (const int half_track : HALF_TRACKS) {
        seek(m, phase, head, half_track);
        read_byte(m, READ_MODE);
        for (int i = 0; i < NIBBLES_PER_TURN; ++i)
            read_byte(m, SHIFT);
        read_byte(m, WRITE_MODE);
        for (int i = 0; i < NIBBLES_WRITTEN && size > 1; ++i) {
            write_byte(m, LATCH, data[1 + (half_track * 97 + i) % (size - 1)]);
            read_byte(m, SHIFT);
        }
        read_byte(m, READ_MODE);
    }
    read_byte(m, MOTOR_OFF);
    close_image(m, main_disk(m), 0);
    fs::remove_all(name, ignored);
    return 0;
}
