// Save states as both hosts offer them: one line on standard error for each save or load, and
// one for each drive a load left empty.
#pragma once

#include <string>

namespace kelvaron {

struct Machine;

// What F5 writes and F8 reads, in the current folder.
constexpr char DEFAULT_STATE_FILE[] = "kelvaron-state.kvs";

// True when the state was saved.
bool save_state_and_report(Machine& m, const std::string& path);
// True when the state was loaded; otherwise the machine goes on as it was.
bool load_state_and_report(Machine& m, const std::string& path);

} // namespace kelvaron
