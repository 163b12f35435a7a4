// BMP reading through SDL's own BMP loader (every bit depth and RLE), then
// converted to 32-bit pixels.

#include "KImageCodecs.h"

#include <SDL.h>

#include <cstring>

namespace {

// Turns a BMP file in memory into 32-bit ARGB pixels. The header is vetted by hand first, then SDL
// parses the same bytes, the surface it makes is converted to one pixel layout, and its rows are
// copied to the output. On failure the output stays untouched.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// SDL allocates the surface from the header before reading a row, so the
// header's size is checked here first: within our limits, and for plain
// rows backed by the file's data.
bool checkHeader(const uint8_t* data, size_t size, std::string& error)
{
    // 14 bytes of file header plus the smallest, 12-byte info header.
    if (size < 26) {
        error = "truncated header";
        return false;
    }
    const uint32_t headerSize = le32(data + 14);
    int64_t width = 0, height = 0;
    int bits = 0;
    uint32_t compression = 0;
    // The short header holds unsigned 16-bit sizes and no compression field, so compression stays
    // 0, plain rows.
    if (headerSize == 12) {
        width = le16(data + 18);
        height = le16(data + 20);
        bits = le16(data + 24);
    } else {
        if (size < 34) {
            error = "truncated header";
            return false;
        }
        width = static_cast<int32_t>(le32(data + 18));
        height = static_cast<int32_t>(le32(data + 22));
        bits = le16(data + 28);
        compression = le32(data + 30);
    }
    // A negative height marks rows stored top down. In 64 bits even -2147483648 can be negated.
    if (height < 0)
        height = -height;
    // Tested before the narrowing to int; the oversized side makes checkSize write the error.
    if (width > KImage::kMaxSide || height > KImage::kMaxSide)
        return kimage::checkSize(KImage::kMaxSide + 1, 1, error);
    if (!kimage::checkSize(static_cast<int>(width), static_cast<int>(height), error))
        return false;
    if (compression == 0 || compression == 3) {  // plain or bit-field rows
        // Rows are padded to 4 bytes: 3 pixels of 24 bits give (72 + 31) / 32 * 4 = 12.
        const uint64_t stride = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32 * 4;
        const uint64_t offset = le32(data + 10);
        // The offset is tested first so that the subtraction cannot wrap.
        if (offset > size || size - offset < stride * static_cast<uint64_t>(height)) {
            error = "truncated pixel data";
            return false;
        }
    }
    return true;
}

}  // namespace

bool kimage::decodeBmp(const uint8_t* data, size_t size, KImage& out, std::string& error)
{
    if (!checkHeader(data, size, error))
        return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
    // The 1 makes SDL close the stream, also when loading fails.
    SDL_Surface* loaded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!loaded) {
        error = SDL_GetError();
        return false;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) {
        error = SDL_GetError();
        return false;
    }
    bool ok = checkSize(argb->w, argb->h, error) && SDL_LockSurface(argb) == 0;
    if (ok) {
        out.width = argb->w;
        out.height = argb->h;
        out.format = KImage::kArgb32;
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        // SDL's pitch can exceed width * 4, so rows are copied one by one.
        for (int y = 0; y < out.height; y++)
            std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width],
                        static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                        static_cast<size_t>(out.width) * 4);
        SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
    return ok;
}
