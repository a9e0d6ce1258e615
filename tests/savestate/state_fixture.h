// A machine started in the test itself on the project's firmware and demo disk, driven by
// script lines as kelvaron-headless runs them, and what the determinism tests compare: the
// memory image, the adapter's memory, the speaker since the last save or load, the Language
// Card's RAM, the disk image, and the whole state as a save state file holds it.
#pragma once

#include "firmware/firmware_fixture.h"
#include "hosts/headless/headless_platform.h"
#include "machine/machine.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvaron::test {

struct Dumps {
    std::vector<uint8_t> memory;
    std::vector<uint8_t> adapter;
    std::vector<int16_t> audio;
    std::vector<uint8_t> language_card_ram;
    std::vector<uint8_t> disk_image;
    std::vector<uint8_t> state;

    bool operator==(const Dumps&) const = default;
};

// Where two dumps first differ, for the failure message.
std::string first_difference(const Dumps& a, const Dumps& b);

// Script lines for a minute of the demo from its menu: page flips, the scale on the speaker,
// the disk write and read-back, the high-resolution page with dual page switched, typed keys,
// the paddles from the keypad joystick.
std::string demo_minute();

class StartedMachine : public FirmwareFolder {
  protected:
    void SetUp() override;

    // Starts a machine in this folder with the option letters, on a new host (this one, if
    // given), after the shutdown of the one before (SetUp starts one with "I" and the EGA).
    void start_machine(const std::string& letters = "I", AdapterChoice adapter = AdapterChoice::ega,
                       std::unique_ptr<HeadlessPlatform> new_host = nullptr);
    Machine& m() { return *machine; }
    // Runs the lines through the script's own commands.
    void script(const std::string& lines);
    Dumps dumps();

    std::unique_ptr<HeadlessPlatform> host;
    std::unique_ptr<Machine> machine;
};

} // namespace kelvaron::test
