// The 8250 UART that the serial card talks to: receive buffer and transmit holding register,
// divisor latch, line control, modem control, line status and modem status, carried onto the
// host's serial device. Time is the processor's emulated cycles: a frame takes as long as its
// bits at the programmed speed, bytes from the host enter the receive buffer no faster than
// that (taken when the processor reads the line status or the receive buffer), and the host
// device is looked at no more than once per byte time. Choices of this model: a byte written
// while the holding register is still full is lost (the waiting one goes out); a byte the host
// sends while the receive buffer is full waits on the host side instead of overrunning; in
// loopback the host's bytes wait until it ends. Left out: interrupts (the enable register is
// only stored) and the FIFOs of later parts.
#pragma once

#include "platform/serial_device.h"

#include <cstdint>

namespace kelvaron {

// Register offsets from the UART's base; with the divisor latch access bit set, 0 and 1
// are the divisor's low and high byte.
constexpr uint8_t UART_DATA = 0;
constexpr uint8_t UART_IER = 1;
constexpr uint8_t UART_IIR = 2;
constexpr uint8_t UART_LCR = 3;
constexpr uint8_t UART_MCR = 4;
constexpr uint8_t UART_LSR = 5;
constexpr uint8_t UART_MSR = 6;
constexpr uint8_t UART_SCR = 7;

constexpr uint8_t LCR_WORD_LENGTH = 0x03;
constexpr uint8_t LCR_TWO_STOP_BITS = 0x04;
constexpr uint8_t LCR_PARITY_ENABLE = 0x08;
constexpr uint8_t LCR_EVEN_PARITY = 0x10;
constexpr uint8_t LCR_STICK_PARITY = 0x20;
constexpr uint8_t LCR_BREAK = 0x40;
constexpr uint8_t LCR_DLAB = 0x80;

constexpr uint8_t MCR_DTR = 0x01;
constexpr uint8_t MCR_RTS = 0x02;
constexpr uint8_t MCR_OUT1 = 0x04;
constexpr uint8_t MCR_OUT2 = 0x08;
constexpr uint8_t MCR_LOOPBACK = 0x10;

constexpr uint8_t LSR_DATA_READY = 0x01;
constexpr uint8_t LSR_OVERRUN = 0x02;
constexpr uint8_t LSR_PARITY_ERROR = 0x04;
constexpr uint8_t LSR_FRAMING_ERROR = 0x08;
constexpr uint8_t LSR_BREAK = 0x10;
constexpr uint8_t LSR_THR_EMPTY = 0x20;
constexpr uint8_t LSR_TRANSMITTER_EMPTY = 0x40;

constexpr uint8_t MSR_CTS = 0x10;
constexpr uint8_t MSR_DSR = 0x20;
constexpr uint8_t MSR_RI = 0x40;
constexpr uint8_t MSR_DCD = 0x80;
constexpr uint8_t MSR_DELTAS = 0x0F;

// The UART's 1.8432 MHz clock divided by 16: the speed of divisor 1.
constexpr uint32_t UART_BAUD_CLOCK = 115200;
constexpr uint64_t UART_CYCLES_PER_SECOND = 1020484;

struct UartState {
    uint16_t divisor = 0;
    uint8_t rbr = 0;
    uint8_t thr = 0;
    uint8_t ier = 0;
    uint8_t lcr = 0;
    uint8_t mcr = 0;
    uint8_t scr = 0;
    uint8_t lsr = LSR_THR_EMPTY | LSR_TRANSMITTER_EMPTY;
    // Lines in bits 4-7, their changes since the last read in bits 0-3.
    uint8_t msr = 0;

    // The transmitter: the byte on the line and when its frame ends; whether it, and the
    // byte waiting behind it, were sent in loopback.
    uint8_t tsr = 0;
    bool tsr_busy = false;
    bool tsr_looped = false;
    bool thr_looped = false;
    uint64_t tsr_done = 0;

    // Earliest cycles for the next byte from the host and the next look at its modem lines
    // and settings.
    uint64_t receive_due = 0;
    uint64_t host_due = 0;
    // What the host device was last given.
    bool host_configured = false;
    SerialLineSettings host_line;
    uint8_t host_outputs = 0;

    // Running totals of bytes handed to the host and taken from it.
    uint64_t bytes_sent = 0;
    uint64_t bytes_received = 0;
};

uint8_t uart_read(UartState& u, SerialDevice* device, uint8_t reg, uint64_t now);
void uart_write(UartState& u, SerialDevice* device, uint8_t reg, uint8_t value, uint64_t now);

// Gives the host device the current settings and modem outputs at once, whenever they were
// last given (a reset must reach the host line without waiting).
void uart_push_settings(UartState& u, SerialDevice* device, uint64_t now);

// The line settings the registers describe.
SerialLineSettings uart_line_settings(const UartState& u);

// Cycles one frame (start bit, data, parity, stop bits) takes at the programmed speed.
uint64_t uart_frame_cycles(const UartState& u);

} // namespace kelvaron
