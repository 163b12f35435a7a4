// The demo's glass mosaic played from the loose demo data with the board as
// the first room: the 8 x 8 board its script sets up (five colours, the
// closed cell, the fixed rivet), and the root script's progress store that
// counts the starts across runs.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
uint32_t pixel(const KImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}
int red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int green(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
int blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }

// The centre of board cell (c, r): the board is 480 x 480 about (512, 384).
int cellX(int c) { return 272 + 60 * c + 30; }
int cellY(int r) { return 144 + 60 * r + 30; }
}  // namespace

TEST(DemoGlass, TheBoardAndTheProgressStore)
{
    const std::string data = makeTempFolder("demo-glass");
    const std::string state = makeTempFolder("demo-glass-state");
    std::filesystem::copy(std::string(VO_SOURCE_DIR) + "/demo", data, std::filesystem::copy_options::recursive);
    std::string config = readFile(data + "/data/game.cfg");
    const size_t at = config.find("startup=hall\n");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, 13, "startup=hall_match3_glass\n");
    writeFile(data + "/data/game.cfg", config);
    const std::string shot = state + "/glass.png";
    HarnessResult r = runHarness(data, state, "run 805\ntick 2\nscene\nshot " + shot + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("scene hall_match3_glass")) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();

    KImage image;
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), image)) << r.text();
    // Cell (0, 0) holds colour 0 (red glass), (1, 0) colour 1 (green),
    // (2, 0) colour 2 (blue); the closed cell (3, 4) is empty; the rivet at
    // (4, 6) is grey.
    const uint32_t first = pixel(image, cellX(0), cellY(0) + 8);
    EXPECT_GT(red(first), 120);
    EXPECT_LT(green(first), 80);
    const uint32_t second = pixel(image, cellX(1), cellY(0) + 8);
    EXPECT_GT(green(second), 100);
    EXPECT_LT(red(second), 90);
    const uint32_t third = pixel(image, cellX(2), cellY(0) + 8);
    EXPECT_GT(blue(third), 140);
    const uint32_t closed = pixel(image, cellX(3), cellY(4));
    EXPECT_NEAR(red(closed), 70, 12);
    EXPECT_NEAR(blue(closed), 72, 12);
    const uint32_t rivet = pixel(image, cellX(4) + 8, cellY(6) + 8);
    EXPECT_NEAR(red(rivet), green(rivet), 12);
    EXPECT_GT(red(rivet), 110);

    // The root script counts each start in the state folder's store.
    const std::string store = readFile(state + "/lantern_store.xml");
    EXPECT_NE(store.find("1|1"), std::string::npos) << store;
    HarnessResult again = runHarness(data, state, "run 805\n");
    ASSERT_EQ(again.exitCode, 0) << again.text();
    EXPECT_NE(readFile(state + "/lantern_store.xml").find("1|2"), std::string::npos);
}
