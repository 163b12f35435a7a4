// The demo's fuse box through the real game: the box on the study wall
// opens its close-up, seven brass pins joined by nine crossing wires; the
// pins dragged one by one to a ring untangle the wires, and the study's box
// lights while the close-up shuts.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Where each pin starts, and where it is dropped (an order in which the
// wires stay tangled until the last pin is down).
const int kStart[7][2] = {{512, 240}, {581, 544}, {387, 300}, {668, 436}, {356, 436}, {637, 300}, {443, 544}};
const int kRing[7][2] = {{564, 292}, {629, 373}, {606, 475}, {512, 520}, {418, 475}, {395, 373}, {460, 292}};

uint32_t pixel(const KImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}
}  // namespace

TEST(DemoFuseBox, DraggingThePinsMendsTheWires)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-fuse-state");
    std::string scenario = enterDemoHouse() + "goto-scene study\nrun 100\nclick 800 455\nrun 60\nshot " + state +
                           "/open.png\nget study_zz_untangle:$untangle_pin_01.x\nget ##fuses_mended\n";
    for (int i = 0; i < 7; i++)
        scenario += "drag " + std::to_string(kStart[i][0]) + " " + std::to_string(kStart[i][1]) + " " +
                    std::to_string(kRing[i][0]) + " " + std::to_string(kRing[i][1]) + " 12\nrun 4\n" +
                    (i == 5 ? "get ##fuses_mended\n" : "");
    scenario += "run 60\nget ##fuses_mended\nget study_zz_untangle:$untangle_pin_07.x\n"
                "shot " + state + "/mended.png\n";
    HarnessResult r = runHarness(demo, state, scenario);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const std::vector<std::string> mended = r.all("value ##fuses_mended = ");
    ASSERT_EQ(mended.size(), 3u) << r.text();
    EXPECT_EQ(mended[0], "value ##fuses_mended = none ?") << "the wires start tangled\n" << r.text();
    EXPECT_EQ(mended[1], "value ##fuses_mended = none ?") << "still tangled with one pin to go\n" << r.text();
    EXPECT_EQ(mended[2], "value ##fuses_mended = number 1") << r.text();
    EXPECT_TRUE(r.has("value study_zz_untangle:$untangle_pin_07.x = number 460")) << "dropped where let go\n"
                                                                                 << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    EXPECT_TRUE(r.find("log: This scene is Untangle").empty()) << r.text();

    KImage open;
    ASSERT_TRUE(KImage::loadFile((state + "/open.png").c_str(), open)) << r.text();
    // A wire between pins 01 (512, 240) and 02 (581, 544), at a third of
    // its way: copper or red, not the panel's grey.
    const uint32_t p = pixel(open, 512 + 23, 240 + 101);
    EXPECT_GT(int((p >> 16) & 0xFF), 120) << std::hex << p;

    // Back in the study, the box's lamp (13 units above its foot) glows.
    KImage back;
    ASSERT_TRUE(KImage::loadFile((state + "/mended.png").c_str(), back)) << r.text();
    const uint32_t lamp = pixel(back, 800, 455 + 55 - 16);
    EXPECT_GT(int((lamp >> 16) & 0xFF), 200) << std::hex << lamp;
    EXPECT_GT(int((lamp >> 8) & 0xFF), 180) << std::hex << lamp;
}
