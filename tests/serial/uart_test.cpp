// The UART model in emulated time: frames, the holding register, bytes from the host no
// faster than the line's speed, and how often the host device is asked.
#include "serial/serial_fixture.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using test::FakeSerialDevice;

// 9600 baud, 8 data bits, one stop bit.
UartState uart_at_9600() {
    // 115200 / 12 = 9600.
    UartState u;
    u.divisor = 12;
    u.lcr = 0x03;
    return u;
}

// A frame is the start bit, data bits, parity bit if any, and stop bits, at 1020484 cycles a
// second. With 10 bits at divisor 12 that comes to 1063 cycles, rounded down. Seven and a half
// bits are counted as 15 half bits, hence the doubled 115200 below the line.
TEST(UartTiming, FrameLengthsFollowSpeedAndFormat) {
    UartState u = uart_at_9600();
    EXPECT_EQ(uart_frame_cycles(u), 10 * 1020484 * 12 / 115200);
    u.lcr = 0x0F; // 8 data bits, parity, two stop bits
    EXPECT_EQ(uart_frame_cycles(u), 12 * 1020484 * 12 / 115200);
    u.lcr = 0x04; // 5 data bits with one and a half stop bits
    EXPECT_EQ(uart_frame_cycles(u), 15 * 1020484 * 12 / (2 * 115200));
    u.divisor = 0;
    u.lcr = 0x03;
    EXPECT_EQ(uart_frame_cycles(u), 10 * 1020484 / 115200) << "divisor 0: the full clock";
}

// A leaves the holding register at once, B fills it at cycle 2, and C at cycle 4 finds it full and
// is dropped while B stays. At one frame B moves on to the shift register, so the holding register
// is empty but the transmitter is busy until two frames have passed. The mask 0x60 keeps just
// these two status bits.
TEST(UartTransmitter, AByteWrittenWhileTheHoldingRegisterIsFullIsLost) {
    FakeSerialDevice device;
    UartState u = uart_at_9600();
    const uint64_t frame = uart_frame_cycles(u);
    uart_write(u, &device, UART_DATA, 'A', 0);
    EXPECT_EQ(uart_read(u, &device, UART_LSR, 1) & 0x60, LSR_THR_EMPTY)
        << "A went on into the shift register at once";
    uart_write(u, &device, UART_DATA, 'B', 2);
    EXPECT_EQ(uart_read(u, &device, UART_LSR, 3) & 0x60, 0) << "B waits behind A";
    uart_write(u, &device, UART_DATA, 'C', 4);
    EXPECT_EQ(uart_read(u, &device, UART_LSR, frame) & 0x60, LSR_THR_EMPTY);
    EXPECT_EQ(uart_read(u, &device, UART_LSR, 2 * frame - 1) & 0x60, LSR_THR_EMPTY);
    EXPECT_EQ(uart_read(u, &device, UART_LSR, 2 * frame) & 0x60,
              LSR_THR_EMPTY | LSR_TRANSMITTER_EMPTY);
    EXPECT_EQ(device.sent, (std::vector<uint8_t>{'A', 'B'}));
    EXPECT_EQ(u.bytes_sent, 2u);
}

TEST(UartTransmitter, OnlyTheDataBitsOfAShortWordGoOut) {
    FakeSerialDevice device;
    UartState u = uart_at_9600();
    // Seven data bits keep 0xC1 & 0x7F = 0x41.
    u.lcr = 0x02; // seven data bits
    uart_write(u, &device, UART_DATA, 0xC1, 0);
    EXPECT_EQ(device.sent, std::vector<uint8_t>{0x41});
}

TEST(UartReceiver, ABurstFromTheHostArrivesWholeAtTheLinesPace) {
    FakeSerialDevice device;
    std::vector<uint8_t> burst(300);
    // 13 is odd, so the first 256 bytes take every value once and a lost or swapped byte shows in
    // the final comparison.
    for (std::size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<uint8_t>(i * 13);
    device.queue(burst);
    UartState u = uart_at_9600();
    const uint64_t frame = uart_frame_cycles(u);
    std::vector<uint8_t> got;
    uint64_t last = 0;
    // A reader that polls every 37 cycles and sometimes dawdles for several frames.
    for (uint64_t now = 0; got.size() < burst.size() && now < 1000 * frame; now += 37) {
        // The status is read once per poll and the copy used for both checks, because reading it
        // clears error bits.
        const uint8_t lsr = uart_read(u, &device, UART_LSR, now);
        ASSERT_EQ(lsr & LSR_OVERRUN, 0) << "at byte " << got.size();
        if (!(lsr & LSR_DATA_READY)) continue;
        if (!got.empty()) {
            // This holds after a long pause as well: the bytes that waited meanwhile must not come
            // in a rush, but still one frame apart.
            EXPECT_GE(now - last, frame) << "at byte " << got.size();
        }
        last = now;
        got.push_back(uart_read(u, &device, UART_DATA, now));
        // Five frames without a read would overrun a receiver that kept taking bytes, so the model
        // has to leave the rest with the host.
        if (got.size() % 50 == 0) now += 5 * frame;
    }
    EXPECT_EQ(got, burst);
    EXPECT_EQ(u.bytes_received, burst.size());
}

TEST(UartReceiver, ErrorsAndBreaksShowInTheLineStatusUntilItIsRead) {
    FakeSerialDevice device;
    device.incoming.push_back({0x55, true, false, false});
    // The device reports only a break, yet the status must show a framing error too, since a break
    // has no valid stop bit.
    device.incoming.push_back({0x00, false, false, true});
    UartState u = uart_at_9600();
    const uint64_t frame = uart_frame_cycles(u);
    // The first byte is there at cycle 0, without a frame's wait. The mask 0x1F leaves out the
    // transmitter bits.
    EXPECT_EQ(uart_read(u, &device, UART_LSR, 0) & 0x1F, LSR_DATA_READY | LSR_PARITY_ERROR);
    EXPECT_EQ(uart_read(u, &device, UART_LSR, 1) & 0x1F, LSR_DATA_READY) << "cleared by the read";
    EXPECT_EQ(uart_read(u, &device, UART_DATA, 2), 0x55);
    EXPECT_EQ(uart_read(u, &device, UART_LSR, frame) & 0x1F,
              LSR_DATA_READY | LSR_BREAK | LSR_FRAMING_ERROR);
}

TEST(UartHost, TheDeviceIsAskedAtMostOncePerFrame) {
    FakeSerialDevice device;
    UartState u = uart_at_9600();
    const uint64_t frame = uart_frame_cycles(u);
    // Polling every 3 cycles for ten frames should lead to about ten questions, the first at cycle
    // 0; the bounds leave one either way.
    for (uint64_t now = 0; now < 10 * frame; now += 3)
        uart_read(u, &device, UART_LSR, now);
    EXPECT_LE(device.receive_calls, 11);
    EXPECT_LE(device.modem_calls, 11);
    EXPECT_GE(device.receive_calls, 9);
}

TEST(UartHost, SettingsReachTheDeviceOnceTheDivisorIsWritten) {
    FakeSerialDevice device;
    UartState u;
    uint64_t now = 0;
    const auto write = [&](uint8_t reg, uint8_t value) {
        // The steps are longer than a frame even at the 300 baud set here, about 34000 cycles, so
        // no write falls within a frame of the one before.
        now += 100000;
        uart_write(u, &device, reg, value, now);
    };
    // With DLAB set, the data and IER registers take the low and high byte of the divisor: 0x80
    // and 0x01 make 0x180, or 384. Closing the latch sends the finished value to the device, never
    // a half-written one.
    write(UART_LCR, LCR_DLAB);
    write(UART_DATA, 0x80);
    write(UART_IER, 0x01);
    EXPECT_TRUE(device.configured.empty()) << "nothing while the divisor latch is open";
    write(UART_LCR, 0x03);
    ASSERT_EQ(device.configured.size(), 1u);
    EXPECT_EQ(device.configured[0].divisor, 0x180);
    write(UART_MCR, MCR_DTR | MCR_RTS | MCR_LOOPBACK);
    EXPECT_FALSE(device.dtr_on || device.rts_on) << "the loopback cuts the outputs off";
    write(UART_MCR, MCR_DTR);
    EXPECT_TRUE(device.dtr_on && !device.rts_on);
    EXPECT_EQ(device.configured.size(), 1u) << "the line itself did not change";
}

TEST(UartModem, ChangedLinesShowOnceInTheDeltaBits) {
    FakeSerialDevice device;
    device.inputs = {false, false, false, false};
    UartState u = uart_at_9600();
    const uint64_t frame = uart_frame_cycles(u);
    // The first read takes the lines as all off and uses up any delta bits, so the next one
    // reports only the change made below. Later reads are a frame or more apart because the device
    // is asked no more often than that.
    uart_read(u, &device, UART_MSR, 0);
    device.inputs = {true, false, true, false};
    EXPECT_EQ(uart_read(u, &device, UART_MSR, 2 * frame), MSR_CTS | MSR_DCD | 0x01 | 0x08);
    EXPECT_EQ(uart_read(u, &device, UART_MSR, 3 * frame), MSR_CTS | MSR_DCD);
    // DTR comes back as DSR and OUT2 as DCD. CTS drops although the device still asserts it,
    // because RTS is off. The mask 0xF0 leaves out the delta bits, which this switch may set
    // again.
    u.mcr = MCR_LOOPBACK | MCR_DTR | MCR_OUT2;
    EXPECT_EQ(uart_read(u, &device, UART_MSR, 4 * frame) & 0xF0, MSR_DSR | MSR_DCD)
        << "in loopback the outputs are the inputs";
}

} // namespace
} // namespace kelvaron
