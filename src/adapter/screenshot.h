// PNG pictures of the adapter's scan-out (the headless screenshot command, the F12 key).
#pragma once

#include <cstdint>
#include <string>

namespace kelvaron {

class Adapter;
struct Frame;

// The frame as a 640 x 400 RGB PNG; false when the file cannot be written.
bool write_frame_png(const Frame& frame, const std::string& path);

// Scans the adapter out (time_ms sets the blink phase) and writes the frame.
bool write_screenshot_png(const Adapter& adapter, const std::string& path, uint64_t time_ms = 0);

} // namespace kelvaron
