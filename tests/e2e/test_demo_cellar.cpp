// The demo's cellar through the real game: the hall's trapdoor leads down to
// the bubble shooter, whose first level hangs its jars from the beam and
// whose back button returns to the hall.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>


namespace {
uint32_t pixel(const KImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}
int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
}  // namespace

TEST(DemoCellar, TheTrapdoorLeadsToTheJarsAndBack)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-cellar");
    const std::string shot = state + "/cellar.png";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "run 120\nmove 100 650\nrun 5\nclick 100 650\nrun 300\nscene\n"
                                 "shot " + shot + "\nclick 900 720\nrun 300\nscene\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const std::vector<std::string> scenes = r.all("scene ");
    ASSERT_EQ(scenes.size(), 2u) << r.text();
    EXPECT_EQ(scenes[0], "scene bubbleshooter");
    EXPECT_EQ(scenes[1], "scene hall");
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    EXPECT_TRUE(r.find("log: BubbleShooter").empty()) << r.text();

    KImage image;
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), image)) << r.text();
    // The table spans x 296 to 728 from y 40; its top row's jars (or the
    // crate) centre on y 64, one every 48 from x 320: up and right of each
    // centre the glass (or the wood) is lighter than the empty boards of
    // row 8 (the board's rows 6 on are empty).
    auto sum = [](uint32_t c) { return channel(c, 16) + channel(c, 8) + channel(c, 0); };
    for (int column = 0; column < 9; column++) {
        const int held = sum(pixel(image, 330 + 48 * column, 52));
        const int empty = sum(pixel(image, 330 + 48 * column, 40 + 24 + 8 * 41));
        EXPECT_GT(held, empty + 50) << "column " << column;
    }
}

TEST(DemoCellar, TheGunAimsAndFires)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-cellar-play");
    const std::string before = state + "/before.png", flying = state + "/flying.png";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "goto-scene bubbleshooter\nrun 100\nmove 512 300\nrun 2\n"
                                 "get $gun.angle\nshot " + before + "\nclick 512 300\nrun 5\nshot " + flying +
                                 "\nrun 200\nmove 100 700\nrun 2\nget $gun.angle\nscene\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value $gun.angle = number 180")) << r.text();
    EXPECT_FALSE(r.find("value $gun.angle = number 260.1").empty()) << r.text();
    EXPECT_TRUE(r.has("scene bubbleshooter")) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();

    // A few ticks after the click the jar flies up the middle of the table,
    // over boards that were empty before.
    KImage a, b;
    ASSERT_TRUE(KImage::loadFile(before.c_str(), a)) << r.text();
    ASSERT_TRUE(KImage::loadFile(flying.c_str(), b)) << r.text();
    auto sum = [](uint32_t c) { return channel(c, 16) + channel(c, 8) + channel(c, 0); };
    int lighter = 0;
    for (int y = 520; y < 660; y += 4)
        lighter += sum(pixel(b, 512 + 10, y)) > sum(pixel(a, 512 + 10, y)) + 50 ? 1 : 0;
    EXPECT_GT(lighter, 2) << "the bullet in flight";
}
