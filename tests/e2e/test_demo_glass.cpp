// The demo's glass mosaic played from the loose demo data with the board as
// the first room: the 8 x 8 board its script sets up (five colours, the
// closed cell, the fixed rivet), the root script's progress store that
// counts the starts across runs, and a swap that sets three pieces.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// A copy of the demo whose house starts in the board's scene.
void copyDemoStartingOnTheBoard(const std::string& data)
{
    std::filesystem::copy(std::string(VO_SOURCE_DIR) + "/demo", data, std::filesystem::copy_options::recursive);
    std::string config = readFile(data + "/data/game.cfg");
    const std::string from = "house.startup=hall\n";
    const size_t at = config.find(from);
    ASSERT_NE(at, std::string::npos);
    config.replace(at, from.size(), "house.startup=hall_match3_glass\n");
    writeFile(data + "/data/game.cfg", config);
}
}  // namespace

TEST(DemoGlass, TheBoardAndTheProgressStore)
{
    const std::string data = makeTempFolder("demo-glass");
    const std::string state = makeTempFolder("demo-glass-state");
    copyDemoStartingOnTheBoard(data);
    if (HasFatalFailure())
        return;
    const std::string shot = state + "/glass.png";
    // Shot once the room has faded in (the frame after its switch runs one
    // tick).
    HarnessResult r = runHarness(data, state, enterDemoHouse() + "tick 2\ntick 60\nscene\nshot " + shot + "\n");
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
    HarnessResult again = runHarness(data, state, enterDemoHouse());
    ASSERT_EQ(again.exitCode, 0) << again.text();
    EXPECT_NE(readFile(state + "/lantern_store.xml").find("1|2"), std::string::npos);
}

TEST(DemoGlass, ASwapSetsThreePiecesAndTheColumnRefills)
{
    const std::string data = makeTempFolder("demo-glass-play");
    const std::string state = makeTempFolder("demo-glass-play-state");
    copyDemoStartingOnTheBoard(data);
    if (HasFatalFailure())
        return;
    const std::string shot = state + "/played.png";
    // Cell (5, 3) down into (5, 4) lines up column 5's rows 1 to 3 (the
    // locked cell's piece among them); the top row refills the column. The
    // board opens after the splash, near tick 800; the shot comes before its
    // first idle hint (300 ticks later), so no piece is shaking.
    const std::string scenario = enterDemoHouse() + "drag " + std::to_string(cellX(5)) + " " + std::to_string(cellY(3)) + " " +
                                 std::to_string(cellX(5)) + " " + std::to_string(cellY(4)) +
                                 " 4\nrun 260\nget #glass_pieces\nshot " + shot + "\n";
    HarnessResult r = runHarness(data, state, scenario);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    const std::string pieces = r.find("value #glass_pieces = number ");
    ASSERT_FALSE(pieces.empty()) << r.text();
    EXPECT_GE(std::atof(pieces.substr(pieces.rfind(' ') + 1).c_str()), 3) << pieces;
    KImage image;
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), image)) << r.text();
    // Every cell of column 5 holds glass again: none shows the board's
    // empty colour that the closed cell shows.
    const uint32_t closed = pixel(image, cellX(3), cellY(4));
    for (int row = 0; row < 8; row++) {
        const uint32_t p = pixel(image, cellX(5), cellY(row) + 8);
        EXPECT_FALSE(std::abs(red(p) - red(closed)) < 12 && std::abs(green(p) - green(closed)) < 12 &&
                     std::abs(blue(p) - blue(closed)) < 12)
            << "row " << row << ": " << red(p) << ", " << green(p) << ", " << blue(p);
    }
}
