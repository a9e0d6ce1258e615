#include "hosts/common/standard_streams.h"

#include "platform/cp437.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace kelvaron {

void write_process_stdout(std::string_view cp437) {
    // NUL fills the banner's echo field on the screen; on a stream it is no text at all.
    std::string bytes(cp437);
    std::erase(bytes, '\0');
    const std::string text = isatty(STDOUT_FILENO) ? cp437_to_utf8(bytes) : bytes;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void write_process_stderr(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

} // namespace kelvaron
