/*
 * Sets up a folder with ROM images and optionally a demo disk, runs the headless program on a
 * script there, and turns its memory dump into readable text rows.
 */
#include "firmware/firmware_fixture.h"

#include <filesystem>
#include <fstream>

namespace kelvaron::test {
namespace {

std::string firmware_file(const std::string& name) {
    return std::string(KELVARON_FIRMWARE_DIR) + "/" + name;
}

} // namespace

// Rows are interleaved: row 9 on page 0x400 gives 0x400 + 0x80 + 0x28 = 0x4A8.
uint16_t text_row_address(int row, uint16_t page) {
    return static_cast<uint16_t>(page + (row % 8) * 0x80 + (row / 8) * 0x28);
}

std::string text_row(const std::vector<uint8_t>& memory, int row, uint16_t page) {
    std::string text;
    const uint16_t start = text_row_address(row, page);
    for (int column = 0; column < 40; ++column) {
        // Screen codes $00-$1F and $40-$5F are letters in inverse or flashing form.
        uint8_t code = memory.at(start + column) & 0x3F;
        // 0xC1 masks to 0x01 and becomes 'A'; 0xA0 masks to 0x20 and stays a space.
        text += static_cast<char>(code < 0x20 ? code + 0x40 : code);
    }
    // On a blank row npos + 1 wraps to 0, giving an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

void FirmwareFolder::SetUp() {
    for (const char* rom : {"iip.img", "dsk.img", "ser.img"})
        std::filesystem::copy_file(firmware_file(rom), folder.path() / rom);
}

void FirmwareFolder::insert_demo_disk() const {
    // Throws if called twice, since copy_file refuses an existing target.
    std::filesystem::copy_file(firmware_file("demo.dsk"), folder.path() / "AADisk6.dsk");
}

std::vector<uint8_t> FirmwareFolder::demo_disk() const {
    std::ifstream in(firmware_file("demo.dsk"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramRun FirmwareFolder::run_script(const std::string& script,
                                      const std::vector<std::string>& extra) {
    // The temporary stream closes at the semicolon, so the script is flushed before the program
    // starts.
    std::ofstream("script.txt") << script;
    std::vector<std::string> arguments{"--script", "script.txt"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back("I");
    ProgramRun run = run_program(built_program("kelvaron-headless"), arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run;
}

std::vector<uint8_t> FirmwareFolder::memory(const std::string& dump) const {
    std::vector<uint8_t> bytes = folder.read(dump);
    // Pads or cuts to 64 KB.
    bytes.resize(65536);
    return bytes;
}

std::string boot_demo_script() {
    return "wait 1500\n";
}

} // namespace kelvaron::test
