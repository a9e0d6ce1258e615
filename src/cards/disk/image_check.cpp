#include "cards/disk/image_check.h"

#include "cards/disk/disk_state.h"
#include "cards/disk/image_format.h"
#include "cards/disk/woz.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace kelvaron {
namespace {

// Less than a 13-sector track cannot be a disk of any of the formats.
constexpr std::size_t MIN_IMAGE_BYTES = 13 * 256;

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

std::string image_problem(const std::string& path) {
    if (path.size() >= IMAGE_NAME_SIZE)
        return "the path is longer than " + std::to_string(IMAGE_NAME_SIZE - 1) + " characters";
    // stat and stdio, not std::filesystem and streams: those would make the web build's
    // module half as large again.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return "no such file " + quoted(path);
    if (S_ISDIR(status.st_mode)) return quoted(path) + " is a folder";
    if (!S_ISREG(status.st_mode)) return quoted(path) + " is not a regular file";
    const ImageType type = image_type_for_name(path);
    if (type == ImageType::unknown)
        return quoted(path) + " has none of the image extensions " + KNOWN_IMAGE_EXTENSIONS;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) return quoted(path) + " cannot be read";
    const auto size = static_cast<std::size_t>(status.st_size);
    if (type != ImageType::two_img && type != ImageType::woz) {
        if (size >= MIN_IMAGE_BYTES) return {};
        return quoted(path) + " is too short for a disk image (" + std::to_string(size) + " bytes)";
    }
    // A 2IMG image is judged by its header; a WOZ image, read whole, by its tracks too.
    std::string refusal = type == ImageType::woz ? woz_size_error(size) : "";
    if (refusal.empty()) {
        std::vector<uint8_t> bytes(type == ImageType::woz ? size : TWO_IMG_HEADER_BYTES);
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in.get());
        if (std::ferror(in.get())) return quoted(path) + " cannot be read";
        bytes.resize(got);
        if (type == ImageType::two_img) {
            refusal = read_two_img_header(bytes.data(), bytes.size(), size).error;
        } else {
            std::vector<uint8_t> tracks(WOZ_TRACKS_BYTES);
            refusal = read_woz(bytes.data(), bytes.size(), tracks.data()).error;
        }
    }
    return refusal.empty() ? refusal : quoted(path) + " is refused: " + refusal;
}

} // namespace kelvaron
