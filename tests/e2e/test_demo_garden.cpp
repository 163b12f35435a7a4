// The demo's garden, played from the packed demo: through the hall's garden
// door and the flower bed into the search, every piece picked (one in the
// flower pot's close-up) and shown in its silhouette, each whole object
// taken from the bar and dropped into the basket, and the end of the
// search back in the garden with the lantern's wick in the inventory.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The bar's first cell centre with n objects left: five cells of 102.4
// from x 256, centred while fewer than five are left.
int firstCellX(int left)
{
    const int shown = left < 5 ? left : 5;
    return static_cast<int>(307.2 + (5 - shown) * 51.2);
}

std::string clickAt(int x, int y, int after)
{
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\nrun " + std::to_string(after) + "\n";
}

}  // namespace

TEST(DemoGarden, TheSearchIsPlayedToTheEndAndGivesTheWick)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-garden");
    const std::string shot = state + "/half_wick.png", heldShot = state + "/held_can.png",
                      backShot = state + "/can_back.png";
    std::string s = enterDemoHouse() + "run 100\n" + clickAt(60, 420, 200) + "scene\n" + clickAt(600, 430, 300) +
                    "scene\n";
    // The wick's upper half alone first: it fills the top of its silhouette.
    s += clickAt(330, 200, 250) + "get garden_iho_garden:^lantern_wick.count\n"
         "get garden_iho_garden:^lantern_wick.picked\nshot " + shot + "\n";
    const int pieces[][2] = {{200, 300}, {400, 520}, {790, 450}, {620, 250}, {930, 470},
                             {860, 260}, {60, 250},  {740, 540}};
    for (const auto& p : pieces)
        s += clickAt(p[0], p[1], 10);
    s += "run 200\nget garden_iho_garden:^key_ring.count\nget garden_iho_garden:^key_ring.picked\n";
    // The key ring's last piece lies in the flower pot.
    s += clickAt(110, 520, 100) + "scene\n" + clickAt(470, 400, 200) + clickAt(730, 230, 100) +
         "get garden_iho_garden:^key_ring.picked\n";
    // The can taken and dropped on the lawn flies back to its cell.
    s += "move 307 691\nrun 20\n" + clickAt(307, 691, 5) + "move 300 420\nrun 5\n" + clickAt(300, 420, 250) +
         "get garden_iho_garden:^can.used\nshot " + backShot + "\n";
    // Each whole object from the bar's first cell into the basket.
    for (int left = 7; left >= 1; left--) {
        const std::string x = std::to_string(firstCellX(left));
        s += "move " + x + " 691\nrun 20\n" + clickAt(firstCellX(left), 691, 5) + "move 560 470\nrun 5\n";
        if (left == 7)
            s += "shot " + heldShot + "\n";
        s += clickAt(560, 470, 50);
        if (left == 7)
            s += "get garden_iho_garden:^can.used\n";
    }
    s += "run 200\nscene\nget ##garden_done\nget ^wick.count\n";
    HarnessResult r = runHarness(demo, state, s);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("scene garden")) << r.text();
    EXPECT_TRUE(r.has("scene garden_iho_garden")) << r.text();
    EXPECT_TRUE(r.has("value garden_iho_garden:^lantern_wick.count = number 1")) << r.text();
    EXPECT_TRUE(r.has("value garden_iho_garden:^lantern_wick.picked = number 0")) << r.text();
    EXPECT_TRUE(r.has("value garden_iho_garden:^key_ring.count = number 2")) << r.text();
    EXPECT_TRUE(r.has("scene garden_iho_garden_zz_pot")) << r.text();
    EXPECT_TRUE(r.has("value garden_iho_garden:^key_ring.picked = number 1")) << r.text();
    EXPECT_TRUE(r.has("value garden_iho_garden:^can.used = number 0")) << "dropped on the lawn\n" << r.text();
    EXPECT_TRUE(r.has("value garden_iho_garden:^can.used = number 1")) << r.text();
    const std::vector<std::string> scenes = r.all("scene ");
    ASSERT_FALSE(scenes.empty()) << r.text();
    EXPECT_EQ(scenes.back(), "scene garden") << "back in the garden at the end\n" << r.text();
    EXPECT_TRUE(r.has("value ##garden_done = number 1")) << r.text();
    EXPECT_TRUE(r.has("value ^wick.count = number 1")) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();

    KImage image;
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), image));
    ASSERT_EQ(image.width, 1024);
    auto pixel = [&](int x, int y) { return image.pixels[static_cast<size_t>(y) * image.width + x]; };
    auto channel = [](uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); };
    // The third cell: the cream braid over the pale silhouette above, the
    // silhouette's grey-green below where the other half is missing.
    const uint32_t found = pixel(512, 672), missing = pixel(512, 712);
    EXPECT_GT(channel(found, 16), 215) << std::hex << found;
    EXPECT_GT(channel(found, 16) - channel(found, 0), 40) << std::hex << found;
    EXPECT_LT(channel(missing, 16), 175) << std::hex << missing;
    EXPECT_GT(channel(missing, 8), channel(missing, 16)) << std::hex << missing;

    // Back in its cell the can shows its green body again (the body's
    // middle, 4 left and 10 below the cell's centre).
    KImage back;
    ASSERT_TRUE(KImage::loadFile(backShot.c_str(), back));
    const uint32_t inCell = back.pixels[static_cast<size_t>(701) * back.width + 303];
    EXPECT_GT(channel(inCell, 8), channel(inCell, 16) + 30) << std::hex << inCell;

    // The watering can on the pointer over the basket: its green body
    // hangs just below the pointer, where the basket is brown.
    KImage held;
    ASSERT_TRUE(KImage::loadFile(heldShot.c_str(), held));
    const uint32_t body = held.pixels[static_cast<size_t>(488) * held.width + 561];
    EXPECT_GT(channel(body, 8), channel(body, 16) + 30) << std::hex << body;
}
