// PNG reading and writing through libpng's simplified API, which reports
// errors as return values (no longjmp through our frames).

#include "KImageCodecs.h"
#include "KSystem.h"

#include <png.h>

#include <cstring>

// Converts between PNG data and 8-bit RGBA through libpng's png_image struct. Reading has two
// steps, header then pixels, with the size check in between; writing also has two, measuring then
// encoding, and savePng hands the finished bytes to an atomic file write.
bool kimage::decodePng(const uint8_t* data, size_t size, KImage& out, std::string& error)
{
    png_image image;
    // libpng requires a zeroed struct with the version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    if (!checkSize(static_cast<int>(image.width), static_cast<int>(image.height), error)) {
        png_image_free(&image);
        return false;
    }
    // Asks libpng to expand each colour type to RGBA bytes; PNG_IMAGE_SIZE depends on it, so it is
    // set first.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.format = KImage::kArgb32;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (size_t i = 0; i < out.pixels.size(); i++) {
        const uint8_t* p = &rgba[i * 4];
        // Bytes 10 20 30 FF become the word 0xFF102030.
        out.pixels[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    // A finished read has already freed libpng's state.
    return true;
}

bool KImage::encodePng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (!rgba || width <= 0 || height <= 0)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this only computes the size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr) || size == 0)
        return false;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba, 0, nullptr)) {
        out.clear();
        return false;
    }
    // size now holds the bytes really written.
    out.resize(size);
    return true;
}

bool KImage::savePng(const char* path, const uint8_t* rgba, int width, int height)
{
    std::vector<uint8_t> bytes;
    // Encoding is done in memory first, so a failure here leaves the file untouched.
    if (!path || !encodePng(rgba, width, height, bytes)) {
        KSystem::log("Resource: cannot encode picture %s", path ? path : "(null)");
        return false;
    }
    if (!KSystem::writeFileAtomic(path, bytes.data(), bytes.size())) {
        KSystem::log("Resource: cannot write picture %s", path);
        return false;
    }
    return true;
}
