// The demo hall's clock scripts, read from the demo's data and run against
// stand-in clock elements: the root's tick count with its twelve-hour wrap,
// the hands computed from it, and looking at the clock (the clock face the
// tick's look click) winding it on.

#include "ScriptRunFixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

std::string demoFile(const std::string& path)
{
    std::ifstream in(std::string(VO_SOURCE_DIR) + "/demo/data/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DemoClockTest : public ScriptRunFixture {
protected:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        for (const char* name : {"clock_face", "clock_hour", "clock_minute"}) {
            NSceneElement* e = office->addElement(name);
            script->findVariable((std::string("$") + name).c_str(), &e->selfValue);
        }
        // The hall's cat has no skeleton here; its commands stand still.
        VoScriptCommandInfo* animate = VoScriptCommandTable::findByText("sp_animate");
        saved.push_back({animate, animate->handler});
        animate->handler = &commandNoEffect;

        const std::string root = demoFile("game.script");
        const std::string hall = demoFile("main/data/scenes/hall/hall.script");
        ASSERT_FALSE(root.empty());
        ASSERT_FALSE(hall.empty());
        // Both scripts are parsed and linked before any init block runs, as
        // the content does.
        for (auto [s, text] : {std::pair{this->root->script, &root}, std::pair{script, &hall}})
            s->parseText(text->c_str(), &s->topBlock, s->scene->name, false);
        for (VoScript* s : {this->root->script, script})
            s->linkAndDeclare();
        for (VoScript* s : {this->root->script, script})
            s->runInitBlocks();
    }

    float angle(const char* name) { return office->findElement(name)->angle.number; }
    float ticks() { return num("##clock_ticks", root->script); }
    float wound() { return num("##clock_wound", root->script); }

    // Where the hands must point for the root's values of this moment.
    void expectHandsMatchTheTime()
    {
        const float minutes = std::floor(ticks() / 100) + wound() * 60;
        EXPECT_FLOAT_EQ(angle("clock_minute"), std::fmod(minutes, 60.0f) * -6) << minutes;
        EXPECT_FLOAT_EQ(angle("clock_hour"), std::fmod(minutes, 720.0f) / -2) << minutes;
    }
};

TEST_F(DemoClockTest, HandsFollowTheRootsTickCount)
{
    EXPECT_TRUE(errors().empty()) << errors()[0];
    const float start = ticks();
    tick(1000);
    EXPECT_NEAR(ticks() - start, 1000, 25) << "a quarter second at a time";
    expectHandsMatchTheTime();
    EXPECT_NE(angle("clock_minute"), 0) << "the minute hand has moved off 12";

    var("##clock_ticks", root->script)->setNumber(71990);
    tick(25);
    EXPECT_LT(ticks(), 100) << "wrapped after twelve hours";
    tick(25);
    expectHandsMatchTheTime();
    EXPECT_TRUE(errors().empty()) << errors()[0];
}

TEST_F(DemoClockTest, LookingWindsTheClockOnByOneToFiveHours)
{
    VoScriptTask* wind = script->findTask("wind_clock");
    NSceneElement* face = office->findElement("clock_face");
    ASSERT_EQ(wind->element, face);
    EXPECT_EQ(wind->state, 2) << "enabled by its init block";
    for (int look = 0; look < 20; look++) {
        const float before = wound();
        content->slots.lookClick = face;
        tick(1);
        content->slots.lookClick = nullptr;
        const float hours = wound() - before;
        EXPECT_GE(hours, 1);
        EXPECT_LE(hours, 5);
        EXPECT_EQ(hours, std::floor(hours));
    }
    // The hands sweep to the wound time over a second, then show it.
    for (int i = 0; i < 125; i++) {
        tick(1);
        office->updateEffects();
    }
    expectHandsMatchTheTime();
}

}  // namespace
