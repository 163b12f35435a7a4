// KImage: format detection and dispatch to the readers, the file-reader hook
// and DXT decompression through libsquish.

#include "KImage.h"

#include "KImageCodecs.h"
#include "KSystem.h"

#include <squish.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Never null: setFileReader puts the plain reader back when given null, so loadFile calls it
// without a check.
std::atomic<KImage::FileReader> fileReader{&KImage::readPlainFile};

// Formats without a reader: reported once each for the process, since a game
// whose atlas pages are all PVR would otherwise fill the log.
std::atomic<bool> pvrReported{false};
std::atomic<bool> pkmReported{false};

using Decoder = bool (*)(const uint8_t*, size_t, KImage&, std::string&);

// One row of the table that decode scans from the top, taking the first match. The length is
// stored because magic is compared as raw bytes, without its terminator.
struct Signature {
    const char* magic;
    size_t length;
    Decoder decoder;
    const char* format;
};

const Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, kimage::decodePng, "PNG"},
    {"\xff\xd8\xff", 3, kimage::decodeJpeg, "JPEG"},
    {"DDS ", 4, kimage::decodeDds, "DDS"},
    {"GIF87a", 6, kimage::decodeGif, "GIF"},
    {"GIF89a", 6, kimage::decodeGif, "GIF"},
    {"BM", 2, kimage::decodeBmp, "BMP"},
};

// The length test comes first so that the index of the dot cannot fall before the name. "a.PVR"
// matches "pvr"; plain "pvr" does not, having no dot.
bool hasExtension(const char* name, const char* ext)
{
    const size_t n = std::strlen(name), e = std::strlen(ext);
    return n > e && name[n - e - 1] == '.' && strcasecmp(name + n - e, ext) == 0;
}

// PVR (legacy and v3 headers) and Ericsson's PKM.
bool isPvr(const uint8_t* d, size_t size, const char* name)
{
    if (size >= 4 && std::memcmp(d, "PVR\x03", 4) == 0)
        return true;
    // The legacy header carries its mark at bytes 44 to 47, hence the minimum of 48 bytes.
    if (size >= 48 && std::memcmp(d + 44, "PVR!", 4) == 0)
        return true;
    return hasExtension(name, "pvr");
}

bool isPkm(const uint8_t* d, size_t size, const char* name)
{
    return (size >= 4 && std::memcmp(d, "PKM ", 4) == 0) || hasExtension(name, "pkm");
}

}  // namespace

// Clearing a vector keeps its capacity, so shrink_to_fit asks for the memory back; decoded
// pictures can be large.
void KImage::clear()
{
    width = height = 0;
    format = kArgb32;
    pixels.clear();
    pixels.shrink_to_fit();
    blocks.clear();
    blocks.shrink_to_fit();
}

bool kimage::checkSize(int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "empty picture";
        return false;
    }
    // The area is computed in 64 bits and checked apart from the sides: 8192x8192 is exactly the
    // limit and passes, while 16384x16384 has valid sides but is refused.
    if (width > KImage::kMaxSide || height > KImage::kMaxSide ||
        static_cast<long long>(width) * height > KImage::kMaxPixels) {
        error = "picture too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    return true;
}

bool KImage::decode(const void* data, size_t size, const char* name, KImage& out)
{
    out.clear();
    const char* shown = name ? name : "(memory)";
    const uint8_t* d = static_cast<const uint8_t*>(data);
    if (!d || size == 0) {
        KSystem::log("Resource: cannot decode picture %s: empty file", shown);
        return false;
    }
    // Tested before the signature table, because these files would otherwise fall through to the
    // TGA reader and log a misleading error each time.
    if (isPvr(d, size, shown) || isPkm(d, size, shown)) {
        const bool pvr = isPvr(d, size, shown);
        std::atomic<bool>& reported = pvr ? pvrReported : pkmReported;
        // exchange returns the previous value, so only one thread logs even when several meet the
        // format together.
        if (!reported.exchange(true))
            KSystem::log("Resource: %s pictures are not supported, first was %s", pvr ? "PVR" : "PKM", shown);
        return false;
    }
    Decoder decoder = kimage::decodeTga;  // TGA has no signature
    const char* format = "TGA";
    for (const Signature& s : kSignatures) {
        if (size >= s.length && std::memcmp(d, s.magic, s.length) == 0) {
            decoder = s.decoder;
            format = s.format;
            break;
        }
    }
    std::string error;
    // A reader may fail after filling part of the image, so it is cleared again.
    if (!decoder(d, size, out, error)) {
        out.clear();
        KSystem::log("Resource: cannot decode %s picture %s: %s", format, shown, error.c_str());
        return false;
    }
    return true;
}

bool KImage::readPlainFile(const char* path, std::vector<uint8_t>& out)
{
    out.clear();
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        // An empty file counts as read, with no bytes; decode is what then reports it.
        ok = size == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    if (!ok)
        out.clear();
    return ok;
}

void KImage::setFileReader(FileReader reader)
{
    fileReader.store(reader ? reader : &KImage::readPlainFile);
}

bool KImage::loadFile(const char* path, KImage& out)
{
    out.clear();
    if (!path || !*path)
        return false;
    std::vector<uint8_t> bytes;
    if (!fileReader.load()(path, bytes))
        return false;
    return decode(bytes.data(), bytes.size(), path, out);
}

// When there are too few blocks the image is left as it was, still compressed.
bool KImage::decompress()
{
    if (format == kArgb32)
        return true;
    const int flags = format == kDxt1 ? squish::kDxt1 : format == kDxt3 ? squish::kDxt3 : squish::kDxt5;
    // Partial blocks count as whole: a 5x5 DXT1 picture needs 2x2 blocks of 8 bytes, 32 in all.
    // Without this check squish would read past the end of a short buffer.
    const size_t need = static_cast<size_t>(squish::GetStorageRequirements(width, height, flags));
    if (blocks.size() < need)
        return false;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    squish::DecompressImage(rgba.data(), width, height, blocks.data(), flags);
    pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); i++) {
        const uint8_t* p = &rgba[i * 4];
        // squish writes bytes in the order R, G, B, A; the bytes 11 22 33 FF (hex) become the word
        // 0xFF112233.
        pixels[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    blocks.clear();
    blocks.shrink_to_fit();
    format = kArgb32;
    return true;
}
