// Mouse input through the harness: the over-click punishment of a scene that
// counts clicks on nothing (and none under "#singleplay"), Escape for the
// active scene or else the root, and a drag moving the pointer along its
// line with one click.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Here "street" is the path of the script file itself, which the cases rewrite. The scene file is
// left empty, so a click finds no element to hit.
struct MouseInput : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    std::string street = data + "/data/main/data/scenes/street/street.script";

    void SetUp() override
    {
        const std::string pointers =
            writeStreetGame(data, 8, sceneElement("pointer_14", "magenta.png", 8, 8, -50, -50, 100));
        writeFile(pointers + "magenta.png", solidPng(255, 0, 255));
        writeFile(data + "/data/main/data/scenes/street/street.scene", "");
        // A case that writes its own root script replaces this one, and must set the limit again
        // if it depends on it.
        writeFile(data + "/data/game.script",
                  "init {\n set ##overclick_limit 3\n}\n"
                  "fun &on_generic_click {\n add ##clicks 1\n}\n");
    }

    // Past the start scene's fade-in, a busy period in which clicks reach
    // only the dummy handlers (the frame after the switch runs one tick).
    HarnessResult run(const std::string& scenario)
    {
        return runHarness(data, state, "run 401\ntick 1\ntick 1\ntick 60\n" + scenario);
    }
};

// Counts only the lines that print a number, so nth is not always the number of the "get": when a
// variable prints "none ?", 1 and 1, index 0 is the second "get". A missing value gives -1, which
// keeps "never set" apart from a real 0.
float numberOf(const HarnessResult& r, const std::string& ref, size_t nth = 0)
{
    const std::vector<std::string> lines = r.all("value " + ref + " = number ");
    if (nth >= lines.size())
        return -1;
    return std::strtof(lines[nth].substr(("value " + ref + " = number ").size()).c_str(), nullptr);
}

// Four clicks on nothing, five ticks apart (a click takes two ticks).
const char* const kFourClicks = "click 10 10\ntick 3\nclick 10 10\ntick 3\nclick 10 10\ntick 3\nclick 10 10\n";

// The colour as "rrggbb", or "none" when the picture cannot be loaded. The point must lie inside
// the picture, as it is not checked.
std::string pixelAt(const std::string& shot, int x, int y)
{
    KImage image;
    if (!KImage::loadFile(shot.c_str(), image) || image.pixels.empty())
        return "none";
    const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return text;
}

}  // namespace

TEST_F(MouseInput, OverclickPunishesTheFourthClickOnNothing)
{
    // The root's "on_dummy_click" hears only the clicks of busy ticks (a
    // scene's own would also hear every click its input finds nothing for).
    writeFile(street, "init {\n set #has_overclick 1\n}\n"
                      "fun ho_punishment {\n add ##punished 1\n}\n");
    writeFile(data + "/data/game.script", "init {\n set ##overclick_limit 3\n}\n"
                                          "fun &on_generic_click {\n add ##clicks 1\n}\n"
                                          "fun &on_dummy_click {\n add ##dummy 1\n}\n");
    const std::string during = state + "/during.png", after = state + "/after.png";
    // With a limit of 3 the third click leaves "##punished" unset and the fourth sets it. The
    // click five ticks later falls into the pause and raises "##dummy" to 1. After 2,000 ticks
    // another click leaves both counters at 1: the pause has ended, and a single click brings no
    // new punishment. Both pictures are taken with the pointer at (20, 20), where their pixel is
    // read.
    HarnessResult r = run("click 10 10\ntick 3\nclick 10 10\ntick 3\nclick 10 10\nget ##punished\ntick 3\n"
                          "click 10 10\nget ##punished\nget ##clicks\nget ##dummy\n"
                          "tick 5\nclick 20 20\nget ##dummy\nshot " + during + "\n" +
                          "tick 2000\nclick 20 20\nget ##dummy\nget ##punished\nshot " + after + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##punished = none ?")) << "not on the third click\n" << r.text();
    EXPECT_EQ(numberOf(r, "##punished", 0), 1) << r.text();
    EXPECT_EQ(numberOf(r, "##clicks", 0), 4) << r.text();
    EXPECT_TRUE(r.has("value ##dummy = none ?")) << "not busy before the punishment\n" << r.text();
    EXPECT_EQ(numberOf(r, "##dummy", 0), 1) << "busy: the click reaches only on_dummy_click\n" << r.text();
    EXPECT_EQ(numberOf(r, "##dummy", 1), 1) << "the pause is over after 2,000 ticks\n" << r.text();
    EXPECT_EQ(numberOf(r, "##punished", 1), 1) << r.text();
    EXPECT_EQ(pixelAt(during, 20, 20), "ff00ff") << "pointer 14 during the pause";
    EXPECT_EQ(pixelAt(after, 20, 20), "ffff00") << "the sheet's pointer 0 after it";
}

TEST_F(MouseInput, OverclickNeedsAScopeAndStopsUnderSingleplay)
{
    // The same four clicks, one over the limit, are played in each case, so only the scene's
    // settings decide the result. The last row shows that "#singleplay" must be 1, not merely set,
    // to stop the count.
    const struct {
        const char* street;
        float punished;
        const char* what;
    } cases[] = {
        {"", 0, "a plain scene counts nothing"},
        {"init {\n set #has_overclick 0\n}\n", 0, "\"#has_overclick\" 0"},
        {"init {\n set #has_overclick 1\n set #singleplay 1\n}\n", 0, "\"#singleplay\" 1"},
        {"init {\n set #has_overclick 1\n set #singleplay 0\n}\n", 1, "\"#singleplay\" 0"},
    };
    for (const auto& c : cases) {
        // Inside the loop "street" is still the fixture's path, while c.street is the text of the
        // case. The two handlers are added to each case, so a missing punishment cannot be due to
        // a missing function.
        writeFile(street, std::string(c.street) + "fun ho_punishment {\n add ##punished 1\n}\n"
                                                  "on dummy_click {\n add ##dc 1\n}\n");
        HarnessResult r = run(std::string(kFourClicks) + "tick 1\nget ##punished\nget ##dc\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        // Without a punishment the variable is never set and reads as -1; it is turned into 0 to
        // match the table.
        const float punished = numberOf(r, "##punished") < 0 ? 0 : numberOf(r, "##punished");
        EXPECT_EQ(punished, c.punished) << c.what << "\n" << r.text();
        EXPECT_GE(numberOf(r, "##dc"), 3) << c.what << ": \"dummy_click\" is raised in every case\n" << r.text();
    }
}

TEST_F(MouseInput, EscapeRunsTheActiveScenesHandlerElseTheRoots)
{
    // The root has its handler in both cases. The first row shows that the scene's own handler
    // keeps the root's from running, the second that the root's steps in when the scene has none.
    const struct {
        const char* street;
        float streetRuns, rootRuns;
    } cases[] = {
        {"fun on_escape {\n add ##street_escape 1\n}\n", 1, 0},
        {"", 0, 1},
    };
    for (const auto& c : cases) {
        writeFile(street, c.street);
        writeFile(data + "/data/game.script", "fun &on_escape {\n add ##root_escape 1\n}\n");
        // The key is held for two ticks and then released for two, so a count of 1 also shows that
        // the handler runs once for a press, not on each tick held nor again on release.
        HarnessResult r = run("key escape down\ntick 2\nkey escape up\ntick 2\nget ##street_escape\nget ##root_escape\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        // The handler that did not run leaves its variable unset, which reads as -1; the maximum
        // makes it the 0 of the table.
        EXPECT_EQ(std::max(0.0f, numberOf(r, "##street_escape")), c.streetRuns) << c.street << "\n" << r.text();
        EXPECT_EQ(std::max(0.0f, numberOf(r, "##root_escape")), c.rootRuns) << c.street << "\n" << r.text();
    }
}

// The pointer starts at 0: the sum of "##pointer_x" over the ticks is that
// of the drag's own ticks (press at 10, then 20, 30, 40, 50, release at 50).
TEST_F(MouseInput, DragMovesThePointerAlongItsLineWithOneClick)
{
    // Replaces the root script with one that adds up the pointer's position on each tick, so the
    // sums show the whole path and not just its end.
    writeFile(data + "/data/game.script",
              "fun &on_generic_click {\n add ##clicks 1\n}\n"
              "on always {\n add ##sum ##pointer_x\n add ##ysum ##pointer_y\n}\n");
    // Four steps from (10, 5) to (50, 25) move the pointer by 10 and 5 at a time. With the press
    // and the release that makes six ticks, whose x values add up to 200 and y values to 100.
    HarnessResult r = run("move 0 0\ntick 1\nget ##sum\ndrag 10 5 50 25 4\nget ##sum\nget ##ysum\nget ##pointer_x\n"
                          "get ##pointer_y\nget ##clicks\ntick 3\nget ##clicks\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const float before = numberOf(r, "##sum", 0);
    EXPECT_EQ(numberOf(r, "##sum", 1) - before, 10 + 20 + 30 + 40 + 50 + 50) << r.text();
    EXPECT_EQ(numberOf(r, "##ysum", 0), 5 + 10 + 15 + 20 + 25 + 25) << r.text();
    EXPECT_EQ(numberOf(r, "##pointer_x"), 50) << r.text();
    EXPECT_EQ(numberOf(r, "##pointer_y"), 25) << r.text();
    EXPECT_EQ(numberOf(r, "##clicks", 0), 1) << r.text();
    // Read again three ticks later, to catch a second click that would arrive only after the
    // release.
    EXPECT_EQ(numberOf(r, "##clicks", 1), 1) << r.text();
}

TEST_F(MouseInput, RightClickAndCopyCommands)
{
    writeFile(data + "/data/main/data/scenes/street/a.txt", "first");
    // The secondary button is tried as a whole click and as a separate press and release. Of the
    // three failing copies, one names a source outside the data folder, one a destination outside
    // it, and the last a source that does not exist.
    HarnessResult r = run("click 5 5 right\nmouse-down right\ntick 1\nmouse-up right\ntick 1\nget ##clicks\n"
                          "copy data/main/data/scenes/street/a.txt data/main/data/scenes/street/b.txt\n"
                          "copy ../outside.txt data/x.txt\ncopy data/a.txt /tmp/x.txt\n"
                          "copy data/none.txt data/y.txt\n");
    // Refused copies are reported as errors in the output but do not change the exit code.
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##clicks = none ?")) << "the secondary button is no click\n" << r.text();
    EXPECT_EQ(readFile(data + "/data/main/data/scenes/street/b.txt"), "first");
    EXPECT_EQ(r.all("error: copy outside the data folder").size(), 2u) << r.text();
    EXPECT_EQ(r.all("error: cannot copy data/none.txt").size(), 1u) << r.text();
}
