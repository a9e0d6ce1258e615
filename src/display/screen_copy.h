// The Apple's text as the user sees it, for copying to the host's clipboard.
#pragma once

#include <string>

namespace kelvaron {

struct Machine;

// The 24 rows of the text page shown, or the 4 rows at the bottom of a mixed screen, one line
// each with trailing blanks cut; inverse and flashing characters come out as plain ones.
// Nothing for a full-screen graphics picture.
std::string shown_apple_text(const Machine& m);

} // namespace kelvaron
