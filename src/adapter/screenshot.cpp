#include "adapter/screenshot.h"

#include "adapter/scan_out.h"

#include <fstream>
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
    // Encoded in memory and written here: libpng's own file writer deletes a file it fails to
    // write, which would take a device such as /dev/full with it.
    png_alloc_size_t size = 0;
    std::vector<uint8_t> png;
    bool encoded = png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr) != 0;
    if (encoded) {
        png.resize(size);
        encoded = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr);
    }
    png_image_free(&image);
    if (!encoded) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

bool write_screenshot_png(const Adapter& adapter, const std::string& path, uint64_t time_ms) {
    Frame frame;
    scan_out(adapter, time_ms, frame);
    return write_frame_png(frame, path);
}

} // namespace kelvaron
