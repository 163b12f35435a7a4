// The demo's timed effects, played from the packed demo: the moon in the
// study's window wobbles, its width climbing a little each tick.

#include "HarnessRun.h"

#include <gtest/gtest.h>

#include <string>

TEST(DemoEffects, TheStudysMoonWobbles)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-effects");
    HarnessResult r = runHarness(demo, state,
                                 "run 805\ngoto-scene study\nrun 20\nget study:$moon.w\nrun 40\nget study:$moon.w\n");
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
