// Damaged picture files never crash a reader: every generated file, with
// bytes flipped and cut short in many deterministic ways, either decodes to
// a consistent picture or is refused. Runs under the sanitizers.

#include "GraphicsTest.h"

#include <functional>

namespace {

struct Sample {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
};

const Sample kSamples[] = {
    {"m.png", [] { return makePng(true); }},
    {"m.jpg", [] { return makeJpeg(); }},
    {"m.tga", [] { return makeTga(2, 24, false); }},
    {"r.tga", [] { return makeTga(10, 32, true); }},
    {"m.bmp", [] { return makeBmp24(); }},
    {"m.gif", [] { return makeGif(); }},
    {"a.dds", [] { return makeDds(0); }},
    {"d.dds", [] { return makeDds(5); }},
};

}  // namespace

TEST(PictureReaders, DamagedFilesAreDecodedOrRefusedNeverCrash)
{
    unsigned seed = 20240611;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (const Sample& s : kSamples) {
        const std::vector<uint8_t> good = s.make();
        for (int round = 0; round < 300; round++) {
            std::vector<uint8_t> bad = good;
            const int flips = 1 + static_cast<int>(next() % 8);
            for (int i = 0; i < flips; i++) {
                // Headers are where sizes live: aim half the flips at the first 64 bytes.
                const size_t span = (next() & 1) ? std::min<size_t>(64, bad.size()) : bad.size();
                bad[next() % span] = static_cast<uint8_t>(next());
            }
            if (next() % 3 == 0)
                bad.resize(next() % bad.size());
            KImage image;
            if (!KImage::decode(bad.data(), bad.size(), s.name, image))
                continue;
            ASSERT_GT(image.width, 0) << s.name << " round " << round;
            ASSERT_GT(image.height, 0) << s.name << " round " << round;
            if (image.compressed()) {
                ASSERT_TRUE(image.decompress()) << s.name << " round " << round;
            }
            ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height) << s.name;
        }
    }
}
