// Save states as every host offers them: one line for each save or load (standard error and a
// notification), and one for each drive a load left empty.
#pragma once

#include <string>

namespace kelvaron {

struct Machine;

// True when the state was saved.
bool save_state_and_notify(Machine& m, const std::string& path);
// True when the state was loaded; otherwise the machine goes on as it was.
bool load_state_and_notify(Machine& m, const std::string& path);

} // namespace kelvaron
