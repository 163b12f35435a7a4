// The game shell through the harness: the fixed-tick clock, single instance,
// close, focus and power events.

#include "HarnessRun.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Shell : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    void SetUp() override { writeFile(data + "/data/content.cfg", "main=main\n"); }
};

long long engineTicks(const std::string& line)
{
    int loaded = -1, active = -1;
    long long ticks = -1;
    std::sscanf(line.c_str(), "engine loaded %d active %d ticks %lld", &loaded, &active, &ticks);
    return ticks;
}

}  // namespace

TEST_F(Shell, FrameTimeBecomesFixedTicks)
{
    struct Case {
        int frameMs;
        int frames;
        int ticksPerFrame;
    };
    // 30 ms frames owe three 10 ms ticks each; 250 ms frames hit the 200 ms
    // floor of the budget and run exactly 20.
    const Case cases[] = {{30, 200, 3}, {250, 60, 20}, {10, 300, 1}};
    for (const Case& c : cases) {
        std::string folder = makeTempFolder("ticks");
        HarnessResult r = runHarness(data, folder, "run " + std::to_string(c.frames) + "\n",
                                     {"--frame-ms", std::to_string(c.frameMs)});
        ASSERT_EQ(r.exitCode, 0) << r.text();
        EXPECT_EQ(r.frames(), c.frames);
        // The very first frame has no measured time yet (16.7 ms, one tick).
        EXPECT_LE(r.ticks(), static_cast<long long>(c.frames) * c.ticksPerFrame) << c.frameMs;
        EXPECT_GE(r.ticks(), static_cast<long long>(c.frames - 1) * c.ticksPerFrame + 1) << c.frameMs;
    }
}

TEST_F(Shell, SecondInstanceOnTheSameStateFolderExitsAtOnce)
{
    HarnessProcess first(data, state);
    first.send("run 2\nengine\n");
    ASSERT_NE(first.waitFor("engine "), "");

    HarnessResult second = runHarness(data, state, "run 100\n");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.frames(), 0) << second.text();
    EXPECT_TRUE(second.has("plog: System: another instance is running; raising its window")) << second.text();

    first.send("close\n");
    HarnessResult r = first.finish();
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(Shell, CloseFinishesTheFrameThenShutsDownAndWritesOptions)
{
    // 450 frames of 10 ms: the 4 s splash is over and the engine runs.
    HarnessResult r = runHarness(data, state, "run 450\nengine\nclose\nrun 100\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_EQ(r.frames(), 450);
    EXPECT_EQ(r.find("engine "), r.find("engine loaded 1 active 1"));
    EXPECT_TRUE(r.has("plog: Game: state path is " + state)) << r.text();
    EXPECT_EQ(readFile(state + "/options.cfg"),
              "fullscreen=1\nhardware_cursor=0\nmusic=0.750\nsfx=0.750\nvoice=0.750\nfixed_aspect_ratio=0\nhd_graphics=1\n");
}

TEST_F(Shell, FocusLossStopsTheEngineUntilRegained)
{
    HarnessResult r = runHarness(data, state,
                                 "run 450\nengine\nfocus off\nrun 50\nengine\nfocus on\nrun 20\nengine\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    std::vector<std::string> e = r.all("engine ");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].rfind("engine loaded 1 active 0", 0), 0u) << e[1];
    EXPECT_EQ(engineTicks(e[1]), engineTicks(e[0]));
    EXPECT_EQ(e[2].rfind("engine loaded 1 active 1", 0), 0u) << e[2];
    EXPECT_GT(engineTicks(e[2]), engineTicks(e[1]));
}

TEST_F(Shell, PowerSuspendHoldsFramesAndResumeStillArrives)
{
    // Fullscreen is the default option, so a power suspend holds the frames;
    // the events keep being pumped, so the resume comes through.
    HarnessResult r = runHarness(data, state,
                                 "run 450\nengine\nsuspend\nrun 50\nengine\nresume-power\nrun 20\nengine\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    std::vector<std::string> e = r.all("engine ");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_LE(engineTicks(e[1]) - engineTicks(e[0]), 1);
    EXPECT_GT(engineTicks(e[2]), engineTicks(e[1]) + 10);
}

TEST_F(Shell, NoContentShowsTheMessageAndQuitsAfterThatFrame)
{
    std::string empty = makeTempFolder("empty");
    HarnessResult r = runHarness(empty, state, "run 1000\n");
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.has("plog: Loading error: No content to load")) << r.text();
    EXPECT_EQ(r.all("msgbox: ").size(), 1u);
    EXPECT_TRUE(r.has("msgbox: Loading error. | No content to load")) << r.text();
    // The splash runs 4 s of 10 ms frames; the engine's first frame is the last.
    EXPECT_LT(r.frames(), 420);
    EXPECT_GT(r.frames(), 395);
    EXPECT_NE(readFile(state + "/options.cfg"), "");
}

TEST_F(Shell, SurveyLinkOpensAtShutdownWhenAsked)
{
    writeFile(data + "/data/game.cfg", "game.is_survey=1\n");
    writeFile(data + "/links.cfg", "survey_link=https://example.org/survey?id=1\n");
    HarnessResult r = runHarness(data, state, "run 450\nclose\n");
    EXPECT_TRUE(r.has("link: https://example.org/survey?id=1")) << r.text();

    // Without "game.is_survey", or without a link, nothing opens.
    writeFile(data + "/data/game.cfg", "game.is_survey=0\n");
    EXPECT_TRUE(runHarness(data, makeTempFolder("state"), "run 450\nclose\n").all("link: ").empty());
    writeFile(data + "/data/game.cfg", "game.is_survey=1\n");
    writeFile(data + "/links.cfg", "other=x\n");
    EXPECT_TRUE(runHarness(data, makeTempFolder("state"), "run 450\nclose\n").all("link: ").empty());
}
