// The content tick through scripts run by the harness: a paused game freezes
// the main scene while the root still counts, "#no_hud" stops the hud's
// handlers, "waiting" and "idle" around a busy period, the pointer's root
// variables and the click of the harness.

#include "HarnessRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct ContentTick : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg",
                  "data/main/common/hud/hud=\ndata/main/data/scenes/street/street=\n");
        writeFile(data + "/data/main/common/hud/hud.scene", "");
        // An element whose x follows its key-frame time: x = ticks.
        writeFile(data + "/data/main/data/scenes/street/street.scene", "O mover\nX 2\nK 0 0\nK 1000 1000\n");
    }

    HarnessResult run(const std::string& scenario) { return runHarness(data, state, "run 401\ntick 1\n" + scenario); }
};

// The number a "get" printed, or -1 when it printed none.
float numberOf(const HarnessResult& r, const std::string& ref, size_t nth = 0)
{
    const std::vector<std::string> lines = r.all("value " + ref + " = number ");
    if (nth >= lines.size())
        return -1;
    return std::strtof(lines[nth].substr(("value " + ref + " = number ").size()).c_str(), nullptr);
}

}  // namespace

TEST_F(ContentTick, PausedGameFreezesTheMainSceneWhileTheRootCounts)
{
    writeFile(data + "/data/game.script",
              "on always {\n add ##n 1\n if ##n = 30 {\n  set ##paused 1\n }\n}\n");
    HarnessResult r = run("tick 5\nget $mover.x\ntick 5\nget $mover.x\ntick 40\nget $mover.x\nget ##n\n"
                          "tick 10\nget $mover.x\nget ##n\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const float a = numberOf(r, "$mover.x", 0), b = numberOf(r, "$mover.x", 1);
    const float c = numberOf(r, "$mover.x", 2), d = numberOf(r, "$mover.x", 3);
    EXPECT_NEAR(b - a, 5, 0.01) << r.text();
    // Paused from the 30th tick on: the track stands still, the root's
    // handler goes on counting every tick.
    EXPECT_GT(c, b) << r.text();
    EXPECT_EQ(c, d) << r.text();
    EXPECT_NEAR(numberOf(r, "##n", 1) - numberOf(r, "##n", 0), 10, 0.01) << r.text();
}

TEST_F(ContentTick, NoHudStopsTheHudHandlers)
{
    const struct {
        const char* street;
        float expected;
    } cases[] = {{"", 40}, {"init {\n set #no_hud 1\n}\n", 0}, {"init {\n set #no_hud 0\n}\n", 40}};
    // The HUD receives input: its registration pass hears the root's
    // "always" too, so a running HUD counts two a tick.
    writeFile(data + "/data/main/common/hud/hud.script", "on !!always {\n add ##h 1\n}\n");
    for (const auto& c : cases) {
        writeFile(data + "/data/main/data/scenes/street/street.script", c.street);
        // The start scene's fade-in is a busy period, in which handlers wait
        // (the frame after the switch runs one tick).
        HarnessResult r = run("tick 1\ntick 60\nget ##h\ntick 20\nget ##h\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        const float before = numberOf(r, "##h", 0) < 0 ? 0 : numberOf(r, "##h", 0);
        const float after = numberOf(r, "##h", 1) < 0 ? 0 : numberOf(r, "##h", 1);
        EXPECT_NEAR(after - before, c.expected, 0.01) << c.street << "\n" << r.text();
    }
}

// A busy period from the over-click pause of a hidden-object scene: two
// clicks on nothing within the window with a limit of 1 start a pause of 5
// ticks; each of them is a "waiting" tick, every other tick an "idle" one.
TEST_F(ContentTick, WaitingAndIdleAroundABusyPeriod)
{
    writeFile(data + "/data/game.cfg", "startup=street_ho_attic\nhud.overclick.pause=0.05\n");
    writeFile(data + "/data/main/scenes.cfg",
              "data/main/data/scenes/street/street=\ndata/main/data/scenes/street/ho_attic/ho_attic=\n");
    writeFile(data + "/data/main/data/scenes/street/ho_attic/ho_attic.scene", "");
    writeFile(data + "/data/game.script",
              "init {\n set ##overclick_limit 1\n}\n"
              "on waiting {\n add ##w 1\n}\non idle {\n add ##i 1\n}\non always {\n add ##a 1\n}\n");
    // After the start scene's fade-in (a busy period of its own).
    HarnessResult r = run("tick 1\ntick 60\nget ##w\ntick 10\nget ##w\nclick 10 10\nclick 10 10\nget ##w\ntick 20\n"
                          "get ##w\nget ##i\nget ##a\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const float before = numberOf(r, "##w", 0);
    // Never busy between the fade-in and the punishment.
    EXPECT_NEAR(numberOf(r, "##w", 1), before, 0.01) << r.text();
    EXPECT_NEAR(numberOf(r, "##w", 2) - before, 1, 0.01) << "busy from the tick after the punishment\n" << r.text();
    EXPECT_NEAR(numberOf(r, "##w", 3) - before, 5, 0.01) << r.text();
    // Exactly one of the two each tick.
    EXPECT_NEAR(numberOf(r, "##w", 3) + numberOf(r, "##i", 0), numberOf(r, "##a", 0), 0.01) << r.text();
}

TEST_F(ContentTick, PointerAndClickReachTheRoot)
{
    writeFile(data + "/data/game.script",
              "fun &on_generic_click {\n add ##clicks 1\n}\n");
    HarnessResult r = run("move 12 34\ntick 1\nget ##pointer_x\nget ##pointer_y\nclick 50 7\nget ##pointer_x\n"
                          "get ##clicks\ntick 3\nget ##clicks\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##pointer_x = number 12")) << r.text();
    EXPECT_TRUE(r.has("value ##pointer_y = number 34")) << r.text();
    EXPECT_TRUE(r.has("value ##pointer_x = number 50")) << r.text();
    // One press is one click, however long the button stays down.
    EXPECT_NEAR(numberOf(r, "##clicks", 0), 1, 0.01) << r.text();
    EXPECT_NEAR(numberOf(r, "##clicks", 1), 1, 0.01) << r.text();
}

// A scene switch leaves the next frame a single tick; a harness "tick N"
// frame after it still runs all N.
TEST_F(ContentTick, ATickFrameAfterASceneSwitchRunsEveryTickAskedFor)
{
    writeFile(data + "/data/game.script", "on always {\n add ##n 1\n}\n");
    HarnessResult r = run("goto-scene street\ntick 1\nget ##n\ntick 50\nget ##n\ntick 50\nget ##n\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_NEAR(numberOf(r, "##n", 1) - numberOf(r, "##n", 0), 50, 0.01) << r.text();
    EXPECT_NEAR(numberOf(r, "##n", 2) - numberOf(r, "##n", 1), 50, 0.01) << r.text();
}
