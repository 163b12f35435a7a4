// DDS reading (our own): the top level of DXT1, DXT3 and DXT5 pages, kept
// as blocks for a compressed upload, and uncompressed pages with any channel
// masks of 16, 24 or 32 bits. Mip levels below the top are not used.

#include "KImageCodecs.h"

#include <cstring>

namespace {

// Decodes a DDS file from memory in one of two ways, picked by the header's pixel-format flags. A
// known block code has its top level copied, still compressed, into out.blocks; masked pixels are
// unpacked one at a time into ARGB words in out.pixels. Sizes are compared with the bytes at hand
// before the output is touched.
constexpr size_t kHeaderSize = 128;  // "DDS " and the 124-byte header
// Bits of the flags word at offset 80.
constexpr uint32_t kFourCc = 0x4, kRgb = 0x40, kAlphaPixels = 0x1, kLuminance = 0x20000;

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct BlockFormat {
    const char* fourCc;
    KImage::Format format;
    size_t blockBytes;
};

const BlockFormat kBlockFormats[] = {
    {"DXT1", KImage::kDxt1, 8},
    {"DXT3", KImage::kDxt3, 16},
    {"DXT5", KImage::kDxt5, 16},
};

// A channel given by its mask, widened to 8 bits.
uint32_t channel(uint32_t value, uint32_t mask)
{
    // A zero mask has no set bit for the loop below to stop at.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        shift++;
    const uint32_t max = mask >> shift;
    // Mask 0xF800 gives shift 11 and max 31, so 0x8000 becomes 16 * 255 / 31 = 131. The product is
    // taken in 64 bits because a full 32-bit channel times 255 overflows 32.
    return static_cast<uint32_t>(uint64_t((value & mask) >> shift) * 255 / max);
}

}  // namespace

bool kimage::decodeDds(const uint8_t* data, size_t size, KImage& out, std::string& error)
{
    if (size < kHeaderSize || le32(data + 4) != 124) {
        error = "truncated or broken header";
        return false;
    }
    const int height = static_cast<int>(le32(data + 12)), width = static_cast<int>(le32(data + 16));
    if (!checkSize(width, height, error))
        return false;
    const uint32_t flags = le32(data + 80);
    const uint8_t* body = data + kHeaderSize;
    const size_t available = size - kHeaderSize;

    if (flags & kFourCc) {
        for (const BlockFormat& f : kBlockFormats) {
            // The file's code is four bytes without a terminator, hence memcmp.
            if (std::memcmp(data + 84, f.fourCc, 4) != 0)
                continue;
            // Partly covered 4x4 blocks count whole: a 5x5 DXT1 page needs 2 * 2 * 8 = 32 bytes.
            const size_t need = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4) * f.blockBytes;
            if (available < need) {
                error = "truncated pixel data";
                return false;
            }
            out.width = width;
            out.height = height;
            out.format = f.format;
            out.blocks.assign(body, body + need);
            return true;
        }
        error = "unsupported compression " + std::string(reinterpret_cast<const char*>(data + 84), 4);
        return false;
    }
    if (!(flags & (kRgb | kLuminance))) {
        error = "unsupported pixel format";
        return false;
    }
    const int bits = static_cast<int>(le32(data + 88));
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error = "unsupported pixel depth " + std::to_string(bits);
        return false;
    }
    const int bytes = bits / 8;
    const size_t need = static_cast<size_t>(width) * height * bytes;
    if (available < need) {
        error = "truncated pixel data";
        return false;
    }
    const uint32_t rMask = le32(data + 92), gMask = le32(data + 96), bMask = le32(data + 100);
    // The mask counts only when the flag says alpha is present; otherwise each pixel becomes
    // opaque below.
    const uint32_t aMask = (flags & kAlphaPixels) ? le32(data + 104) : 0;
    const bool grey = (flags & kLuminance) != 0;
    out.width = width;
    out.height = height;
    out.format = KImage::kArgb32;
    out.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < out.pixels.size(); i++) {
        uint32_t v = 0;
        // Lowest byte first, so the masks apply to v whatever the pixel's byte count.
        for (int b = 0; b < bytes; b++)
            v |= uint32_t(body[i * bytes + b]) << (8 * b);
        const uint32_t r = channel(v, rMask);
        // Grey pages carry their level in the red mask; it is repeated for green and blue.
        const uint32_t g = grey ? r : channel(v, gMask), bl = grey ? r : channel(v, bMask);
        const uint32_t a = aMask ? channel(v, aMask) : 255;
        out.pixels[i] = (a << 24) | (r << 16) | (g << 8) | bl;
    }
    return true;
}
