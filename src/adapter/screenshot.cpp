#include "adapter/screenshot.h"

#include "adapter/scan_out.h"

#include <png.h>
#include <vector>

namespace kelvaron {

bool write_frame_png(const Frame& frame, const std::string& path) {
    std::vector<uint8_t> rgb;
    rgb.reserve(frame.pixels.size() * 3);
    for (const uint32_t pixel : frame.pixels) {
        rgb.push_back(static_cast<uint8_t>(pixel >> 16));
        rgb.push_back(static_cast<uint8_t>(pixel >> 8));
        rgb.push_back(static_cast<uint8_t>(pixel));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = Frame::WIDTH;
    image.height = Frame::HEIGHT;
    image.format = PNG_FORMAT_RGB;
    const int written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return written != 0;
}

bool write_screenshot_png(const Adapter& adapter, const std::string& path, uint64_t time_ms) {
    Frame frame;
    scan_out(adapter, time_ms, frame);
    return write_frame_png(frame, path);
}

} // namespace kelvaron
