/*
 * Decodes a PNG file with libpng's simplified API: the header gives the size, then the pixels fill
 * a buffer of that size.
 */
#include "support/picture.h"

#include <png.h>

namespace kelvaron::test {

Picture read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    // Must be set before PNG_IMAGE_SIZE, which depends on it: 10 by 2 pixels in RGB take 60 bytes.
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
        picture = Picture{};
    return picture;
}

} // namespace kelvaron::test
