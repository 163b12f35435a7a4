// The demo's study through the real game: its back door is a portal by its
// name alone ("portal_hall:back"), with the back pointer, and leads to the
// hall through the shared "task_portal" block.

#include "HarnessRun.h"

#include <gtest/gtest.h>

TEST(DemoStudy, TheBackDoorIsAPortalByItsNameToTheHall)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    HarnessResult r = runHarness(demo, makeTempFolder("demo-state"),
                                 enterDemoHouse() + "run 395\ngoto-scene study\nrun 100\nscene\nget $portal_hall.pointer_index\n"
                                 "move 120 425\nrun 5\nclick 120 425\nrun 300\nscene\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value $portal_hall.pointer_index = number 7")) << r.text();
    const std::vector<std::string> scenes = r.all("scene ");
    ASSERT_EQ(scenes.size(), 2u) << r.text();
    EXPECT_EQ(scenes[0], "scene study");
    EXPECT_EQ(scenes[1], "scene hall");
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
}
