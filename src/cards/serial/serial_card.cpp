// Super Serial Card in slot 2. Its 6551 ACIA is carried onto an 8250 UART: the control
// register becomes the divisor and word format, the command register the modem control
// (DTR, RTS, loopback for the receiver echo mode) and the parity and break bits; the status
// byte is built from the UART's line and modem status. $C0A0-$C0AF: 0-7 the DIP switch banks
// (bank 2's bit 0 shows CTS), 8 data, 9 status / programmed reset, 10 command, 11 control.
// Every register access puts the card's 2 KB ROM into $C800-$CFFF; the page $C200 holds its
// last 256 bytes. Left out: interrupts (the status interrupt bit is always 0), the ACIA's
// receive clock source bit and receive interrupt bit, and a choice of host port: the one
// serial device the host offers is the card's line.
#include "cards/serial/serial_card.h"

#include "cards/serial/serial_card_state.h"
#include "machine/machine.h"
#include "machine/rom_files.h"
#include "machine/start_errors.h"
#include "platform/platform.h"

#include <cstring>

namespace kelvaron {
namespace {

constexpr uint16_t EXPANSION_ROM = 0xC800;
constexpr std::size_t ROM_PAGE_OFFSET = 0x700;
constexpr std::size_t ROM_PAGE_SIZE = 256;

constexpr uint8_t REG_DATA = 8;
constexpr uint8_t REG_STATUS = 9;
constexpr uint8_t REG_COMMAND = 10;
constexpr uint8_t REG_CONTROL = 11;

// Command register: bits 2-3 pick the transmitter's state (00 off with RTS off, 11 break).
constexpr uint8_t CMD_DTR = 0x01;
constexpr uint8_t CMD_TRANSMITTER = 0x0C;
constexpr uint8_t CMD_ECHO = 0x10;
constexpr uint8_t CMD_PARITY = 0x60;
constexpr uint8_t MCR_KEPT = 0xEC;

struct Access {
    UartState& uart;
    SerialDevice* device;
    uint64_t now;

    uint8_t read(uint8_t reg) const { return uart_read(uart, device, reg, now); }
    void write(uint8_t reg, uint8_t value) const { uart_write(uart, device, reg, value, now); }
};

Access access(Machine& m, SerialCardState& card) {
    return {card.uart, m.platform.serial_device(), m.cpu.emulated_cycles};
}

void apply_control(const Access& a, uint8_t control) {
    const uint16_t divisor = SSC_DIVISORS[control & 0x0F];
    const uint8_t lcr = a.read(UART_LCR);
    a.write(UART_LCR, lcr | LCR_DLAB);
    a.write(UART_DATA, static_cast<uint8_t>(divisor & 0xFF));
    a.write(UART_IER, static_cast<uint8_t>(divisor >> 8));
    a.write(UART_LCR, static_cast<uint8_t>((lcr & 0x78) | SSC_WORD_FORMATS[control >> 5]));
}

void apply_command(const Access& a, uint8_t command) {
    const uint8_t transmitter = command & CMD_TRANSMITTER;
    uint8_t mcr = a.read(UART_MCR) & MCR_KEPT;
    if (command & CMD_DTR) mcr |= MCR_DTR;
    if (transmitter != 0) mcr |= MCR_RTS;
    if ((command & CMD_ECHO) && transmitter == 0) mcr |= MCR_LOOPBACK;
    a.write(UART_MCR, mcr);
    // Command bits 5-7 (parity on, even, stick) land in line control bits 3-5.
    uint8_t lcr = a.read(UART_LCR) & 0x87;
    lcr |= (command >> 2) & 0x38;
    if (transmitter == CMD_TRANSMITTER) lcr |= LCR_BREAK;
    a.write(UART_LCR, lcr);
}

// The ACIA status from the UART's line and modem status.
uint8_t status_byte(const Access& a, const SerialCardState& card) {
    const uint8_t lsr = a.read(UART_LSR);
    const uint8_t msr = a.read(UART_MSR) | card.ssc_modem_mask;
    uint8_t status = 0;
    if (!(msr & MSR_DSR)) status |= 0x40;
    if (!(msr & MSR_DCD)) status |= 0x20;
    if (lsr & LSR_THR_EMPTY) status |= 0x10;
    if (lsr & LSR_DATA_READY) status |= 0x08;
    if (lsr & LSR_OVERRUN) status |= 0x04;
    if (lsr & LSR_FRAMING_ERROR) status |= 0x02;
    if (lsr & LSR_PARITY_ERROR) status |= 0x01;
    return status;
}

// Bank 2 with the CTS line in bit 0: 1 while CTS is not asserted.
uint8_t switches_2_with_cts(const Access& a, SerialCardState& card) {
    const bool cts = (a.read(UART_MSR) & MSR_CTS) != 0;
    const uint8_t shown = static_cast<uint8_t>((card.ssc_switches_2 & 0xFE) | (cts ? 0 : 1));
    card.ssc_switches_2 &= 0xFE;
    return shown;
}

void put_expansion_rom_in_place(Machine& m, SerialCardState& card, int slot) {
    if (card.expansion_rom_slot == slot) return;
    card.expansion_rom_slot = slot;
    std::memcpy(m.bus.memory_image + EXPANSION_ROM, card.ssc_rom.get(), SSC_ROM_SIZE);
}

uint8_t load_rom(Machine& m, SerialCardState& card) {
    card.ssc_rom = m.platform.reserve_memory(SSC_ROM_SIZE);
    if (!card.ssc_rom) return ERR_NO_MEMORY;
    return load_rom_file(
        m, "ser.img", card.ssc_rom.get(), SSC_ROM_SIZE,
        {ERR_MISSING_SERIAL_ROM, ERR_BAD_SERIAL_ROM_FILE, ERR_BAD_SERIAL_ROM_IMAGE});
}

// Control and command 0, applied; the host line follows at once rather than at the next
// access, which may never come.
void reset_registers(Machine& m, SerialCardState& card) {
    card.ssc_control = 0;
    card.ssc_command = 0;
    const Access a = access(m, card);
    apply_control(a, 0);
    apply_command(a, 0);
    uart_push_settings(card.uart, a.device, a.now);
}

uint8_t ssc_init(Machine& m, int slot) {
    SerialCardState& card = slot_state<SerialCardState>(m.bus, slot);
    if (!card.ssc_rom)
        if (const uint8_t error = load_rom(m, card); error != NO_CARD_ERROR) return error;
    std::memcpy(m.bus.memory_image + slot_rom_page(slot), card.ssc_rom.get() + ROM_PAGE_OFFSET,
                ROM_PAGE_SIZE);
    if (!m.platform.serial_device()) report_error(m, ERR_NO_SERIAL_PORT);
    card.ssc_modem_mask = 0x80;
    reset_registers(m, card);
    put_expansion_rom_in_place(m, card, slot);
    card.initialised = true;
    return NO_CARD_ERROR;
}

uint8_t ssc_io_read(Machine& m, int slot, uint16_t address) {
    SerialCardState& card = slot_state<SerialCardState>(m.bus, slot);
    const Access a = access(m, card);
    const uint8_t r = address & 0x0F;
    uint8_t value = 0xFF;
    switch (r) {
    case 0:
    case 4: value = r; break;
    case 1:
    case 5: value = card.ssc_switches_1; break;
    case 2:
    case 6: value = switches_2_with_cts(a, card); break;
    case REG_DATA: value = a.read(UART_DATA); break;
    case REG_STATUS: value = status_byte(a, card); break;
    case REG_COMMAND: value = card.ssc_command; break;
    case REG_CONTROL: value = card.ssc_control; break;
    default: break;
    }
    put_expansion_rom_in_place(m, card, slot);
    return value;
}

void ssc_io_write(Machine& m, int slot, uint16_t address, uint8_t value) {
    SerialCardState& card = slot_state<SerialCardState>(m.bus, slot);
    const Access a = access(m, card);
    switch (address & 0x0F) {
    case REG_DATA: a.write(UART_DATA, value); break;
    case REG_STATUS:
        apply_control(a, card.ssc_control);
        card.ssc_command = static_cast<uint8_t>((card.ssc_command & CMD_PARITY) | CMD_ECHO);
        apply_command(a, card.ssc_command);
        break;
    case REG_COMMAND:
        card.ssc_command = value;
        apply_command(a, value);
        break;
    case REG_CONTROL:
        card.ssc_control = value;
        apply_control(a, value);
        break;
    default: break;
    }
    put_expansion_rom_in_place(m, card, slot);
}

} // namespace

const CardType super_serial_card{
    "Serial Port",    ssc_init,        card_no_op,       ssc_io_read,     ssc_io_write,
    card_read_memory, card_drop_write, card_read_memory, card_drop_write,
};

void ssc_reset(Machine& m) {
    for (CardState& state : m.cards)
        if (SerialCardState* card = std::get_if<SerialCardState>(&state); card && card->initialised)
            reset_registers(m, *card);
}

} // namespace kelvaron
