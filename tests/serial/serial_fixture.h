// A machine whose slot 2 card has started in a scratch folder, with a serial device that
// records what the card does with it and feeds it bytes and modem lines.
#pragma once

#include "bus/memory.h"
#include "cards/serial/serial_card.h"
#include "support/machine_fixture.h"

#include <deque>
#include <memory>
#include <vector>

namespace kelvaron::test {

class FakeSerialDevice : public SerialDevice {
  public:
    void configure(const SerialLineSettings& line) override { configured.push_back(line); }
    void set_modem_outputs(bool dtr, bool rts) override {
        dtr_on = dtr;
        rts_on = rts;
        ++output_calls;
    }
    SerialModemInputs modem_inputs() override {
        ++modem_calls;
        return inputs;
    }
    std::optional<SerialReceived> receive() override {
        ++receive_calls;
        if (incoming.empty()) return std::nullopt;
        const SerialReceived byte = incoming.front();
        incoming.pop_front();
        return byte;
    }
    void send(uint8_t byte) override { sent.push_back(byte); }
    void wait(int) override {}

    void queue(const std::vector<uint8_t>& bytes) {
        for (const uint8_t b : bytes)
            incoming.push_back({b});
    }

    SerialModemInputs inputs{true, true, true, false};
    std::deque<SerialReceived> incoming;
    std::vector<uint8_t> sent;
    std::vector<SerialLineSettings> configured;
    bool dtr_on = false;
    bool rts_on = false;
    int output_calls = 0;
    int modem_calls = 0;
    int receive_calls = 0;
};

// The built ROM, or any 2 KB of our own.
std::vector<uint8_t> built_serial_rom();
std::vector<uint8_t> patterned_rom(std::size_t size);

struct SerialMachine {
    ScratchFolder folder;
    HeadlessMachine hm;
    FakeSerialDevice* device = nullptr;

    // with_device: the host offers the fake device; rom: the ser.img to write.
    explicit SerialMachine(bool with_device = true,
                           const std::vector<uint8_t>& rom = patterned_rom(SSC_ROM_SIZE));

    Machine& m() { return hm.m(); }
    SerialCardState& card() { return (*serial_card_state(hm.m())); }
    // Runs the card's start-up, as the slot start-up does.
    std::optional<int> start() { return test::card_start(m(), 2); }
    // Lets emulated time pass.
    void pass(uint64_t cycles) { m().cpu.emulated_cycles += cycles; }
    uint8_t read(uint16_t address) { return read_byte(m(), address); }
    void write(uint16_t address, uint8_t value) { write_byte(m(), address, value); }
};

} // namespace kelvaron::test
