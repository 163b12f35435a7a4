// TGA reading (our own: Debian has no maintained TGA library): true-colour,
// grey and colour-mapped pictures, plain or run-length encoded, any origin.

#include "KImageCodecs.h"

#include <cstring>

namespace {

// Decodes TGA pictures from memory by walking a bounds-checked cursor through header, id field,
// colour map and pixels, in that order. Stored values become ARGB words in file order first; a
// second pass then arranges them top row first, left pixel first. The output is written only after
// decoding has succeeded.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    // Points out at the next n bytes in place and moves past them; with fewer left it fails and
    // moves nothing.
    bool take(size_t n, const uint8_t*& out)
    {
        if (static_cast<size_t>(end - p) < n)
            return false;
        out = p;
        p += n;
        return true;
    }
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// One stored value (1 to 4 bytes) to 0xAARRGGBB.
uint32_t toArgb(const uint8_t* v, int bytes, bool grey, bool alpha16)
{
    if (grey) {
        const uint32_t g = v[0];
        // Two-byte grey carries its alpha in the second byte.
        const uint32_t a = bytes == 2 ? v[1] : 255;
        return (a << 24) | (g << 16) | (g << 8) | g;
    }
    switch (bytes) {
    case 2: {
        const uint32_t w = le16(v);
        const uint32_t r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
        // The top bit is alpha only when the header declares alpha bits.
        const uint32_t a = alpha16 ? ((w & 0x8000) ? 255 : 0) : 255;
        // Five bits widen by repeating their top bits: 31 gives 248 | 7 = 255, 16 gives 128 | 4 =
        // 132.
        return (a << 24) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
    }
    case 3:
        // Stored blue first.
        return 0xFF000000u | (uint32_t(v[2]) << 16) | (uint32_t(v[1]) << 8) | v[0];
    case 4:
        return (uint32_t(v[3]) << 24) | (uint32_t(v[2]) << 16) | (uint32_t(v[1]) << 8) | v[0];
    default:
        return 0xFF000000u;
    }
}

}  // namespace

bool kimage::decodeTga(const uint8_t* data, size_t size, KImage& out, std::string& error)
{
    Reader r{data, data + size};
    const uint8_t* h = nullptr;
    if (!r.take(18, h)) {
        error = "truncated header";
        return false;
    }
    const int type = h[2];
    // Types 9 to 11 are the run-length forms of 1 to 3.
    const bool rle = type >= 9;
    const int kind = rle ? type - 8 : type;  // 1 mapped, 2 true colour, 3 grey
    const int width = le16(h + 12), height = le16(h + 14), depth = h[16];
    const bool topFirst = (h[17] & 0x20) != 0, rightFirst = (h[17] & 0x10) != 0;
    // The low four bits give the number of alpha bits per pixel.
    const bool alpha16 = (h[17] & 0x0F) != 0;
    if (kind < 1 || kind > 3 || (kind == 1 && h[1] != 1)) {
        error = "not a TGA picture of a known kind";
        return false;
    }
    if (!checkSize(width, height, error))
        return false;
    // Rounded up: 15-bit pixels take 2 bytes.
    const int bytes = (depth + 7) / 8;
    const bool depthOk = kind == 1 ? (depth == 8 || depth == 16) : kind == 3 ? (depth == 8 || depth == 16)
                                                                            : (depth == 15 || depth == 16 || depth == 24 || depth == 32);
    if (!depthOk) {
        error = "unsupported pixel depth " + std::to_string(depth);
        return false;
    }
    const uint8_t* skip = nullptr;
    if (!r.take(h[0], skip)) {
        error = "truncated header";
        return false;
    }

    // Colour map, kept as ARGB words.
    std::vector<uint32_t> palette;
    const int mapFirst = le16(h + 3), mapLength = le16(h + 5), mapDepth = h[7];
    // Read for true-colour and grey pictures too, since the pixels come after it.
    if (h[1] == 1) {
        const int mapBytes = (mapDepth + 7) / 8;
        if (mapBytes < 2 || mapBytes > 4) {
            error = "unsupported colour map depth";
            return false;
        }
        const uint8_t* map = nullptr;
        if (!r.take(static_cast<size_t>(mapLength) * mapBytes, map)) {
            error = "truncated colour map";
            return false;
        }
        palette.resize(mapLength);
        for (int i = 0; i < mapLength; i++)
            palette[i] = toArgb(map + i * mapBytes, mapBytes, false, alpha16 || mapBytes == 4);
    }

    const size_t count = static_cast<size_t>(width) * height;
    // The header's size must be backed by data before anything is allocated
    // for it: a run packet covers at most 128 pixels.
    const size_t remaining = static_cast<size_t>(r.end - r.p);
    // An upper bound: 8 bytes left at 24 bits hold two packets, and 8 / 4 * 128 + 128 = 384
    // pixels; the extra 128 covers the rounding down. The loop still checks each read.
    const size_t most = rle ? remaining / (1 + bytes) * 128 + 128 : remaining / bytes;
    if (count > most) {
        error = "truncated pixel data";
        return false;
    }
    std::vector<uint32_t> linear(count);
    auto convert = [&](const uint8_t* v) -> uint32_t {
        if (kind != 1)
            return toArgb(v, bytes, kind == 3, alpha16);
        // Stored indices count from mapFirst: with mapFirst 16, index 18 is palette[2]. Indices
        // outside the map become transparent.
        const int index = (bytes == 2 ? le16(v) : v[0]) - mapFirst;
        return index >= 0 && index < static_cast<int>(palette.size()) ? palette[index] : 0;
    };
    size_t n = 0;
    while (n < count) {
        const uint8_t* v = nullptr;
        if (!rle) {
            if (!r.take(static_cast<size_t>(bytes), v)) {
                error = "truncated pixel data";
                return false;
            }
            linear[n++] = convert(v);
            continue;
        }
        const uint8_t* packet = nullptr;
        if (!r.take(1, packet)) {
            error = "truncated pixel data";
            return false;
        }
        // 0x83 is a run of 4 pixels, 0x03 four separate ones.
        const size_t length = (packet[0] & 0x7F) + 1u;
        const bool run = (packet[0] & 0x80) != 0;
        // Testing n as well cuts off a last packet that would run past the picture.
        for (size_t i = 0; i < length && n < count; i++) {
            // A run reads its value once and repeats it, as v keeps pointing at it.
            if ((run && i == 0) || !run) {
                if (!r.take(static_cast<size_t>(bytes), v)) {
                    error = "truncated pixel data";
                    return false;
                }
            }
            linear[n++] = convert(v);
        }
    }

    // 32-bit files from writers that leave the alpha bytes 0 are opaque.
    if (depth == 32 && kind == 2) {
        bool anyAlpha = false;
        // One non-zero alpha keeps all of them as stored.
        for (uint32_t p : linear)
            anyAlpha |= (p >> 24) != 0;
        if (!anyAlpha)
            for (uint32_t& p : linear)
                p |= 0xFF000000u;
    }

    out.width = width;
    out.height = height;
    out.format = KImage::kArgb32;
    out.pixels.resize(count);
    for (int y = 0; y < height; y++) {
        // In a bottom-first picture of height 4, output row 0 takes stored row 3.
        const int sy = topFirst ? y : height - 1 - y;
        for (int x = 0; x < width; x++) {
            const int sx = rightFirst ? width - 1 - x : x;
            out.pixels[static_cast<size_t>(y) * width + x] = linear[static_cast<size_t>(sy) * width + sx];
        }
    }
    return true;
}
