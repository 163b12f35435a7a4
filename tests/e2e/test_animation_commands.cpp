// The animation and timer commands through the real game: which of them keep
// the game busy, read by where a click lands a few ticks after the command
// starts running every tick (the box's "on_click", or only the root's
// "on_dummy_click" of a busy tick).

#include "HarnessRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct AnimationCommands : ::testing::Test {
    std::string data = makeTempFolder("data");
    std::string state = makeTempFolder("state");
    std::string street = data + "/data/main/data/scenes/street/";

    void SetUp() override
    {
        writeStreetGame(data);
        writeFile(street + "red.png", solidPng(255, 0, 0));
        writeFile(street + "street.scene", sceneElement("box", "red.png", 8, 8, 32, 24, 10));
        writeFile(data + "/data/game.script", "fun &on_dummy_click {\n add ##dummy 1\n}\n");
    }

    // The command runs in every tick from the scene's start; a path "#p"
    // stays on the box's own place so that the click still finds it.
    HarnessResult run(const std::string& command)
    {
        writeFile(street + "street.script",
                  "init {\n set #open_time 0\n set #p[0] 32\n set #p[1] 24\n set #p[2] 32\n set #p[3] 24\n}\n"
                  "action click_box $box {\n init {\n  enable\n }\n on_click {\n  add ##clicked 1\n }\n}\n"
                  "on !!always {\n " + command + "\n}\n");
        return runHarness(data, state, "run 401\ntick 1\ntick 3\nclick 32 24\ntick 2\nget ##clicked\nget ##dummy\n");
    }
};

float numberOf(const HarnessResult& r, const std::string& ref)
{
    const std::string line = r.find("value " + ref + " = number ");
    if (line.empty())
        return 0;  // none: never counted
    return std::strtof(line.substr(("value " + ref + " = number ").size()).c_str(), nullptr);
}

}  // namespace

TEST_F(AnimationCommands, BusyByCommand)
{
    const struct {
        const char* command;
        bool busy;
    } cases[] = {
        {"after 0 {\n  add #n 1\n }", true},
        {"after 0 {\n }", true},
        {"after_fx 0 {\n  add #n 1\n }", false},
        {"animate $box 0 {\n }", false},
        {"animate $box 0.01 {\n }", true},
        {"animate_fx $box 0.01 {\n }", false},
        {"after_animate #nothing {\n }", true},
        {"after_animate_fx #nothing {\n }", false},
        {"fadein $box 1 {\n }", true},
        {"fadein_fx $box 1 {\n }", false},
        {"fadeout $box 1 {\n }", true},
        {"fadeout_fx $box 1 {\n }", false},
        {"beizer_animate $box #p 0.01 {\n }", false},
    };
    for (const auto& c : cases) {
        HarnessResult r = run(c.command);
        ASSERT_EQ(r.exitCode, 0) << c.command << "\n" << r.text();
        EXPECT_EQ(numberOf(r, "##clicked"), c.busy ? 0 : 1) << c.command << "\n" << r.text();
        EXPECT_EQ(numberOf(r, "##dummy"), c.busy ? 1 : 0) << c.command << "\n" << r.text();
    }
}
