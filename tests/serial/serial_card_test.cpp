// The serial card's start-up, its register map, the status byte, the control and command
// registers as the UART receives them, the switches and the ROM copies.
#include "serial/serial_fixture.h"

#include "shell/errors.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using test::SerialMachine;

// The card sits in slot 2, whose sixteen I/O addresses start at 0xC080 + 2 * 16 = 0xC0A0; its ROM
// page is likewise at 0xC200.
constexpr uint16_t SWITCHES_1 = 0xC0A1;
constexpr uint16_t SWITCHES_2 = 0xC0A2;
constexpr uint16_t DATA = 0xC0A8;
constexpr uint16_t STATUS = 0xC0A9;
constexpr uint16_t COMMAND = 0xC0AA;
constexpr uint16_t CONTROL = 0xC0AB;
// Longer than any frame, so that the host side is looked at again.
constexpr uint64_t A_WHILE = 100000;

// arrange spoils the set-up after SerialMachine has been built and before start runs; message is
// the exact first line of standard error, its line ending included.
struct StartFailure {
    const char* name;
    void (*arrange)(SerialMachine&);
    const char* message;
};

class SerialStartFailure : public testing::TestWithParam<StartFailure> {};

TEST_P(SerialStartFailure, EndsWithItsError) {
    SerialMachine s;
    GetParam().arrange(s);
    EXPECT_EQ(s.start(), std::optional<int>(1));
    // The numbered message; a missing file's hint line follows it (tested with the system ROM).
    const std::string said = s.hm.host.captured_stderr();
    // Cuts after the first newline. Without one, find gives npos, npos + 1 wraps to 0, and the
    // empty string fails the comparison.
    EXPECT_EQ(said.substr(0, said.find('\n') + 1), GetParam().message);
    EXPECT_FALSE(s.card().initialised);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialStartFailure,
    testing::Values(
        StartFailure{"missing_rom", [](SerialMachine&) { std::filesystem::remove("ser.img"); },
                     "Missing serial controller ROM file\r\n"},
        StartFailure{"unreadable_rom",
                     [](SerialMachine&) {
                         // A directory of that name exists but cannot be read as a file, which
                         // separates this case from the missing one.
                         std::filesystem::remove("ser.img");
                         std::filesystem::create_directory("ser.img");
                     },
                     "Bad serial controller ROM file\r\n"},
        StartFailure{"short_rom",
                     [](SerialMachine& s) { s.folder.write("ser.img", test::patterned_rom(2047)); },
                     "Bad serial controller ROM image\r\n"},
        StartFailure{"no_memory", [](SerialMachine& s) { s.hm.host.fail_reservations_from(1); },
                     "Not enough memory for emulator\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(SerialStart, CopiesThePageAndTheExpansionRomAndProgramsTheLine) {
    // The file is one byte longer than the card's ROM. The byte is taken off again before the
    // comparison, so the test also shows that a surplus tail is accepted and ignored.
    std::vector<uint8_t> rom = test::patterned_rom(SSC_ROM_SIZE + 1);
    SerialMachine s(true, rom);
    s.start();
    rom.pop_back();
    const uint8_t* image = s.m().bus.memory_image;
    EXPECT_TRUE(std::equal(rom.begin() + 0x700, rom.end(), image + 0xC200)) << "the last page";
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), image + 0xC800)) << "the whole file";
    EXPECT_EQ(s.hm.host.captured_stderr(), "") << "a host with a serial device";
    ASSERT_FALSE(s.device->configured.empty());
    const SerialLineSettings line = s.device->configured.back();
    EXPECT_EQ(line.divisor, 0);
    EXPECT_EQ(line.data_bits, 8);
    EXPECT_FALSE(line.two_stop_bits);
    EXPECT_EQ(line.parity, SerialParity::none);
    EXPECT_FALSE(s.device->dtr_on || s.device->rts_on);
    EXPECT_TRUE(s.card().initialised);
}

TEST(SerialStart, WithoutAHostDeviceWarnsAndGoesOn) {
    SerialMachine s(false);
    s.start();
    EXPECT_EQ(s.hm.host.captured_stderr(), "No serial port present\r\n");
    EXPECT_TRUE(s.card().initialised);
}

TEST(SerialRegisters, EveryAccessPutsTheRomInPlaceOnceUntilSomeoneElseHasIt) {
    const std::vector<uint8_t> rom = test::patterned_rom(SSC_ROM_SIZE);
    SerialMachine s(true, rom);
    s.start();
    uint8_t* window = s.m().bus.memory_image + 0xC800;
    for (int r = 0; r < 16; ++r) {
        for (const bool write : {false, true}) {
            // Spoiling the window and naming no slot as its owner makes each pass start without
            // the ROM, so the copy found afterwards must come from this one access.
            std::fill(window, window + SSC_ROM_SIZE, 0xEE);
            s.card().expansion_rom_slot = NO_SLOT;
            const auto address = static_cast<uint16_t>(0xC0A0 + r);
            if (write)
                s.write(address, 0x00);
            else
                s.read(address);
            EXPECT_TRUE(std::equal(rom.begin(), rom.end(), window)) << r << " write " << write;
        }
    }
    // The card still owns the window here, so the spoilt byte survives a register read, and 0xC805
    // shows it to the Apple.
    window[5] = 0xEE;
    s.read(STATUS);
    EXPECT_EQ(window[5], 0xEE) << "the copy is made only when it is not there";
    EXPECT_EQ(s.read(0xC805), 0xEE);
    EXPECT_EQ(s.read(0xC200), rom[0x700]);
}

TEST(SerialRegisters, SwitchesAndTheFixedAnswers) {
    SerialMachine s;
    s.start();
    EXPECT_EQ(s.read(SWITCHES_1), 0x8C);
    EXPECT_EQ(s.read(0xC0A5), 0x8C);
    EXPECT_EQ(s.read(SWITCHES_2), 0x72) << "CTS asserted";
    s.device->inputs.cts = false;
    s.pass(A_WHILE);
    // A stale bit 0 is put into the stored switches: the read must answer 0x73 because of the CTS
    // line, yet leave 0x72 stored.
    s.card().ssc_switches_2 |= 0x01;
    EXPECT_EQ(s.read(0xC0A6), 0x73) << "CTS not asserted";
    EXPECT_EQ(s.card().ssc_switches_2, 0x72) << "bit 0 cleared by the read";
    EXPECT_EQ(s.read(0xC0A0), 0x00);
    EXPECT_EQ(s.read(0xC0A4), 0x04);
    for (const uint16_t address : {0xC0A3, 0xC0A7, 0xC0AC, 0xC0AD, 0xC0AE, 0xC0AF})
        EXPECT_EQ(s.read(address), 0xFF) << std::hex << address;
    s.write(SWITCHES_1, 0x00);
    EXPECT_EQ(s.read(SWITCHES_1), 0x8C) << "the switches take no writes";
}

TEST(SerialRegisters, StatusWithAByteWaitingAndTheTransmitterIdle) {
    for (const bool dsr : {true, false}) {
        SerialMachine s;
        s.start();
        s.device->inputs.dsr = dsr;
        s.device->inputs.dcd = false; // the carrier reads as present all the same
        s.device->queue({0x41});
        s.pass(A_WHILE);
        // 0x18 is 0x10 for the idle transmitter plus 0x08 for the waiting byte; DSR off adds 0x40,
        // giving 0x58. The carrier's bit, 0x20, stays clear although dcd is false.
        EXPECT_EQ(s.read(STATUS), dsr ? 0x18 : 0x58);
        EXPECT_EQ(s.read(DATA), 0x41);
        EXPECT_EQ(s.read(STATUS) & 0x08, 0) << "the byte was taken";
    }
}

TEST(SerialRegisters, ControlSetsTheDivisorAndTheWordFormat) {
    SerialMachine s;
    s.start();
    const UartState& uart = s.card().uart;
    // The low four bits, E, choose 9600 baud, and 115200 / 9600 gives the divisor 12. Bits 5 and 6
    // choose the word length: 0 for eight bits in 0x1E, 1 for seven in 0x3E.
    s.write(CONTROL, 0x1E);
    EXPECT_EQ(uart.divisor, 12);
    EXPECT_EQ(uart.lcr & 0x87, 0x03) << "eight data bits, one stop bit, divisor latch closed";
    // From 0x03 to 0x02 a bit has to be cleared, and on the way back set, so the two writes
    // together show that the length field is replaced.
    s.write(CONTROL, 0x3E);
    EXPECT_EQ(uart.lcr & 0x07, 0x02) << "seven data bits";
    s.write(CONTROL, 0x1E);
    EXPECT_EQ(uart.lcr & 0x07, 0x03);
    EXPECT_EQ(s.read(CONTROL), 0x1E);
    s.pass(A_WHILE);
    s.read(STATUS);
    EXPECT_EQ(s.device->configured.back().divisor, 12);
    EXPECT_EQ(s.device->configured.back().data_bits, 8);
}

TEST(SerialRegisters, CommandDrivesTheModemLinesParityAndBreak) {
    SerialMachine s;
    s.start();
    const UartState& uart = s.card().uart;
    s.write(COMMAND, 0x0B);
    EXPECT_EQ(uart.mcr, MCR_DTR | MCR_RTS);
    EXPECT_EQ(uart.lcr & 0x78, 0x00) << "no parity, no break";
    s.write(COMMAND, 0x6B);
    EXPECT_EQ(uart_line_settings(uart).parity, SerialParity::even);
    // Bits 2 and 3 both set ask for a break. The parity bits are 0 again, so nothing of the even
    // parity left by 0x6B may remain beside LCR_BREAK.
    s.write(COMMAND, 0x0F);
    EXPECT_EQ(uart.lcr & 0x78, LCR_BREAK);
    EXPECT_EQ(uart.mcr, MCR_DTR | MCR_RTS);
    EXPECT_EQ(s.read(COMMAND), 0x0F);
    s.pass(A_WHILE);
    s.read(STATUS);
    EXPECT_TRUE(s.device->configured.back().break_on);
    EXPECT_TRUE(s.device->dtr_on && s.device->rts_on);
}

TEST(SerialRegisters, ProgrammedResetLoopsBackUntilTheCommandIsWritten) {
    SerialMachine s;
    s.start();
    s.write(CONTROL, 0x1E);
    s.write(COMMAND, 0x6B);
    s.write(STATUS, 0x00);
    // The write to the status address is the reset. The top three bits of 0x6B, 0x60, hold the
    // parity and stay; the lower five become 0x10, the receiver echo bit, which makes 0x70.
    EXPECT_EQ(s.read(COMMAND), 0x70);
    EXPECT_EQ(s.read(CONTROL), 0x1E) << "the control register is applied again unchanged";
    EXPECT_EQ(s.card().uart.mcr, MCR_LOOPBACK);
    EXPECT_EQ(uart_line_settings(s.card().uart).parity, SerialParity::even);

    s.write(DATA, 0x5A);
    s.pass(A_WHILE);
    EXPECT_EQ(s.read(STATUS) & 0x18, 0x18) << "the byte came back and the transmitter is idle";
    EXPECT_EQ(s.read(DATA), 0x5A);
    EXPECT_TRUE(s.device->sent.empty()) << "nothing went to the host";

    // 0x0B has the echo bit clear, so the next byte goes out to the host instead of coming back to
    // the receiver.
    s.write(COMMAND, 0x0B);
    s.write(DATA, 0x33);
    s.pass(A_WHILE);
    EXPECT_EQ(s.read(STATUS) & 0x08, 0);
    EXPECT_EQ(s.device->sent, std::vector<uint8_t>{0x33});
}

TEST(SerialRegisters, LoopbackWorksWithoutAHostDevice) {
    SerialMachine s(false);
    s.start();
    s.write(CONTROL, 0x1E);
    s.write(COMMAND, 0x13); // receiver echo mode, transmitter off
    s.write(DATA, 0xC3);
    s.pass(A_WHILE);
    EXPECT_EQ(s.read(STATUS) & 0x08, 0x08);
    EXPECT_EQ(s.read(DATA), 0xC3);
}

TEST(SerialReset, PutsTheLineBackAtOnceAndWaitsForTheStartUp) {
    SerialMachine s;
    ssc_reset(s.m());
    EXPECT_FALSE(s.card().initialised);

    s.start();
    s.write(CONTROL, 0x3E);
    s.write(COMMAND, 0x6B);
    s.pass(A_WHILE);
    s.read(STATUS);
    // Seven bits must have reached the device first, otherwise the eight found after the reset
    // would prove nothing.
    ASSERT_EQ(s.device->configured.back().data_bits, 7);
    ssc_reset(s.m());
    EXPECT_EQ(s.read(CONTROL), 0x00);
    EXPECT_EQ(s.read(COMMAND), 0x00);
    // No time is passed between the reset and this look, so the device must have its settings back
    // without waiting for a later turn of the card.
    const SerialLineSettings line = s.device->configured.back();
    EXPECT_EQ(line.divisor, 0);
    EXPECT_EQ(line.data_bits, 8);
    EXPECT_EQ(line.parity, SerialParity::none);
    EXPECT_FALSE(s.device->dtr_on || s.device->rts_on);
}

TEST(SerialCardName, IsTheSlotTableName) {
    SerialMachine s;
    EXPECT_STREQ(s.m().bus.slots[2].type->name, "Serial Port");
}

} // namespace
} // namespace kelvaron
