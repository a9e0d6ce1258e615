// The characters the adapter's text mode shows, for scripts and tests.
#pragma once

#include <string>

namespace kelvaron {

class Adapter;

// One line per row (25), code page 437 as UTF-8, trailing blanks cut; empty while the adapter
// shows a graphics mode.
std::string screen_text(const Adapter& adapter);

} // namespace kelvaron
