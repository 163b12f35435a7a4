// ".cur" files: an icon directory whose entries carry the hotspot, each
// image a PNG or a headerless BMP (colour rows then a 1-bit AND mask).

#include "KCursor.h"

#include "KImage.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Turns the first image of a cursor file into top-first ARGB pixels plus a hotspot, and later into
// an SDL cursor. load() reads the file and passes it to decode(), which checks the directory, then
// sends the image to the PNG reader or to decodeDib(). Both paths fill the same KCursor, and one
// final check accepts or deletes it. set() builds the system cursor from those pixels on first use
// and keeps it for later calls.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened before shifting, since a value of 0x80 or more would run into the sign
// bit of an int.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// A BMP image inside the container: the height counts the colour rows and
// the mask rows together.
bool decodeDib(const uint8_t* d, size_t size, KCursor& out)
{
    if (size < 40)
        return false;
    const uint32_t header = le32(d);
    const int32_t w = static_cast<int32_t>(le32(d + 4));
    const int32_t h2 = static_cast<int32_t>(le32(d + 8));
    const uint16_t bpp = le16(d + 14);
    if (header < 40 || header > size || w <= 0 || w > 256 || h2 <= 0 || h2 > 512)
        return false;
    // A 32x32 cursor stores a height of 64: 32 colour rows and 32 mask rows.
    const int h = h2 / 2;
    const uint32_t coloursUsed = le32(d + 32);
    // A stored count of zero means a full palette, 256 entries at 8 bits per pixel; 24 and 32 bits
    // have none.
    const int paletteSize = bpp <= 8 ? static_cast<int>(coloursUsed ? coloursUsed : (1u << bpp)) : 0;
    const size_t paletteAt = header;
    const size_t pixelsAt = paletteAt + static_cast<size_t>(paletteSize) * 4;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16.
    const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    const size_t maskAt = pixelsAt + stride * static_cast<size_t>(h);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return false;
    // Only a 32-bit image may come without a mask, as it can carry its own alpha.
    if (maskAt + maskStride * static_cast<size_t>(h) > size && bpp != 32)
        return false;
    if (pixelsAt + stride * static_cast<size_t>(h) > size)
        return false;
    out.width = w;
    out.height = h;
    out.argb.assign(static_cast<size_t>(w) * h, 0);
    const bool hasMask = maskAt + maskStride * static_cast<size_t>(h) <= size;
    bool anyAlpha = false;
    for (int y = 0; y < h; y++) {
        const uint8_t* row = d + pixelsAt + stride * static_cast<size_t>(h - 1 - y);  // bottom-up rows
        for (int x = 0; x < w; x++) {
            uint32_t c = 0;
            if (bpp == 32) {
                // The bytes lie in the order blue, green, red, alpha, so a little-endian read
                // gives ARGB directly.
                c = le32(row + x * 4);
                anyAlpha = anyAlpha || (c >> 24) != 0;
            } else if (bpp == 24) {
                c = 0xFF000000u | row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
            } else {
                const int bit = x * bpp;
                // The leftmost pixel sits in the highest bits: at 4 bits per pixel, x 0 is shifted
                // by 4 and x 1 by 0.
                const int index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
                // An index past the palette leaves the pixel 0; the mask pass then makes it opaque
                // black where its mask bit is clear.
                if (index < paletteSize)
                    c = 0xFF000000u | (le32(d + paletteAt + static_cast<size_t>(index) * 4) & 0xFFFFFF);
            }
            out.argb[static_cast<size_t>(y) * w + x] = c;
        }
    }
    // Without real alpha the AND mask says which pixels are transparent.
    if ((bpp != 32 || !anyAlpha) && hasMask) {
        for (int y = 0; y < h; y++) {
            const uint8_t* row = d + maskAt + maskStride * static_cast<size_t>(h - 1 - y);
            for (int x = 0; x < w; x++) {
                uint32_t& p = out.argb[static_cast<size_t>(y) * w + x];
                // Mask bits also run from the top: x 10 is byte 1 shifted by 5. A set bit clears
                // the pixel, a clear one makes it opaque.
                const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                p = transparent ? 0 : (p | 0xFF000000u);
            }
        }
    }
    return true;
}

}  // namespace

KCursor::~KCursor()
{
    if (system)
        SDL_FreeCursor(system);
}

KCursor* KCursor::decode(const uint8_t* data, size_t size)
{
    // Needs the 6-byte header and one 16-byte entry, with type 2 for cursors. Further entries are
    // ignored.
    if (!data || size < 6 + 16 || le16(data) != 0 || le16(data + 2) != 2 || le16(data + 4) == 0)
        return nullptr;
    const uint8_t* entry = data + 6;
    const uint32_t length = le32(entry + 8);
    const uint32_t offset = le32(entry + 12);
    // Checking the offset first keeps the subtraction from wrapping, while a 32-bit sum of offset
    // and length could overflow.
    if (offset >= size || length > size - offset)
        return nullptr;
    KCursor* cursor = new KCursor();
    cursor->hotspotX = le16(entry + 4);
    cursor->hotspotY = le16(entry + 6);
    const uint8_t* image = data + offset;
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok;
    if (length >= 8 && std::memcmp(image, kPngSignature, 8) == 0) {
        KImage png;
        // Compressed pictures are refused because argb must hold one plain value per pixel.
        ok = KImage::decode(image, length, "cursor.png", png) && !png.compressed();
        if (ok) {
            cursor->width = png.width;
            cursor->height = png.height;
            cursor->argb = std::move(png.pixels);
        }
    } else {
        ok = decodeDib(image, length, *cursor);
    }
    // In an image 32 wide the last valid hotspot column is 31. This also refuses an image with no
    // width or height.
    if (!ok || cursor->hotspotX >= cursor->width || cursor->hotspotY >= cursor->height) {
        delete cursor;
        return nullptr;
    }
    return cursor;
}

KCursor* KCursor::load(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!path || !KImage::readPlainFile(path, bytes))
        return nullptr;
    return decode(bytes.data(), bytes.size());
}

void KCursor::set()
{
    if (!system) {
        // The surface borrows argb's memory instead of copying it, so argb must not change until
        // the surface is freed.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), width, height, 32, width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (!s)
            return;
        // If this fails, system stays null and the next set() tries again.
        system = SDL_CreateColorCursor(s, hotspotX, hotspotY);
        SDL_FreeSurface(s);
    }
    if (system)
        SDL_SetCursor(system);
}
