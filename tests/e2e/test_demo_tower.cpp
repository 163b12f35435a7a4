// The demo's clock tower above the study, a ball-chain board played from the
// packed demo: the gears roll along the spiral from its entry, the gun turns
// to the pointer, the loaded gear shows on the gun; the pause button stops
// the chain without shooting, and shots into the chain are counted.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
uint32_t pixel(const KImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}
int red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int green(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }

// The number of a "value NAME = number N" line, or -1.
float numberOf(const HarnessResult& r, const std::string& name)
{
    const std::string line = r.find("value " + name + " = number ");
    return line.empty() ? -1 : std::strtof(line.substr(line.rfind(' ') + 1).c_str(), nullptr);
}
}  // namespace

TEST(DemoTower, TheChainRollsAndTheGunFollowsThePointer)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-tower");
    const std::string shot = state + "/tower.png";
    HarnessResult r = runHarness(demo, state,
                                 enterDemoHouse() + "goto-scene study_zuma\nrun 40\nscene\nmove 700 400\nrun 2\n"
                                 "get study_zuma:#zuma_lead\nget study_zuma:$gun.angle\nrun 20\n"
                                 "get study_zuma:#zuma_lead\nshot " + shot + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("scene study_zuma")) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    EXPECT_TRUE(r.find("log: Zuma").empty()) << r.text();
    const std::vector<std::string> leads = r.all("value study_zuma:#zuma_lead = number ");
    ASSERT_EQ(leads.size(), 2u) << r.text();
    const float first = std::strtof(leads[0].substr(leads[0].rfind(' ') + 1).c_str(), nullptr);
    const float later = std::strtof(leads[1].substr(leads[1].rfind(' ') + 1).c_str(), nullptr);
    EXPECT_GT(first, 100) << r.text();
    EXPECT_GT(later, first) << "the chain rolls on";
    // Straight to the right of the gun: a quarter turn.
    EXPECT_NEAR(numberOf(r, "study_zuma:$gun.angle"), 90, 0.5) << r.text();

    KImage image;
    ASSERT_TRUE(KImage::loadFile(shot.c_str(), image)) << r.text();
    // The loaded gear on the gun is the first colour, a rust red.
    const uint32_t loaded = pixel(image, 512 + 8, 400);
    EXPECT_GT(red(loaded), 120);
    EXPECT_LT(green(loaded), 110);
}

TEST(DemoTower, TheStairDoorClimbsFromTheStudyAndBackLeads)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    HarnessResult r = runHarness(demo, makeTempFolder("demo-tower-door"),
                                 enterDemoHouse() + "goto-scene study\nrun 100\nmove 985 470\nrun 5\n"
                                 "click 985 470\nrun 300\nscene\nmove 940 720\nrun 5\nclick 940 720\nrun 300\n"
                                 "scene\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const std::vector<std::string> scenes = r.all("scene ");
    ASSERT_EQ(scenes.size(), 2u) << r.text();
    EXPECT_EQ(scenes[0], "scene study_zuma") << r.text();
    EXPECT_EQ(scenes[1], "scene study") << r.text();
}

TEST(DemoTower, PauseNeverShootsAndShotsReachTheChain)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    // The brake (pause) button at (80, 720), once the welcome message has let
    // input through; the entry of the spiral at (198, 502).
    HarnessResult r = runHarness(demo, makeTempFolder("demo-tower-play"),
                                 enterDemoHouse() + "goto-scene study_zuma\nrun 200\nmove 80 720\nrun 2\n"
                                 "click 80 720\nrun 5\nget study_zuma:#zuma_enable\nget study_zuma:#shots\n"
                                 "click 80 720\nrun 5\nget study_zuma:#zuma_enable\n"
                                 "move 260 420\nrun 2\nclick 260 420\nrun 40\nclick 300 300\nrun 40\n"
                                 "get study_zuma:#shots\nscene\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("scene study_zuma")) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    const std::vector<std::string> enable = r.all("value study_zuma:#zuma_enable = ");
    ASSERT_EQ(enable.size(), 2u) << r.text();
    EXPECT_EQ(enable[0], "value study_zuma:#zuma_enable = number 0") << r.text();
    EXPECT_EQ(enable[1], "value study_zuma:#zuma_enable = number 1") << r.text();
    const std::vector<std::string> shots = r.all("value study_zuma:#shots = ");
    ASSERT_EQ(shots.size(), 2u) << r.text();
    EXPECT_NE(shots[0].find("none"), std::string::npos) << "the pause click shot nothing: " << r.text();
    EXPECT_EQ(shots[1], "value study_zuma:#shots = number 2") << r.text();
}
