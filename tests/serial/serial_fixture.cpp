/*
 * Supplies ROM images for the serial tests and sets up a machine around one, keeping only a raw
 * pointer to the fake device because the host takes ownership.
 */
#include "serial/serial_fixture.h"

#include <fstream>

namespace kelvaron::test {

std::vector<uint8_t> built_serial_rom() {
    std::ifstream in(std::string(KELVARON_FIRMWARE_DIR) + "/ser.img", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> patterned_rom(std::size_t size) {
    std::vector<uint8_t> rom(size);
    // Adding i >> 8 sets pages apart: offset 0 holds 0, offset 256 holds 1.
    for (std::size_t i = 0; i < size; ++i)
        rom[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return rom;
}

SerialMachine::SerialMachine(bool with_device, const std::vector<uint8_t>& rom) {
    folder.write("ser.img", rom);
    if (with_device) {
        auto fake = std::make_unique<FakeSerialDevice>();
        device = fake.get();
        hm.host.set_serial_device(std::move(fake));
    }
}

} // namespace kelvaron::test
