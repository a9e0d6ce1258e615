// Writing a whole file in one piece: a new file beside the target, renamed over it once it is
// complete, so that a failure leaves the old file whole. Only a regular file is ever replaced;
// a symbolic link is followed and the file it leads to is replaced, not the link.
#pragma once

#include <cstddef>
#include <string>

namespace kelvaron {

enum class ReplaceStatus {
    replaced,
    // The name leads to a folder, a FIFO, a device or a socket, which is left alone.
    not_regular,
    // A regular file is there, and ExistingFile::keep was asked for.
    exists,
    // Writing, closing or renaming failed; error holds the errno.
    failed,
};

struct ReplaceOutcome {
    ReplaceStatus status = ReplaceStatus::failed;
    int error = 0;
};

enum class ExistingFile { replace, keep };

// A new file takes the mode the umask leaves of 0666; a replaced one keeps its mode.
ReplaceOutcome replace_file(const std::string& name, const void* data, std::size_t size,
                            ExistingFile existing = ExistingFile::replace);

// True while the name (its links followed) still leads to the open file: false once the file
// was deleted, or another file was moved onto its name.
bool names_open_file(const std::string& name, int handle);

} // namespace kelvaron
