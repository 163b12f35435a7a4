// Content switches through the real game: "change_content" on the loader
// thread, a push and pop round trip, the running content's own name, unknown
// names, a second request while the loader runs, the loading percentage, and
// the duplicate element name of a scene script.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

struct ContentSwitch : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");

    void SetUp() override
    {
        writeSmallGame(data, "main=main\nother=other\n");
        writeFile(data + "/data/game.cfg", "startup=street\n");
        writeFile(data + "/data/main/scenes.cfg", "data/main/data/scenes/street/street=\n");
        writeFile(data + "/data/other/scenes.cfg", "data/other/data/scenes/street/street=\n");
        other("set #who other\n");
    }

    // The start scene's script of each content. Its top-level statements
    // are reported as root commands once and still run every tick, which
    // makes a tick counter ("add #n 1") that needs no other command. The
    // start scene receives input, so its registration pass runs the top
    // block as well: the counter grows by two a tick, and a signal raised
    // at once (not pending) is heard twice in its tick. Each
    // fades in within one tick and, told that a content is loaded, starts
    // the transition at whose switch point the loaded content takes over.
    static std::string withSwitch(const std::string& script)
    {
        return "init {\n set #open_time 0\n}\non !content_loaded {\n goto street\n}\n" + script;
    }
    void main(const std::string& script)
    {
        writeFile(data + "/data/main/data/scenes/street/street.script", withSwitch(script));
    }
    void other(const std::string& script)
    {
        writeFile(data + "/data/other/data/scenes/street/street.script", withSwitch(script));
    }

    // Skips the splash, then runs one frame at a time (the loader works
    // meanwhile) until `get ref` answers expected; gives the last answer.
    static std::string runUntil(HarnessProcess& p, const std::string& ref, const std::string& expected)
    {
        const std::string prefix = "value " + ref + " = ";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string answer;
        while (std::chrono::steady_clock::now() < deadline) {
            p.send("run 1\nget " + ref);
            const std::string line = p.waitFor(prefix);
            if (line.empty())
                return answer;
            answer = line.substr(prefix.size());
            if (answer == expected)
                return answer;
        }
        return answer;
    }

    static void start(HarnessProcess& p) { p.send("run 401\ntick 1"); }
};

}  // namespace

TEST_F(ContentSwitch, ChangeContentSwitchesOnTheLoaderThread)
{
    main("add #n 1\nif #n = 3 {\n change_content other\n}\non !content_loaded {\n print loaded\n}\n");
    HarnessProcess p(data, state);
    start(p);
    EXPECT_EQ(runUntil(p, "##content_name", "string other"), "string other");
    p.send("run 2\nget #who\nget ##main_scene\nscene");
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    // The old content heard of the new one before it was swapped out (in
    // both runs of its tick).
    EXPECT_EQ(r.all("log: loaded").size(), 2u) << r.text();
    // The new content runs its own start scene.
    EXPECT_TRUE(r.has("value #who = string other")) << r.text();
    EXPECT_TRUE(r.has("value ##main_scene = scene c'street")) << r.text();
    EXPECT_TRUE(r.has("scene street")) << r.text();
}

TEST_F(ContentSwitch, PushThenPopBringsTheFirstContentBackAsItWas)
{
    main("add #n 1\n"
         "if #n = 1 {\n pop_content\n}\n"
         "if #n = 3 {\n set #kept 42\n push_content other\n}\n"
         "on !content_loaded {\n add #loaded 1\n}\n");
    other("add #m 1\nif #m = 2 {\n push_content main\n}\nif #m = 4 {\n pop_content\n}\n");
    HarnessProcess p(data, state);
    start(p);
    EXPECT_EQ(runUntil(p, "##content_name", "string other"), "string other");
    EXPECT_EQ(runUntil(p, "##content_name", "string main"), "string main");
    p.send("run 1\nget #kept\nget #loaded\nget #n\nscene");
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("log: Error: Pushed content is not exist!")) << r.text();
    EXPECT_EQ(r.all("log: Error: Pushed content exist!").size(), 1u) << r.text();
    // The same content object: its variables kept, "content_loaded" heard
    // in one tick (before the push), never built again from its files.
    EXPECT_TRUE(r.has("value #kept = number 42")) << r.text();
    EXPECT_TRUE(r.has("value #loaded = number 2")) << r.text();
    const std::string n = r.find("value #n = number ");
    ASSERT_FALSE(n.empty()) << r.text();
    EXPECT_GT(std::atoi(n.substr(n.rfind(' ') + 1).c_str()), 3) << r.text();
    EXPECT_TRUE(r.has("scene street")) << r.text();
}

TEST_F(ContentSwitch, TheRunningContentsOwnNameRaisesContentLoadedAtOnce)
{
    // No thread is started: a later change is accepted at once.
    main("add #n 1\n"
         "if #n = 3 {\n change_content main\n}\n"
         "on !content_loaded {\n print loaded #n\n}\n"
         "if #n = 6 {\n change_content other\n}\n");
    HarnessProcess p(data, state);
    start(p);
    EXPECT_EQ(runUntil(p, "##content_name", "string other"), "string other");
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(r.find("log: ERROR: A content is already loading"), "") << r.text();
    const std::vector<std::string> loaded = r.all("log: loaded");
    // The second, raised at once when the other content is loaded, is heard
    // by the registration pass and the tick's pass.
    ASSERT_EQ(loaded.size(), 3u) << r.text();
    // Raised pending: heard in the next tick's signal pass (only).
    EXPECT_EQ(loaded[0], "log: loaded 4") << r.text();
}

TEST_F(ContentSwitch, UnknownNamesAreReported)
{
    main("add #n 1\nif #n = 2 {\n push_content nope\n change_content nope\n push_content\n}\n");
    HarnessResult r = runHarness(data, state, "run 401\ntick 1\nrun 5\nget ##content_name\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("log: ERROR: The requested content \"nope\" does not exist!")) << r.text();
    EXPECT_TRUE(r.has("log: Error: The requested content \"nope\" does not exist!")) << r.text();
    EXPECT_TRUE(r.has("log: Error: Content name is empty")) << r.text();
    EXPECT_TRUE(r.has("value ##content_name = string main")) << r.text();
}

TEST_F(ContentSwitch, ASecondRequestWhileTheLoaderRunsIsRefused)
{
    main("add #n 1\nif #n = 3 {\n change_content other\n}\nif #n = 4 {\n change_content other\n}\n");
    HarnessProcess p(data, state);
    start(p);
    EXPECT_EQ(runUntil(p, "##content_name", "string other"), "string other");
    p.send("run 2\nget #who");
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(r.all("log: ERROR: A content is already loading; \"other\" is not started").size(), 1u) << r.text();
    // The first request still completes.
    EXPECT_TRUE(r.has("value #who = string other")) << r.text();
}

TEST_F(ContentSwitch, LoadingPercentageIsPublishedAndReachesExactly100)
{
    // Enough scenes that frames run while the loader builds them.
    std::string list;
    for (int i = 0; i < 150; i++) {
        const std::string name = "s" + std::to_string(i);
        const std::string folder = "data/other/data/scenes/" + name;
        list += folder + "/" + name + "=\n";
        writeFile(data + "/" + folder + "/" + name + ".scene", "O a\nX 1\nK 0 1\nO b\nY 1\nK 0 2\n");
        writeFile(data + "/" + folder + "/" + name + ".script", "add #k 1\nif #k = 2 {\n set #x 1\n}\n");
    }
    writeFile(data + "/data/other/scenes.cfg", list + "data/other/data/scenes/street/street=\n");
    main("add #n 1\n"
         "if #n = 3 {\n change_content other\n}\n"
         "if #e_content_loading_percentage > 0 {\n"
         " if #e_content_loading_percentage < 100 {\n  set #partial #e_content_loading_percentage\n }\n}\n"
         "on !content_loaded {\n print loaded #e_content_loading_percentage #partial\n}\n");
    HarnessProcess p(data, state);
    start(p);
    EXPECT_EQ(runUntil(p, "##content_name", "string other"), "string other");
    HarnessResult r = p.finish();
    ASSERT_EQ(r.exitCode, 0) << r.text();
    const std::string loaded = r.find("log: loaded ");
    ASSERT_FALSE(loaded.empty()) << r.text();
    float last = -1, partial = -1;
    ASSERT_EQ(std::sscanf(loaded.c_str(), "log: loaded %f %f", &last, &partial), 2) << loaded;
    EXPECT_EQ(last, 100.0f) << loaded;
    EXPECT_GT(partial, 0.0f) << loaded;
    EXPECT_LT(partial, 100.0f) << loaded;
}

TEST_F(ContentSwitch, AVariableNamedLikeAnElementIsReported)
{
    writeFile(data + "/data/main/data/scenes/street/street.scene", "O #lamp\nR 1\nK 0 1\nS 1\nK 0 1\n");
    main("set #lamp 1\n");
    HarnessResult r = runHarness(data, state, "run 401\ntick 1\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(r.all("log: DUPLICATE VARIABLE/ELEMENT NAME: street:#lamp").size(), 1u) << r.text();
}

// A loaded content takes over at the bottom of the running content's fade
// (the screen black) and fades its start scene in over its own open time.
TEST_F(ContentSwitch, TheLoadedContentIsSwappedAtTheBottomOfTheFadeAndFadesIn)
{
    for (const char* c : {"main", "other"}) {
        const std::string base = data + "/data/" + c + "/";
        writeFile(base + "scenes.cfg", std::string("data/") + c + "/common/images/images=\ndata/" + c +
                                           "/data/scenes/street/street=\n");
        writeFile(base + "common/images/white.png", solidPng(255, 255, 255));
        writeFile(base + "common/images/images.scene", sceneElement("white", "white.png", 8, 8, -100, -100, 100));
        writeFile(base + "data/scenes/street/fill.png", std::string(c) == "main" ? solidPng(255, 255, 255)
                                                                                  : solidPng(0, 255, 0));
        writeFile(base + "data/scenes/street/street.scene", sceneElement("fill", "fill.png", 64, 48, 32, 24, 100));
    }
    writeFile(data + "/data/main/data/scenes/street/street.script",
              "init {\n set #open_time 0\n set #close_time 0.2\n}\nadd #n 1\nif #n = 3 {\n change_content other\n}\n"
              "on !content_loaded {\n goto street\n}\n");
    writeFile(data + "/data/other/data/scenes/street/street.script", "init {\n set #open_time 0.3\n}\n");
    HarnessProcess p(data, state);
    start(p);
    std::vector<int> green;  // the centre's green channel, one a frame after the swap
    int beforeSwap = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int frame = 0; green.size() < 40 && std::chrono::steady_clock::now() < deadline; frame++) {
        const std::string shot = state + "/f" + std::to_string(frame) + ".png";
        p.send("run 1\nget ##content_name\nshot " + shot);
        const std::string line = p.waitFor("value ##content_name = ");
        if (line.empty())
            break;
        KImage image;
        p.send("engine");
        p.waitFor("engine ");
        if (!KImage::loadFile(shot.c_str(), image) || image.pixels.empty())
            continue;
        const uint32_t px = image.pixels[static_cast<size_t>(24) * image.width + 32];
        const int g = static_cast<int>((px >> 8) & 0xFF), r = static_cast<int>((px >> 16) & 0xFF);
        if (line == "value ##content_name = string other")
            green.push_back(g);
        else
            beforeSwap = r;
    }
    HarnessResult result = p.finish();
    ASSERT_EQ(result.exitCode, 0) << result.text();
    ASSERT_EQ(green.size(), 40u) << result.text();
    EXPECT_LE(beforeSwap, 3) << "the last frame of the old content is the bottom of its fade";
    EXPECT_LT(green[0], 20) << "the new content starts dark";
    EXPECT_NEAR(green[14], 128, 12) << "half way in";
    EXPECT_GE(green[39], 252) << "and fully in after its 30 ticks";
}
