#include "hosts/common/standard_streams.h"

#include "platform/cp437.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace kelvaron {

void write_process_stdout(std::string_view cp437) {
    const std::string text = isatty(STDOUT_FILENO) ? cp437_to_utf8(cp437) : std::string(cp437);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void write_process_stderr(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

} // namespace kelvaron
