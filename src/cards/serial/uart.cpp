#include "cards/serial/uart.h"

namespace kelvaron {
namespace {

constexpr uint8_t LSR_ERRORS = LSR_OVERRUN | LSR_PARITY_ERROR | LSR_FRAMING_ERROR | LSR_BREAK;

uint8_t data_mask(const UartState& u) {
    return static_cast<uint8_t>((1u << (5 + (u.lcr & LCR_WORD_LENGTH))) - 1);
}

bool looped_back(const UartState& u) {
    return (u.mcr & MCR_LOOPBACK) != 0;
}

// A byte arriving in the receive buffer; one the processor has not read yet is overwritten.
void deliver(UartState& u, uint8_t byte, uint8_t errors) {
    if (u.lsr & LSR_DATA_READY) u.lsr |= LSR_OVERRUN;
    u.rbr = byte;
    u.lsr |= LSR_DATA_READY | errors;
}

void start_frame(UartState& u, uint8_t byte, bool looped, uint64_t at) {
    u.tsr = byte;
    u.tsr_looped = looped;
    u.tsr_busy = true;
    u.tsr_done = at + uart_frame_cycles(u);
    u.lsr &= static_cast<uint8_t>(~LSR_TRANSMITTER_EMPTY);
}

void advance_transmitter(UartState& u, uint64_t now) {
    while (u.tsr_busy && now >= u.tsr_done) {
        if (u.tsr_looped) deliver(u, u.tsr, 0);
        if (!(u.lsr & LSR_THR_EMPTY)) {
            start_frame(u, u.thr, u.thr_looped, u.tsr_done);
            u.lsr |= LSR_THR_EMPTY;
        } else {
            u.tsr_busy = false;
            u.lsr |= LSR_TRANSMITTER_EMPTY;
        }
    }
}

// Bytes already sent reach the host when they are written: only the timing of the holding
// and shift registers is kept here, so nothing waits on a later access to go out.
void transmit(UartState& u, SerialDevice* device, uint8_t value, uint64_t now) {
    if (!(u.lsr & LSR_THR_EMPTY)) return;
    const uint8_t byte = value & data_mask(u);
    const bool looped = looped_back(u);
    if (!looped) {
        if (device) device->send(byte);
        ++u.bytes_sent;
    }
    if (!u.tsr_busy) {
        start_frame(u, byte, looped, now);
        return;
    }
    u.thr = byte;
    u.thr_looped = looped;
    u.lsr &= static_cast<uint8_t>(~LSR_THR_EMPTY);
}

void advance_receiver(UartState& u, SerialDevice* device, uint64_t now) {
    if (!device || looped_back(u) || (u.lsr & LSR_DATA_READY) || now < u.receive_due) return;
    u.receive_due = now + uart_frame_cycles(u);
    const std::optional<SerialReceived> received = device->receive();
    if (!received) return;
    uint8_t errors = 0;
    if (received->parity_error) errors |= LSR_PARITY_ERROR;
    if (received->framing_error) errors |= LSR_FRAMING_ERROR;
    // A break is a frame of zeros whose stop bit is missing too.
    if (received->line_break) errors |= LSR_BREAK | LSR_FRAMING_ERROR;
    deliver(u, received->line_break ? 0 : received->value & data_mask(u), errors);
    ++u.bytes_received;
}

void set_lines(UartState& u, uint8_t lines) {
    const uint8_t changed = (u.msr ^ lines) & 0xF0;
    uint8_t deltas = u.msr & MSR_DELTAS;
    if (changed & MSR_CTS) deltas |= 0x01;
    if (changed & MSR_DSR) deltas |= 0x02;
    // Ring is reported on its trailing edge.
    if ((changed & MSR_RI) && !(lines & MSR_RI)) deltas |= 0x04;
    if (changed & MSR_DCD) deltas |= 0x08;
    u.msr = static_cast<uint8_t>(lines | deltas);
}

uint8_t host_lines(SerialDevice* device) {
    if (!device) return 0;
    const SerialModemInputs in = device->modem_inputs();
    return static_cast<uint8_t>((in.cts ? MSR_CTS : 0) | (in.dsr ? MSR_DSR : 0) |
                                (in.ri ? MSR_RI : 0) | (in.dcd ? MSR_DCD : 0));
}

// In loopback the modem outputs come back as the inputs.
uint8_t looped_lines(const UartState& u) {
    return static_cast<uint8_t>(
        ((u.mcr & MCR_RTS) ? MSR_CTS : 0) | ((u.mcr & MCR_DTR) ? MSR_DSR : 0) |
        ((u.mcr & MCR_OUT1) ? MSR_RI : 0) | ((u.mcr & MCR_OUT2) ? MSR_DCD : 0));
}

void give_settings(UartState& u, SerialDevice* device) {
    const SerialLineSettings line = uart_line_settings(u);
    // The loopback cuts the outputs off the line.
    const uint8_t outputs = looped_back(u) ? 0 : u.mcr & (MCR_DTR | MCR_RTS);
    if (!u.host_configured || !(line == u.host_line)) device->configure(line);
    if (!u.host_configured || outputs != u.host_outputs)
        device->set_modem_outputs((outputs & MCR_DTR) != 0, (outputs & MCR_RTS) != 0);
    u.host_configured = true;
    u.host_line = line;
    u.host_outputs = outputs;
}

// The host side at most once per frame time: settings (not while the divisor is being
// written) and the modem lines.
void advance_host(UartState& u, SerialDevice* device, uint64_t now) {
    if (!device || now < u.host_due) return;
    u.host_due = now + uart_frame_cycles(u);
    if (!(u.lcr & LCR_DLAB)) give_settings(u, device);
    if (!looped_back(u)) set_lines(u, host_lines(device));
}

} // namespace

uint64_t uart_frame_cycles(const UartState& u) {
    const uint64_t data_bits = 5 + (u.lcr & LCR_WORD_LENGTH);
    const uint64_t parity_bits = (u.lcr & LCR_PARITY_ENABLE) ? 1 : 0;
    // Two stop bits with five data bits are one and a half.
    uint64_t stop_half_bits = 2;
    if (u.lcr & LCR_TWO_STOP_BITS) stop_half_bits = data_bits == 5 ? 3 : 4;
    const uint64_t half_bits = 2 * (1 + data_bits + parity_bits) + stop_half_bits;
    const uint64_t divisor = u.divisor == 0 ? 1 : u.divisor;
    const uint64_t cycles = half_bits * UART_CYCLES_PER_SECOND * divisor / (2 * UART_BAUD_CLOCK);
    return cycles == 0 ? 1 : cycles;
}

SerialLineSettings uart_line_settings(const UartState& u) {
    SerialLineSettings line;
    line.divisor = u.divisor;
    line.data_bits = static_cast<uint8_t>(5 + (u.lcr & LCR_WORD_LENGTH));
    line.two_stop_bits = (u.lcr & LCR_TWO_STOP_BITS) != 0;
    const bool even = (u.lcr & LCR_EVEN_PARITY) != 0;
    if (!(u.lcr & LCR_PARITY_ENABLE))
        line.parity = SerialParity::none;
    else if (u.lcr & LCR_STICK_PARITY)
        line.parity = even ? SerialParity::space : SerialParity::mark;
    else
        line.parity = even ? SerialParity::even : SerialParity::odd;
    line.break_on = (u.lcr & LCR_BREAK) != 0;
    return line;
}

uint8_t uart_read(UartState& u, SerialDevice* device, uint8_t reg, uint64_t now) {
    reg &= 7;
    advance_transmitter(u, now);
    // A byte from the host enters the receive buffer when the processor looks for one, in
    // the word format of that moment.
    if (reg == UART_LSR || (reg == UART_DATA && !(u.lcr & LCR_DLAB)))
        advance_receiver(u, device, now);
    advance_host(u, device, now);
    switch (reg) {
    case UART_DATA:
        if (u.lcr & LCR_DLAB) return static_cast<uint8_t>(u.divisor & 0xFF);
        u.lsr &= static_cast<uint8_t>(~LSR_DATA_READY);
        return u.rbr;
    case UART_IER:
        if (u.lcr & LCR_DLAB) return static_cast<uint8_t>(u.divisor >> 8);
        return u.ier;
    case UART_IIR: return 0x01; // no interrupt pending
    case UART_LCR: return u.lcr;
    case UART_MCR: return u.mcr;
    case UART_LSR: {
        const uint8_t status = u.lsr;
        u.lsr &= static_cast<uint8_t>(~LSR_ERRORS);
        return status;
    }
    case UART_MSR: {
        if (looped_back(u)) set_lines(u, looped_lines(u));
        const uint8_t status = u.msr;
        u.msr &= static_cast<uint8_t>(~MSR_DELTAS);
        return status;
    }
    default: return u.scr;
    }
}

void uart_write(UartState& u, SerialDevice* device, uint8_t reg, uint8_t value, uint64_t now) {
    advance_transmitter(u, now);
    switch (reg & 7) {
    case UART_DATA:
        if (u.lcr & LCR_DLAB)
            u.divisor = static_cast<uint16_t>((u.divisor & 0xFF00) | value);
        else
            transmit(u, device, value, now);
        break;
    case UART_IER:
        if (u.lcr & LCR_DLAB)
            u.divisor = static_cast<uint16_t>((u.divisor & 0x00FF) | value << 8);
        else
            u.ier = value & 0x0F;
        break;
    case UART_LCR: u.lcr = value; break;
    case UART_MCR: u.mcr = value & 0x1F; break;
    case UART_SCR: u.scr = value; break;
    default: break; // the status registers take no writes
    }
    advance_host(u, device, now);
}

void uart_push_settings(UartState& u, SerialDevice* device, uint64_t now) {
    if (!device) return;
    u.host_due = now + uart_frame_cycles(u);
    give_settings(u, device);
}

} // namespace kelvaron
