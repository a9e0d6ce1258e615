// The display's mode operations, shared by the video switches, display_init and the console.
#pragma once

namespace kelvaron {

struct Machine;

// EGA path: the palette for the current mode and display type (one BIOS call).
void load_palette(Machine& m);

// The whole visible screen from Apple memory, ending with the display start.
void redraw_text(Machine& m);
void redraw_graphics(Machine& m);

// Adapter set-up for the current video_mode, ending in a full redraw (on the EGA path in
// high resolution with dual_page on, only in a display start).
void cga_mode_setup(Machine& m);
void ega_mode_setup(Machine& m);

} // namespace kelvaron
