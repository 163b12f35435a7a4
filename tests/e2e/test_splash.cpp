// The splash sequence through frame grabs: fades by darkening, the click that
// skips to the fade-out, missing pictures skipped, no engine during it.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The test framework builds a new fixture for each test, so the two temporary folders are fresh
// and no saved options pass from one test to another.
struct Splash : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        writeSmallGame(data);
    }

    // Writes a solid, opaque 32 by 24 PNG. The assertion inside ends only this helper, not the
    // calling test, which would carry on without the picture.
    void picture(const std::string& path, uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 32 * 24; i++)
            rgba.insert(rgba.end(), {r, g, b, 255});
        std::vector<uint8_t> png;
        ASSERT_TRUE(KImage::encodePng(rgba.data(), 32, 24, png));
        writeFile(path, std::string(png.begin(), png.end()));
    }

    // The red level at the centre of a grabbed frame.
    int centreRed(const std::string& shot)
    {
        KImage image;
        // An unreadable grab or one not 64 wide gives -1, which no expected level matches. The
        // width must be 64 because the index below uses it as the row stride: 24 * 64 + 32 = 1568
        // is the pixel at (32, 24).
        if (!KImage::loadFile(shot.c_str(), image) || image.width != 64)
            return -1;
        return static_cast<int>((image.pixels[24 * 64 + 32] >> 16) & 0xFF);
    }
};

}  // namespace

TEST_F(Splash, FadesInHoldsAndSkipsOnClick)
{
    // White makes the red level alone a measure of the fade: half of 255 is about 128.
    picture(data + "/splash/splash.png", 255, 255, 255);
    const std::string s = state + "/";
    // The click comes at frame 200, so the third grab, 51 frames later, is half dark only if the
    // fade-out began at once. The last listing falls at frame 351, before the 400 frames an
    // unskipped picture takes, so a loaded engine also proves the skip.
    HarnessResult r = runHarness(data, state,
                                 "run 50\nshot " + s + "a.png\nengine\n"   // 0.5 s: half way in
                                 "run 150\nshot " + s + "b.png\n"          // 2 s: full
                                 "mouse-down\nrun 1\nmouse-up\n"           // skip to the fade-out
                                 "run 50\nshot " + s + "c.png\nengine\n"   // half way out
                                 "run 100\nengine\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_NEAR(centreRed(s + "a.png"), 128, 12);
    EXPECT_EQ(centreRed(s + "b.png"), 255);
    EXPECT_NEAR(centreRed(s + "c.png"), 128, 12);
    std::vector<std::string> e = r.all("engine ");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], "engine loaded 0 active 0 ticks 0");
    EXPECT_EQ(e[1], "engine loaded 0 active 0 ticks 0");
    EXPECT_EQ(e[2].rfind("engine loaded 1 active 1", 0), 0u) << e[2];
}

TEST_F(Splash, MissingPicturesAreSkippedAndThePublisherGetsItsClearColour)
{
    // Only the publisher's picture exists (inside data/); the game's own and
    // the others are missing.
    picture(data + "/data/splash/plq.png", 255, 0, 0);
    const std::string s = state + "/";
    // Frame 200 is the middle of a four-second picture. If a missing one took up time, the grab
    // would not be full red and the engine would not be running by frame 450.
    HarnessResult r = runHarness(data, state, "run 200\nshot " + s + "a.png\nrun 250\nengine\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(centreRed(s + "a.png"), 255);
    // After the one picture's four seconds the engine runs.
    EXPECT_EQ(r.find("engine ").rfind("engine loaded 1", 0), 0u) << r.text();
}

TEST_F(Splash, NoPicturesMeansFourSecondsOfNothing)
{
    // The listings at frames 395 and 405 stand at 3.95 s and 4.05 s, close on either side of the
    // four-second end.
    HarnessResult r = runHarness(data, state, "run 395\nengine\nrun 10\nengine\n");
    std::vector<std::string> e = r.all("engine ");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], "engine loaded 0 active 0 ticks 0");
    EXPECT_EQ(e[1].rfind("engine loaded 1", 0), 0u);
}

#include "core/test_files_support.h"

TEST_F(Splash, PictureSetFollowsTheHdOptionAndTheTextureLimit)
{
    writeFile(data + "/game.xml",
              "<Game><ScreenWidth>64</ScreenWidth><ScreenHeight>48</ScreenHeight><WideScreen>0</WideScreen>"
              "<HDResolution>1</HDResolution></Game>");
    auto pictureBytes = [](uint8_t r, uint8_t g) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 16 * 16; i++)
            rgba.insert(rgba.end(), {r, g, 0, 255});
        std::vector<uint8_t> png;
        KImage::encodePng(rgba.data(), 16, 16, png);
        return std::string(png.begin(), png.end());
    };
    const char* password = KResourceStore::defaultPassword();
    // Both packs hold the same inner path, so the colour alone tells which was read: red for sd,
    // green for hd.
    ASSERT_TRUE(vo_test::writeZip(data + "/data_sd.pak", {{"splash/splash.png", pictureBytes(255, 0), true}}, password));
    ASSERT_TRUE(vo_test::writeZip(data + "/data_hd.pak", {{"splash/splash.png", pictureBytes(0, 255), true}}, password));

    const std::string s = state + "/";
    HarnessResult hd = runHarness(data, state, "max-texture 8192\nrun 200\nshot " + s + "hd.png\n");
    ASSERT_EQ(hd.exitCode, 0) << hd.text();
    KImage image;
    ASSERT_TRUE(KImage::loadFile((s + "hd.png").c_str(), image));
    EXPECT_EQ(image.pixels[24 * 64 + 32] & 0xFFFFFF, 0x00FF00u);

    // This run must come second: it leaves hd_graphics=0 in the shared state folder, and an hd run
    // after it would start from that option.
    HarnessResult sd = runHarness(data, state, "max-texture 2048\nrun 200\nshot " + s + "sd.png\n");
    ASSERT_EQ(sd.exitCode, 0) << sd.text();
    ASSERT_TRUE(KImage::loadFile((s + "sd.png").c_str(), image));
    // The mask drops the top byte, so only the colour is compared.
    EXPECT_EQ(image.pixels[24 * 64 + 32] & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(readFile(state + "/options.cfg").find("hd_graphics=0\n"), std::string::npos);
}
