// The sections of a save state and the fields of each, in file order, written and read through
// one list; and the checks that the values read could be a machine this program made, before
// any of them reaches the machine.
#pragma once

#include "machine/saved_machine.h"
#include "machine/state_file.h"

#include <string>

namespace kelvaron {

void write_sections(StateWriter& writer, SavedMachine& saved);
// Throws StateFormatError for a section missing, of the wrong size or unknown.
void read_sections(StateReader& reader, SavedMachine& saved);

// Empty, or what makes the values impossible on a machine with this adapter: a value outside
// its field's set, fields that disagree, or a drive whose layout is not its image's.
std::string impossible_values(const SavedMachine& saved, AdapterChoice adapter);

} // namespace kelvaron
