// File names as DOS saw them: without regard to case. A name that exists as written is taken
// as it is; otherwise each part of the path is matched to an entry of its folder in any case
// (the first in byte order when several match), so that DISKS/GAME.PO, typed with the
// Apple's Caps Lock on, finds disks/game.po.
#pragma once

#include <string>

namespace kelvaron {

// The existing file's name, or the name unchanged when nothing matches.
std::string name_in_any_case(const std::string& name);

// Why the file cannot be opened for reading ("no such file", "it is a folder", the system's
// reason), for the one line a failed open writes; empty when it can.
std::string why_not_opened(const std::string& name);

// The name from the root, relative ones from the current folder, with no "." or ".." parts and
// no final slash; links are not followed. The name unchanged when the current folder is gone.
std::string absolute_name(const std::string& name);

} // namespace kelvaron
