// The display: the adapter path, the Apple's video modes and screens on the emulated PC
// adapter, the text console of the panels and the display-string service.
#pragma once

#include <string_view>

namespace kelvaron {

struct Machine;

// Chooses the adapter path, installs the display's page and switch handlers and brings up
// the Apple screen; false when the host has no display to show it on.
bool display_init(Machine& m);

// The display's page and switch handlers for the path the settings name (DF_EGA); display_init
// installs them, and a restored machine again.
void install_video_handlers(Machine& m);

// Back to the host's 80x25 colour text mode, once the display has been set up.
void restore_dos_text_mode(Machine& m);

// The Scroll Lock action, for a fresh press without Ctrl or Alt (the keyboard judges that, and
// brings its lamps up to date afterwards from dual_page_on): flips dual_page on the EGA path.
// The redraw it needs runs later, outside the keyboard handler.
void toggle_dual_page(Machine& m);
bool dual_page_on(const Machine& m);
// The control panel turns dual_page off before it leaves the console.
void set_dual_page(Machine& m, bool on);

// Runs the redraw that a dual_page change is still waiting for (the run loop, between slices).
void service_display_requests(Machine& m);

// The text console of the panels and the quit path: 40x25 text at B800h, white on dark grey.
void console_enter(Machine& m);
void console_leave(Machine& m);
void console_clear(Machine& m);
// Inclusive bounds; a rectangle reaching outside the screen writes nothing.
void console_fill(Machine& m, int top, int left, int bottom, int right);

// Teletype output of code page 437 text (CR, LF, wrap, scroll) into the adapter's current
// text mode, also written to standard output.
void dos_display_string(Machine& m, std::string_view cp437);

} // namespace kelvaron
