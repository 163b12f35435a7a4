// The demo's attic, a hidden-object search in two rounds, played from the
// packed demo: it starts its first round of twelve items, counts twenty
// objects, and shows its objects in the dusty picture once the switch's
// fade is over.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

TEST(DemoAttic, StartsItsFirstRoundOfObjects)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-attic");
    const std::string shot = state + "/attic.png";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "goto-scene hall_ho_attic\nrun 150\nscene\n"
                                 "get c'hall_ho_attic.total_items\nget hall_ho_attic:#TOTAL_ITERATIONS\n"
                                 "get hall_ho_attic:#total_ho_items\nget hall_ho_attic:#left\n"
                                 "get hall_ho_attic:$attic_left.text_key\nshot " + shot + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("scene hall_ho_attic")) << r.text();
    EXPECT_TRUE(r.has("value c'hall_ho_attic.total_items = number 20")) << r.text();
    EXPECT_TRUE(r.has("value hall_ho_attic:#TOTAL_ITERATIONS = number 2")) << r.text();
    // Fourteen objects of twelve items in the first round.
    EXPECT_TRUE(r.has("value hall_ho_attic:#total_ho_items = number 14")) << r.text();
    EXPECT_TRUE(r.has("value hall_ho_attic:#left = number 20")) << r.text();
    EXPECT_TRUE(r.has("value hall_ho_attic:$attic_left.text_key = string attic_left_20")) << r.text();
    EXPECT_TRUE(r.find("log: Missing localization").empty()) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();

    KImage image;
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), image));
    ASSERT_EQ(image.width, 1024);
    auto pixel = [&](int x, int y) { return image.pixels[static_cast<size_t>(y) * image.width + x]; };
    auto red = [](uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); };
    auto blue = [](uint32_t argb) { return static_cast<int>(argb & 0xFF); };
    // The blue ball on the floor and the moonlit window.
    EXPECT_GT(blue(pixel(380, 412)), red(pixel(380, 412)) + 60);
    EXPECT_GT(blue(pixel(820, 250)), 140);
}
