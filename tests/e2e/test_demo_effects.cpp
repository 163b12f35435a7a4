// The demo's timed effects, played from the packed demo: the moon in the
// study's window wobbles, dusk falls over the hall's window, the lantern
// hangs by a chain, and the note in the desk drawer turns over like a page.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <string>

TEST(DemoEffects, TheStudysMoonWobbles)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-effects");
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "goto-scene study\nrun 20\nget study:$moon.w\nrun 40\nget study:$moon.w\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    const std::vector<std::string> widths = r.all("value study:$moon.w = number ");
    ASSERT_EQ(widths.size(), 2u) << r.text();
    const std::string prefix = "value study:$moon.w = number ";
    const float first = std::stof(widths[0].substr(prefix.size()));
    const float later = std::stof(widths[1].substr(prefix.size()));
    EXPECT_GT(first, 48);
    EXPECT_GT(later, first) << "still growing";
    EXPECT_LE(later, 52.06f) << "within its range of 4";
}

namespace {
struct Shot {
    KImage image;
    int red(int x, int y) const { return int((image.pixels[size_t(y) * image.width + x] >> 16) & 0xFF); }
    int green(int x, int y) const { return int((image.pixels[size_t(y) * image.width + x] >> 8) & 0xFF); }
    int blue(int x, int y) const { return int(image.pixels[size_t(y) * image.width + x] & 0xFF); }
};
}  // namespace

TEST(DemoEffects, DuskOverTheHallWindowAndTheLanternsChain)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-dusk");
    const std::string shot = state + "/hall.png";
    // The fog on the glass is wiped off first: the dusk is outside it.
    std::string scenario = enterDemoHouse() + "tick 1\ntick 60\n";
    for (int y = 140; y <= 380; y += 40)
        scenario += "drag 384 " + std::to_string(y) + " 640 " + std::to_string(y) + " 30\ntick 2\n";
    HarnessResult r = runHarness(demo, state, scenario + "tick 1\ntick 10\nshot " + shot + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    Shot s;
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), s.image));
    EXPECT_GT(s.red(420, 130), s.blue(420, 130)) << "amber above";
    EXPECT_GT(s.blue(420, 370), s.red(420, 370) + 40) << "deep blue below";
    // The chain's links from the hook down to the lantern, and not below it.
    for (int y : {95, 115, 135})
        EXPECT_GT(s.red(197, y), 105) << y;
    EXPECT_LT(s.red(190, 115), 105) << "beside the chain";
}

TEST(DemoEffects, TheDrawersNoteTurnsToItsBack)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-note");
    const std::string front = state + "/front.png", turning = state + "/turning.png", back = state + "/back.png";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "goto-scene study\nrun 150\nclick 420 560\nrun 100\nshot " + front +
                                     "\nclick 480 400\nrun 40\nshot " + turning + "\nrun 120\nshot " + back + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    Shot a, b, c;
    ASSERT_TRUE(KImage::loadFile(front.c_str(), a.image));
    ASSERT_TRUE(KImage::loadFile(turning.c_str(), b.image));
    ASSERT_TRUE(KImage::loadFile(back.c_str(), c.image));
    EXPECT_GT(a.green(435, 420), 200) << "the note's paper, drawer open";
    EXPECT_LT(b.green(370, 420), 150) << "mid-turn the page has left its left edge";
    EXPECT_LT(c.green(434, 420), 120) << "the sketch's frame on the back";
    EXPECT_GT(c.green(400, 420), 180) << "the back's paper";
}
