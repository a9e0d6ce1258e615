// The process's own standard streams, as both hosts write them: code page 437 text becomes
// UTF-8 on a terminal and stays raw bytes otherwise, never with NUL bytes; error messages go
// out unchanged.
#pragma once

#include <string_view>

namespace kelvaron {

void write_process_stdout(std::string_view cp437);
void write_process_stderr(std::string_view bytes);

} // namespace kelvaron
