// Contents through the harness: the start of a small content, the scene
// list's kinds, the root variables, duplicate names and the no-main stop.

#include "HarnessRun.h"

#include <gtest/gtest.h>

namespace {

struct Content : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        writeFile(data + "/game.xml",
                  "<Game><ScreenWidth>64</ScreenWidth><ScreenHeight>48</ScreenHeight><WideScreen>0</WideScreen>"
                  "<HDResolution>0</HDResolution></Game>");
        writeFile(data + "/data/content.cfg", "main=main\n");
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg",
                  "data/main/common/hud/hud=\n"
                  "data/main/data/scenes/street/street=\n"
                  "data/main/data/scenes/street/zz_door/zz_door=\n"
                  "data/main/data/scenes/street/box/box=\n"
                  "data/main/data/scenes/street/hobby/hobby=\n"
                  "data/main/data/scenes/street/ho_attic/ho_attic=\n"
                  "data/main/data/cutscenes/intro/intro=\n"
                  "nodash=\n");
    }

    // Skips the 4 s splash and runs a few ticks of the content.
    HarnessResult run(const std::string& scenario)
    {
        return runHarness(data, state, "run 401\ntick 1\n" + scenario);
    }
};

}  // namespace

TEST_F(Content, RootVariablesAfterTheFirstTick)
{
    HarnessResult r = run("get ##content_name\nget ##main_scene\nget ##active_scene\nget ##platform\nscene\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##content_name = string main")) << r.text();
    EXPECT_TRUE(r.has("value ##main_scene = scene c'street")) << r.text();
    EXPECT_TRUE(r.has("value ##active_scene = scene c'street")) << r.text();
    EXPECT_TRUE(r.has("value ##platform = string WIN")) << r.text();
    EXPECT_TRUE(r.has("scene street")) << r.text();
}

TEST_F(Content, SceneListGivesKindsAndNames)
{
    struct Case {
        const char* scene;
        const char* property;
        int value;
    };
    const Case cases[] = {
        {"hud", "is_system", 1},          {"hud", "is_gameplay", 0},
        {"street", "is_gameplay", 1},     {"street", "is_system", 0},
        {"street_zz_door", "is_zoom_zone", 1}, {"street_box", "is_zoom_zone", 0},
        {"street_ho_attic", "is_ho", 1},  {"street_hobby", "is_ho", 0},
        {"intro", "is_cutscene", 1},      {"intro", "is_gameplay", 1},
    };
    std::string scenario;
    for (const Case& c : cases)
        scenario += std::string("get c'") + c.scene + "." + c.property + "\n";
    scenario += "get c'street.zz_door\nget c'street.box\n";
    HarnessResult r = run(scenario);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    for (const Case& c : cases) {
        const std::string line = std::string("value c'") + c.scene + "." + c.property + " = number " +
                                 std::to_string(c.value);
        EXPECT_TRUE(r.has(line)) << line << "\n" << r.text();
    }
    // A prefixed child is its parent's property; a plain child is not.
    EXPECT_TRUE(r.has("value c'street.zz_door = scene c'street_zz_door")) << r.text();
    EXPECT_TRUE(r.has("value c'street.box = none ?")) << r.text();
}

TEST_F(Content, ListWithoutMainStopsLikeAnEmptyOne)
{
    writeFile(data + "/data/content.cfg", "other=other\n");
    HarnessResult r = run("");
    EXPECT_TRUE(r.has("log: ERROR: The requested content \"main\" does not exist!")) << r.text();
    EXPECT_TRUE(r.has("msgbox: Loading error. | No content to load")) << r.text();
}

TEST_F(Content, KeysWithoutSlashGiveOnlyTheRoot)
{
    writeFile(data + "/data/main/scenes.cfg", "a=1\nb=2\n");
    writeFile(data + "/data/game.cfg", "startup=nowhere\n");
    HarnessResult r = run("scene\nget ##content_name\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##content_name = string main")) << r.text();
    EXPECT_TRUE(r.has("scene none")) << r.text();
}
