// Save states: the whole machine to a file and back, exactly. A state holds every device's
// state, the memory image, the adapter's memory and registers, the panels, the settings that
// shape the machine and the host's timer clock; the page tables, the slot table and the
// buffers' addresses are rebuilt from it, never stored. Disk images stay files of their own:
// the state names them and records their size and CRC-32. A file is checked whole before it
// touches the machine; any fault leaves the machine as it was. Start-up must have run (the
// memory reserved, the cards and the display set up) before a state is saved or loaded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvaron {

struct Machine;

struct StateOutcome {
    // Empty when it worked; otherwise why not, in a few words, and the machine is as it was.
    std::string error;
    // What the user should hear even so: a drive left empty, one line each.
    std::vector<std::string> notes;

    bool ok() const { return error.empty(); }
};

// Writes every modified track back first, then the state; an existing file is replaced only
// once the new one is whole.
StateOutcome save_state(Machine& m, const std::string& path);
StateOutcome load_state(Machine& m, const std::string& path);

// The same without the state file, for tests and benchmarks.
StateOutcome encode_state(Machine& m, std::vector<uint8_t>& file);
StateOutcome decode_state(Machine& m, std::span<const uint8_t> file);

} // namespace kelvaron
