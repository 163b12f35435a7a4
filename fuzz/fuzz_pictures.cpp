// libFuzzer target: every picture reader (PNG, JPEG, TGA, BMP, GIF, DDS),
// the dispatcher that picks one by signature, and the ".cur" reader, all on
// the same bytes from memory, with the decoded sizes checked.

#include "KCursor.h"
#include "KImage.h"
#include "KImageCodecs.h"
#include "KSystem.h"

#include <cstdint>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// A decoded picture is within the limits and holds what its size says.
void checkImage(const KImage& image)
{
    check(image.width > 0 && image.height > 0);
    check(image.width <= KImage::kMaxSide && image.height <= KImage::kMaxSide);
    check(static_cast<long long>(image.width) * image.height <= KImage::kMaxPixels);
    if (image.compressed()) {
        const size_t blocks = static_cast<size_t>((image.width + 3) / 4) * ((image.height + 3) / 4);
        check(image.blocks.size() >= blocks * (image.format == KImage::kDxt1 ? 8 : 16));
    } else {
        check(image.pixels.size() == static_cast<size_t>(image.width) * image.height);
    }
}

using Decoder = bool (*)(const uint8_t*, size_t, KImage&, std::string&);
const Decoder kDecoders[] = {kimage::decodePng, kimage::decodeJpeg, kimage::decodeTga,
                             kimage::decodeBmp, kimage::decodeGif,  kimage::decodeDds};

void quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        KSystem::setLogListener(quiet, nullptr);
        return true;
    }();
    (void)ready;
    for (Decoder decode : kDecoders) {
        KImage image;
        std::string error;
        if (!decode(data, size, image, error))
            continue;
        checkImage(image);
        // Block pages are also expanded, as a device without DXT does.
        if (image.compressed() && image.decompress())
            check(image.pixels.size() == static_cast<size_t>(image.width) * image.height);
    }
    KImage picked;
    if (KImage::decode(data, size, "fuzz.tga", picked))
        checkImage(picked);
    if (KCursor* cursor = KCursor::decode(data, size)) {
        check(cursor->width > 0 && cursor->height > 0);
        check(cursor->argb.size() == static_cast<size_t>(cursor->width) * cursor->height);
        delete cursor;
    }
    return 0;
}
