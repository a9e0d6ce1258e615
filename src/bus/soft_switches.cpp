#include "bus/soft_switches.h"

#include "bus/memory.h"
#include "host/joystick.h"
#include "host/speaker.h"
#include "machine/machine.h"

namespace kelvaron {
namespace {

uint8_t keyboard_data_read(Machine& m, uint16_t) {
    return keyboard_latch(m);
}

void clear_strobe(Machine& m) {
    keyboard_latch(m) &= 0x7F;
}

uint8_t keyboard_strobe_read(Machine& m, uint16_t address) {
    clear_strobe(m);
    return open_bus_value(address);
}

void keyboard_strobe_write(Machine& m, uint16_t, uint8_t) {
    clear_strobe(m);
}

uint8_t speaker_read(Machine& m, uint16_t address) {
    speaker_toggle(m);
    return open_bus_value(address);
}

void speaker_write(Machine& m, uint16_t, uint8_t) {
    speaker_toggle(m);
}

uint8_t button0_read(Machine& m, uint16_t) {
    return button_read(m, 0);
}

uint8_t button1_read(Machine& m, uint16_t) {
    return button_read(m, 1);
}

uint8_t paddle0_read(Machine& m, uint16_t) {
    return paddle_read(m, 0);
}

uint8_t paddle1_read(Machine& m, uint16_t) {
    return paddle_read(m, 1);
}

uint8_t paddle_trigger_read(Machine& m, uint16_t address) {
    paddle_trigger(m);
    return open_bus_value(address);
}

void paddle_trigger_write(Machine& m, uint16_t, uint8_t) {
    paddle_trigger(m);
}

} // namespace

uint8_t open_bus_read(Machine&, uint16_t address) {
    return open_bus_value(address);
}

void ignore_write(Machine&, uint16_t, uint8_t) {}

void install_soft_switches(Machine& m) {
    auto& bus = m.bus;
    for (int n = 0; n < 128; ++n) {
        bus.c0_read_handlers[n] = open_bus_read;
        bus.c0_write_handlers[n] = ignore_write;
    }
    for (int n = 0x00; n <= 0x0F; ++n)
        bus.c0_read_handlers[n] = keyboard_data_read;
    for (int n = 0x10; n <= 0x1F; ++n) {
        bus.c0_read_handlers[n] = keyboard_strobe_read;
        bus.c0_write_handlers[n] = keyboard_strobe_write;
    }
    for (int n = 0x30; n <= 0x3F; ++n) {
        bus.c0_read_handlers[n] = speaker_read;
        bus.c0_write_handlers[n] = speaker_write;
    }
    for (int n : {0x61, 0x69})
        bus.c0_read_handlers[n] = button0_read;
    for (int n : {0x62, 0x6A})
        bus.c0_read_handlers[n] = button1_read;
    for (int n : {0x64, 0x6C})
        bus.c0_read_handlers[n] = paddle0_read;
    for (int n : {0x65, 0x6D})
        bus.c0_read_handlers[n] = paddle1_read;
    for (int n = 0x70; n <= 0x7F; ++n) {
        bus.c0_read_handlers[n] = paddle_trigger_read;
        bus.c0_write_handlers[n] = paddle_trigger_write;
    }
}

} // namespace kelvaron
