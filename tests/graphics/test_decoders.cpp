// Picture readers, checked through the frame: each format's file of the
// quadrant picture is loaded, drawn twice its size and read back, so row
// order, channel order and alpha all show. Broken files are logged and draw
// nothing.

#include "GraphicsTest.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <array>

namespace {

// Turns generated picture files into KGraphic objects and checks the result on screen or in the
// pixel record. The parameterised test takes a row of the case table, builds its bytes, loads them
// under the row's name, draws them and compares one probe per quadrant with quadrantColour. Broken
// files take the same loading path but must fail, leave a log line and leave the grey window
// untouched. The remaining tests cover kept DDS blocks, unsupported formats, files on disk and the
// PNG writer.
struct DecoderCase {
    const char* name;  // also the file name the reader sees
    std::function<std::vector<uint8_t>()> make;
    // Whether the file keeps transparency: if so the bottom-right probe expects the grey
    // background, otherwise white.
    bool alpha;
    int tolerance;
};

// The tests refer to rows by index and the range follows the size of the table, so a new row is
// tested without further change. Only the lossy JPEG gets a tolerance.
const DecoderCase kDecoderCases[] = {
    {"rgba.png", [] { return makePng(true); }, true, 0},
    {"rgb.png", [] { return makePng(false); }, false, 0},
    {"q.jpg", [] { return makeJpeg(); }, false, 12},
    {"plain24.tga", [] { return makeTga(2, 24, false); }, false, 0},
    {"rle32top.tga", [] { return makeTga(10, 32, true); }, true, 0},
    {"plain32.tga", [] { return makeTga(2, 32, false); }, true, 0},
    {"q.bmp", [] { return makeBmp24(); }, false, 0},
    {"q.gif", [] { return makeGif(); }, true, 0},
    {"argb.dds", [] { return makeDds(0); }, true, 0},
    {"dxt1.dds", [] { return makeDds(1); }, true, 0},
    {"dxt3.dds", [] { return makeDds(3); }, true, 0},
    {"dxt5.dds", [] { return makeDds(5); }, true, 0},
};

}  // namespace

class DecoderTest : public GraphicsTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(DecoderTest, DrawsTheQuadrantsInPlace)
{
    const DecoderCase& c = kDecoderCases[std::get<0>(GetParam())];
    // The switch belongs to the class and outlasts this test, so it is set back to true once the
    // frame has been read.
    KGraphic::setCompressedUploadAllowed(std::get<1>(GetParam()));
    const std::vector<uint8_t> bytes = c.make();
    ASSERT_FALSE(bytes.empty());
    KGraphic g;
    ASSERT_TRUE(g.loadImageFromMemory(bytes.data(), bytes.size(), c.name)) << KSystem::logText();
    EXPECT_EQ(g.pixelWidth(), 16);
    EXPECT_EQ(g.pixelHeight(), 16);
    g.setSmoothFiltering(false);
    g.drawTransformed(0, 0, 16, 16, 0, 0, 32, 32, 0, 1, false, false, 0, 0);
    grab();
    KGraphic::setCompressedUploadAllowed(true);
    const int probes[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
    for (const auto& p : probes) {
        Rgba want = quadrantColour(p[0], p[1], c.alpha);
        if (want.a == 0)
            want = Rgba{128, 128, 128, 255};  // the grey background shows through
        // At double size picture pixel 12 covers window pixels 24 and 25; the probe takes the
        // second, well inside its quadrant.
        expectNear(at(p[0] * 2 + 1, p[1] * 2 + 1), want, c.tolerance,
                   std::string(c.name) + " at " + std::to_string(p[0]) + "," + std::to_string(p[1]));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecoderTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kDecoderCases))), ::testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names: dxt1.dds becomes dxt1_dds_gpu or
                             // dxt1_dds_decompressed.
                             std::string n = kDecoderCases[std::get<0>(info.param)].name;
                             for (char& ch : n)
                                 if (ch == '.')
                                     ch = '_';
                             return n + (std::get<1>(info.param) ? "_gpu" : "_decompressed");
                         });

TEST_F(GraphicsTest, DdsPagesKeepTheirBlocksInThePixelRecord)
{
    const std::vector<uint8_t> bytes = makeDds(5);
    KGraphic g;
    ASSERT_TRUE(g.loadImageFromMemory(bytes.data(), bytes.size(), "p.dds", true));
    const KImage* record = g.pixelRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->format, KImage::kDxt5);
    EXPECT_EQ(record->blocks.size(), 16u * 16u);  // 16 blocks of 16 bytes
    // decompress changes the image it is called on and the record is const, so the test works on a
    // copy.
    KImage copy = *record;
    ASSERT_TRUE(copy.decompress());
    EXPECT_EQ(copy.pixels[0], 0xFFFF0000u);              // top-left red
    EXPECT_EQ(copy.pixels[15 * 16 + 15] >> 24, 0u);      // bottom-right transparent
    KGraphic plain;
    ASSERT_TRUE(plain.loadImageFromMemory(bytes.data(), bytes.size(), "p.dds"));
    EXPECT_EQ(plain.pixelRecord(), nullptr);
}

namespace {

std::vector<uint8_t> corruptPng()
{
    std::vector<uint8_t> b = makePng(true);
    b[b.size() / 2] ^= 0x5A;  // a broken chunk checksum
    return b;
}

std::vector<uint8_t> truncated(std::vector<uint8_t> b, size_t keep)
{
    // The minimum keeps a generous limit from lengthening the file, since resize would pad it with
    // zeros.
    b.resize(std::min(keep, b.size()));
    return b;
}

struct BrokenCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
};

// The cuts fall in different places. 128 + 20 leaves a whole DDS header and two and a half of the
// 16 DXT1 blocks, while 60 ends inside the header. 500 of 1152 bytes stops among the raw pixels,
// and 100 of the BMP's 822 leaves less than one row.
const BrokenCase kBrokenCases[] = {
    {"corrupt.png", corruptPng},
    {"truncated.png", [] { return truncated(makePng(true), 40); }},
    {"truncated.dds", [] { return truncated(makeDds(1), 128 + 20); }},
    {"header.dds", [] { return truncated(makeDds(5), 60); }},
    {"uncompressed.dds", [] { return truncated(makeDds(0), 500); }},
    {"truncated.tga", [] { return truncated(makeTga(2, 24, false), 300); }},
    {"truncated.gif", [] { return truncated(makeGif(), 30); }},
    {"truncated.bmp", [] { return truncated(makeBmp24(), 100); }},
    {"garbage.tga", [] { return std::vector<uint8_t>(64, 0xEE); }},
    {"empty.png", [] { return std::vector<uint8_t>(); }},
};

}  // namespace

TEST_F(GraphicsTest, BrokenPicturesAreLoggedAndDrawNothing)
{
    for (const BrokenCase& c : kBrokenCases) {
        const std::vector<uint8_t> bytes = c.make();
        const size_t logBefore = KSystem::logText().size();
        KGraphic g;
        EXPECT_FALSE(g.loadImageFromMemory(bytes.data(), bytes.size(), c.name)) << c.name;
        EXPECT_FALSE(g.isLoaded()) << c.name;
        const std::string log = KSystem::logText();
        EXPECT_NE(log.find(std::string("Resource: cannot decode")), std::string::npos) << c.name;
        // The search starts up to 200 characters before the former end of the log. The check keeps
        // the unsigned difference from wrapping: 150 starts at 0, 1000 at 800.
        EXPECT_NE(log.find(c.name, logBefore > 200 ? logBefore - 200 : 0), std::string::npos) << c.name;
        g.drawTransformed(0, 0, 16, 16, 0, 0, 64, 48, 0, 1, false, false, 0, 0);
        g.drawQuad(std::array<float, 8>{0, 0, 16, 0, 16, 16, 0, 16}.data(),
                   std::array<float, 8>{0, 0, 64, 0, 64, 48, 0, 48}.data());
    }
    grab();
    int box[4];
    // One grab serves all cases, both draw calls of each having aimed at the whole window. -1
    // means that no pixel changed.
    changedBox(box);
    EXPECT_EQ(box[0], -1) << "a broken picture drew something";
}

TEST_F(GraphicsTest, PvrAndPkmPagesAreMissingAndLoggedOncePerFormat)
{
    const uint8_t pvr[64] = {'P', 'V', 'R', 3};
    const uint8_t pkm[64] = {'P', 'K', 'M', ' '};
    KGraphic g;
    // Three rounds with both formats, yet one message for each is expected below, while the load
    // itself must fail again each time.
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(g.loadImageFromMemory(pvr, sizeof pvr, "atlas_01.pvr"));
        EXPECT_FALSE(g.loadImageFromMemory(pkm, sizeof pkm, "atlas_01.pkm"));
    }
    const std::string log = KSystem::logText();
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            n++;
        return n;
    };
    EXPECT_EQ(count("Resource: PVR pictures are not supported"), 1u);
    EXPECT_EQ(count("Resource: PKM pictures are not supported"), 1u);
}

TEST_F(GraphicsTest, FilesLoadAndMissingFilesFailQuietly)
{
    const std::string path = tempPath("file.png");
    const std::vector<uint8_t> bytes = makePng(false);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    KGraphic g;
    EXPECT_TRUE(g.loadImageFile(path.c_str()));
    EXPECT_EQ(g.pixelWidth(), 16);
    std::remove(path.c_str());

    const size_t logBefore = KSystem::logText().size();
    // g still holds the picture from the first load, so this also shows that a failed load drops
    // the old one.
    EXPECT_FALSE(g.loadImageFile(path.c_str()));
    EXPECT_FALSE(g.isLoaded());
    EXPECT_EQ(KSystem::logText().size(), logBefore) << "a missing picture is not a broken one";
}

TEST_F(GraphicsTest, ScreenshotsRoundTripThroughThePngWriter)
{
    KGraphic g;
    const std::vector<uint8_t> bytes = makePng(false);
    ASSERT_TRUE(g.loadImageFromMemory(bytes.data(), bytes.size(), "q.png"));
    g.drawTransformed(0, 0, 16, 16, 8, 8, 24, 24, 0, 1, false, false, 0, 0);
    grab();
    const std::string path = tempPath("shot.png");
    ASSERT_TRUE(KImage::savePng(path.c_str(), frame.data(), kWidth, kHeight));
    KImage back;
    ASSERT_TRUE(KImage::loadFile(path.c_str(), back));
    std::remove(path.c_str());
    ASSERT_EQ(back.width, kWidth);
    ASSERT_EQ(back.height, kHeight);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const Rgba c = at(x, y);
            // An ASSERT, so that a wrong row or channel order stops at the first bad pixel instead
            // of reporting up to 3072 of them.
            ASSERT_EQ(back.pixels[static_cast<size_t>(y) * kWidth + x], argbOf(Rgba{c.r, c.g, c.b, c.a}))
                << x << "," << y;
        }
    // The picture is drawn unscaled from (8, 8), so (9, 9) is its pixel (1, 1). A flipped file
    // would not have red there.
    EXPECT_EQ(back.pixels[9 * kWidth + 9], 0xFFFF0000u);  // the picture's red corner, top row first
}
