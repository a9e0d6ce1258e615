// The small adapter operations the display is built from, on the path in use.
#pragma once

#include "adapter/adapter.h"
#include "machine/machine.h"
#include "machine/settings.h"

#include <cstdint>

namespace kelvaron {

inline bool ega_path(const Machine& m) {
    return m.settings.has_display_flag(DF_EGA);
}

inline void hide_cursor(Machine& m) {
    m.adapter.bios_set_cursor_shape(HIDDEN_CURSOR);
}

// Attribute bit 7 as the fourth background bit. The CGA variant writes the mode control port
// only and leaves the BIOS data byte as it was.
inline void select_bright_backgrounds(Machine& m) {
    if (ega_path(m))
        m.adapter.bios_set_blink(0x00);
    else
        m.adapter.write_cga_mode_control(m.adapter.bios_cga_mode_byte() & ~0x20);
}

inline void select_blinking(Machine& m) {
    if (ega_path(m))
        m.adapter.bios_set_blink(0x01);
    else
        m.adapter.write_cga_mode_control(m.adapter.bios_cga_mode_byte() | 0x20);
}

inline void set_display_start(Machine& m, uint16_t offset) {
    m.adapter.write_crtc(0x0C, static_cast<uint8_t>(offset >> 8));
    m.adapter.write_crtc(0x0D, static_cast<uint8_t>(offset));
}

// Graphics controller register 6 = 06h: text memory in the 64 KB window at A000h, odd/even.
inline void map_text_to_a000(Machine& m) {
    m.adapter.write_graphics_controller(0x06, 0x06);
}

inline void select_plane(Machine& m, unsigned plane) {
    m.adapter.write_sequencer(0x02, static_cast<uint8_t>(1u << plane));
    m.adapter.write_graphics_controller(0x04, static_cast<uint8_t>(plane));
}

} // namespace kelvaron
