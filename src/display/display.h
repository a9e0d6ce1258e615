// Display set-up and the display-string service.
#pragma once

#include <string_view>

namespace kelvaron {

struct Machine;

// Chooses the adapter path, installs the display's page and switch handlers and brings up
// the Apple screen.
void display_init(Machine& m);

// Back to the host's 80x25 colour text mode.
void restore_dos_text_mode(Machine& m);

// The text console of the panels and the quit path.
void console_enter(Machine& m);
void console_clear(Machine& m);

// Teletype output of code page 437 text (CR, LF, wrap, scroll) into the adapter's current
// text mode, also written to standard output.
void dos_display_string(Machine& m, std::string_view cp437);

} // namespace kelvaron
