// The demo's inventory bar: hidden at the start, it slides up while the key
// found under the hall's rug flies into its first slot, and slides away
// again some seconds after the pointer leaves the bottom of the screen.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

namespace {
uint32_t pixel(const KImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}
int red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }
}  // namespace

TEST(DemoInventory, TheKeyUnderTheRugFliesIntoTheBar)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-inventory");
    const std::string s = state + "/";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "tick 1\ntick 60\nshot " + s + "before.png\n"
                                 "drag 330 640 600 700 20\ntick 2\nclick 330 640\ntick 1\nget ##inventory_items\n"
                                 "tick 250\nget ^key.picked\nshot " + s + "in_bar.png\nmove 500 300\ntick 600\nshot " + s +
                                     "after.png\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##inventory_items = number 1")) << r.text();
    EXPECT_TRUE(r.has("value ^key.picked = number 1")) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    KImage before, inBar, after;
    ASSERT_TRUE(KImage::loadFile((s + "before.png").c_str(), before));
    ASSERT_TRUE(KImage::loadFile((s + "in_bar.png").c_str(), inBar));
    ASSERT_TRUE(KImage::loadFile((s + "after.png").c_str(), after));
    // The key's gold ring in the first slot; the floor there before and after.
    const uint32_t ring = pixel(inBar, 236, 715);
    EXPECT_GT(red(ring), 180);
    EXPECT_LT(blue(ring), 120);
    EXPECT_LT(red(pixel(before, 236, 715)), 160);
    EXPECT_LT(red(pixel(after, 236, 715)), 160);
}
