// Contents through the harness: the start of a small content, the scene
// list's kinds, the root variables, duplicate names and the no-main stop.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Writes a small game to disk, runs the harness on it and judges the content loading by the lines
// it prints. SetUp lays down a start scene and a scene list that covers the kinds of scene; a test
// then overwrites the files it cares about before it calls run. Each run is a new process that
// reads the folders afresh, so a loop can change a file and run again. The state folder is shared
// by the runs of one test, but not between tests.
struct Content : ::testing::Test {
    // Both folders are made while the fixture is built, so they exist before SetUp writes into
    // them.
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        writeSmallGame(data);
        writeFile(data + "/data/game.cfg", "startup=street\n");
        // Some entries are near misses on purpose: hobby and hog begin like the hidden-object
        // names but lack the "ho_", and box has no prefix at all. The last key has no slash.
        writeFile(data + "/data/main/scenes.cfg",
                  "data/main/common/hud/hud=\n"
                  "data/main/data/scenes/street/street=\n"
                  "data/main/data/scenes/street/zz_door/zz_door=\n"
                  "data/main/data/scenes/street/box/box=\n"
                  "data/main/data/scenes/street/hobby/hobby=\n"
                  "data/main/data/scenes/street/ho_attic/ho_attic=\n"
                  "data/main/data/cutscenes/intro/intro=\n"
                  "data/main/data/scenes/ho_kitchen/ho_kitchen=\n"
                  "data/main/data/scenes/hog/hog=\n"
                  "nodash=\n");
    }

    // Skips the 4 s splash and runs a few ticks of the content.
    HarnessResult run(const std::string& scenario)
    {
        // At 100 steps a second the splash takes 400, and one more gets past it. The tick lets the
        // content run before the scenario asks for anything.
        return runHarness(data, state, "run 401\ntick 1\n" + scenario);
    }
};

}  // namespace

TEST_F(Content, RootVariablesAfterTheFirstTick)
{
    HarnessResult r = run("get ##content_name\nget ##main_scene\nget ##active_scene\nget ##platform\nscene\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##content_name = string main")) << r.text();
    // A value that is a scene prints with c' in front of its name.
    EXPECT_TRUE(r.has("value ##main_scene = scene c'street")) << r.text();
    EXPECT_TRUE(r.has("value ##active_scene = scene c'street")) << r.text();
    EXPECT_TRUE(r.has("value ##platform = string WIN")) << r.text();
    EXPECT_TRUE(r.has("scene street")) << r.text();
}

TEST_F(Content, TheStartSceneSetsTheMainAndTheRootScene)
{
    // The scene street/box is called street_box and has street as its parent, so starting there
    // makes the main and the root scene differ.
    struct Case {
        const char* startup;
        const char* main;
        const char* root;  // the main scene's parent, else itself
    };
    const Case cases[] = {
        {"street", "c'street", "c'street"},
        {"street_box", "c'street_box", "c'street"},
        {"intro", "c'intro", "c'intro"},
    };
    for (const Case& c : cases) {
        writeFile(data + "/data/game.cfg", std::string("startup=") + c.startup + "\n");
        HarnessResult r = run("get ##main_scene\nget ##root_scene\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        EXPECT_TRUE(r.has(std::string("value ##main_scene = scene ") + c.main)) << r.text();
        EXPECT_TRUE(r.has(std::string("value ##root_scene = scene ") + c.root)) << r.text();
    }
}

TEST_F(Content, SceneListGivesKindsAndNames)
{
    // The last folder's prefix decides: "zz_" makes a zoom zone and "ho_" a hidden-object scene,
    // for a child scene as for ho_kitchen at the top. A cutscene still counts as gameplay, a
    // system scene does not.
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
        // A top-level scene is hidden-object by its class alone.
        {"ho_kitchen", "is_ho", 1},       {"ho_kitchen", "is_zoom_zone", 0},
        {"hog", "is_ho", 0},              {"hog", "is_gameplay", 1},
    };
    // All questions go into one scenario, so the whole table needs a single harness run.
    std::string scenario;
    for (const Case& c : cases)
        scenario += std::string("get c'") + c.scene + "." + c.property + "\n";
    // Asks for the children through their parent, by the folder name alone.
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
    // "none ?" is how get prints a reference that leads to nothing.
    EXPECT_TRUE(r.has("value c'street.box = none ?")) << r.text();
}

TEST_F(Content, ListWithoutMainStopsLikeAnEmptyOne)
{
    // The list is not empty, it just lacks "main", so both the error that names the content and
    // the box about nothing to load are expected.
    writeFile(data + "/data/content.cfg", "other=other\n");
    HarnessResult r = run("");
    EXPECT_TRUE(r.has("log: ERROR: The requested content \"main\" does not exist!")) << r.text();
    EXPECT_TRUE(r.has("msgbox: Loading error. | No content to load")) << r.text();
}

TEST_F(Content, KeysWithoutSlashGiveOnlyTheRoot)
{
    // Neither key has a slash, so neither gives a scene, although the file exists and has entries.
    writeFile(data + "/data/main/scenes.cfg", "a=1\nb=2\n");
    writeFile(data + "/data/game.cfg", "startup=nowhere\n");
    HarnessResult r = run("scene\nget ##content_name\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("value ##content_name = string main")) << r.text();
    EXPECT_TRUE(r.has("scene none")) << r.text();
    // The game runs on without a scene, and says why.
    EXPECT_EQ(r.all("log: Scene list \"data/main/scenes.cfg\" is missing or names no scene").size(), 1u)
        << r.text();
    // Exactly one line: the content has run by then, and the message must not come again with each
    // tick.
    EXPECT_EQ(r.all("log: game.cfg \"startup\" names no scene (\"nowhere\")").size(), 1u) << r.text();
}

TEST_F(Content, AStartupNamingNoSceneOrAMissingListIsReportedOnce)
{
    // Without a list, "street" cannot be found either, so both messages appear. A misspelt or
    // empty startup gives just the second, and a scene may be named by its path as well as by its
    // short name.
    struct Case {
        const char* list;  // null: no scene list at all
        const char* startup;
        int listLines, startupLines;
    };
    const Case cases[] = {
        {nullptr, "street", 1, 1},
        {"data/main/data/scenes/street/street=\n", "stret", 0, 1},
        {"data/main/data/scenes/street/street=\n", "", 0, 1},
        {"data/main/data/scenes/street/street=\n", "street", 0, 0},
        {"data/main/data/scenes/street/street=\n", "data/scenes/street/street", 0, 0},
    };
    for (const Case& c : cases) {
        // The list must be removed for the null case, because SetUp has already written one.
        if (c.list)
            writeFile(data + "/data/main/scenes.cfg", c.list);
        else
            std::remove((data + "/data/main/scenes.cfg").c_str());
        writeFile(data + "/data/game.cfg", std::string("startup=") + c.startup + "\n");
        HarnessResult r = run("scene\n");
        ASSERT_EQ(r.exitCode, 0) << r.text();
        EXPECT_EQ(r.all("log: Scene list").size(), size_t(c.listLines)) << c.startup << "\n" << r.text();
        // The prefix stops before the quoted name, so one search fits each startup value.
        EXPECT_EQ(r.all("log: game.cfg \"startup\" names no scene").size(), size_t(c.startupLines))
            << c.startup << "\n" << r.text();
        // The start scene runs exactly in the cases that expect no startup message.
        EXPECT_EQ(r.has("scene street"), c.startupLines == 0) << c.startup << "\n" << r.text();
    }
}

TEST_F(Content, RootFunctionsRunAtStartupResumeAndCleanup)
{
    // Each function prints a word of its own, so the log shows which ones ran and in what order.
    writeFile(data + "/data/game.script",
              "fun &on_startup {\n print started\n}\nfun &on_resume {\n print resumed\n}\n"
              "fun &on_cleanup {\n print cleaned\n}\n");
    // Losing and regaining the focus brings on_resume, and close brings on_cleanup before the
    // process ends.
    HarnessResult r = run("focus off\nrun 5\nfocus on\nrun 5\nclose\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    std::vector<std::string> logs = r.all("log: ");
    // Counts all log lines, so a function that ran twice or any other message would fail here.
    ASSERT_EQ(logs.size(), 3u) << r.text();
    EXPECT_EQ(logs[0], "log: started");
    EXPECT_EQ(logs[1], "log: resumed");
    EXPECT_EQ(logs[2], "log: cleaned");
}



TEST_F(Content, PausingWithAPausedMenuDimsTheLastFrame)
{
    // Replaces SetUp's list, which has neither the images scene nor the paused menu that this test
    // needs.
    writeFile(data + "/data/main/scenes.cfg",
              "data/main/common/images/images=\ndata/main/common/paused_menu/paused_menu=\n"
              "data/main/data/scenes/street/street=\n");
    const std::string street = data + "/data/main/data/scenes/street/";
    writeFile(street + "red.png", solidPng(255, 0, 0));
    // A 64 x 48 picture centred at (32, 24) fills the screen, so the pixel sampled below is plain
    // red before the pause.
    writeFile(street + "street.scene", sceneElement("BACKGROUND", "red.png", 64, 48, 32, 24, 100));
    const std::string images = data + "/data/main/common/images/";
    writeFile(images + "white.png", solidPng(255, 255, 255));
    // The white picture's own element lies off the screen, so it does not cover the sampled pixel.
    writeFile(images + "images.scene", sceneElement("white", "white.png", 8, 8, -100, -100, 0));
    // The menu has a scene file but no elements, so the second picture shows the dimming alone.
    writeFile(data + "/data/main/common/paused_menu/paused_menu.scene", "");

    const std::string s = state + "/";
    // The second shot is taken while the focus is away, the first before it is lost.
    HarnessResult r = run("run 2\nshot " + s + "a.png\nfocus off\nrun 2\nshot " + s + "b.png\nfocus on\nrun 2\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    KImage before, after;
    ASSERT_TRUE(KImage::loadFile((s + "a.png").c_str(), before));
    ASSERT_TRUE(KImage::loadFile((s + "b.png").c_str(), after));
    // Row 24, column 32 is the middle of the screen. Red is in bits 16 to 23 of a pixel.
    EXPECT_EQ((before.pixels[24 * 64 + 32] >> 16) & 0xFF, 255u);
    // Black at 75% over red leaves a quarter of it.
    EXPECT_NEAR(static_cast<int>((after.pixels[24 * 64 + 32] >> 16) & 0xFF), 64, 3);
}

TEST_F(Content, AFailingFullscreenSwitchRevertsTheOptionAndIsNotRetried)
{
    // The game opens windowed, a script asks for fullscreen, and the driver
    // refuses the switch: one attempt, then the option says windowed again.
    writeFile(state + "/options.cfg", "fullscreen=0\n");
    writeFile(data + "/data/game.script", "init {\n set ##fullscreen_mode 1\n}\n");
    // Calls runHarness directly because the refusal has to be in place before the first step,
    // while run puts the splash first. The 50 ticks afterwards give a repeated attempt time to
    // show up.
    HarnessResult r = runHarness(data, state, "fullscreen-fails\nrun 401\ntick 50\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(r.all("plog: System: cannot switch to fullscreen").size(), 1u) << r.text();
    // Read after the harness has ended, so this is the option as it was saved for the next start.
    EXPECT_NE(readFile(state + "/options.cfg").find("fullscreen=0\n"), std::string::npos);
}

TEST_F(Content, GetResolvesASceneNamedReferenceInThatScenesScript)
{
    // The two scenes set variables of different names, so an answer shows whose script was asked.
    writeFile(data + "/data/main/common/hud/hud.script", "init {\n set #h 7\n}\n");
    writeFile(data + "/data/main/data/scenes/street/street.script", "init {\n set #a 5\n}\n");
    struct Case {
        const char* ref;
        const char* answer;
    };
    const Case cases[] = {
        {"hud:#h", "number 7"},     // another scene's script, while street is active
        {"#h", "none ?"},           // not street's
        {"street:#a", "number 5"},
        {"#street:a", "number 5"},  // the script's own forms are unchanged
        {"street::#a", "number 5"},
        {"nowhere:#a", "none ?"},
    };
    std::string scenario;
    for (const Case& c : cases)
        scenario += std::string("get ") + c.ref + "\n";
    HarnessResult r = run(scenario);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    for (const Case& c : cases) {
        const std::string line = std::string("value ") + c.ref + " = " + c.answer;
        EXPECT_TRUE(r.has(line)) << line << "\n" << r.text();
    }
    // Just the unknown scene is an error. A known scene without the variable answers "none ?" and
    // reports nothing.
    EXPECT_EQ(r.all("error: ").size(), 1u) << r.text();
    EXPECT_TRUE(r.has("error: no scene nowhere")) << r.text();
    EXPECT_TRUE(r.find("log: Error: Variable reference").empty()) << r.text();
}

TEST_F(Content, AbsolutePositionIncludesTheParallaxOffset)
{
    // With the pointer at (48, 36) of the 64 x 48 game the scene's parallax
    // is (0.5, 0.5); smoothing 1 takes it at once.
    writeFile(data + "/data/main/data/scenes/street/street.scene",
              "O pa\nX 1\nK 32\nY 1\nK 24\nR 1\nK 1\nS 1\nK 1\np 10 1 0 1\n"
              "O kid\nP pa\nX 1\nK 4\nY 1\nK 0\n"
              "O both\nX 1\nK 32\nY 1\nK 24\np 10 1 1 1\n"
              "O xoff\nX 1\nK 32\np 10 0 0 1\n"
              "O tiny\nX 1\nK 32\np 0.1 1 1 1\n");
    // The offset is the first number of the p record times the parallax, taken off the position:
    // 32 - 10 * 0.5 = 27. The next two numbers switch it on for x and y, so pa keeps y at 24 while
    // both moves to 24 - 5 = 19. The child kid stands at 27 + 4 = 31. The plain x stays 32, as it
    // leaves the offset out.
    struct Case {
        const char* ref;
        const char* answer;
    };
    const Case cases[] = {
        {"$pa.abs_x", "number 27"},   {"$pa.abs_y", "number 24"},   {"$pa.x", "number 32"},
        {"$kid.abs_x", "number 31"},  {"$kid.abs_y", "number 24"},  // from the parent's drawn place
        {"$both.abs_x", "number 27"}, {"$both.abs_y", "number 19"}, {"$xoff.abs_x", "number 32"},
        {"$tiny.abs_x", "number 32"},  // an offset of 0.05 is below the threshold
    };
    // The pointer moves first and the ticks let the scene take up the new parallax before the
    // values are read.
    std::string scenario = "move 48 36\ntick 2\n";
    for (const Case& c : cases)
        scenario += std::string("get ") + c.ref + "\n";
    HarnessResult r = run(scenario);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    for (const Case& c : cases) {
        const std::string line = std::string("value ") + c.ref + " = " + c.answer;
        EXPECT_TRUE(r.has(line)) << line << "\n" << r.text();
    }
}

TEST_F(Content, TheSeedReplaysTheScriptsRandomNumbers)
{
    // Three draws from a million values each, so two seeds giving the same three by chance is very
    // unlikely.
    writeFile(data + "/data/game.script",
              "init {\n set_random ##a 0 999999\n set_random ##b 0 999999\n set_random ##c 0 999999\n}\n");
    auto draws = [this](const char* seed) {
        // The seed is a command-line option of the harness, so this goes past the fixture's run,
        // which has no way to pass one.
        HarnessResult r = runHarness(data, state, "run 401\ntick 1\nget ##a\nget ##b\nget ##c\n", {"--seed", seed});
        EXPECT_EQ(r.exitCode, 0) << r.text();
        return r.all("value ##");
    };
    const std::vector<std::string> first = draws("7");
    // Without this check two empty lists would count as a successful replay.
    ASSERT_EQ(first.size(), 3u);
    // Nothing but the seed is repeated on purpose: the second run is a new process on the same
    // folders.
    EXPECT_EQ(draws("7"), first);
    EXPECT_NE(draws("8"), first);
}
