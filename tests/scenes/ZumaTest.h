// The ball-chain scene tests' fixture Z: a straight path "pt_00" (0, 500) to
// "pt_01" (1000, 500), "ball_00" red and "ball_01" blue 32 x 32, "render",
// "gun" (400, 200) and the two places, on a 1024 x 768 game; init sets the
// path and "#zuma_enable" 1, "first_ball_position" keeps the lead in "#lead".
#pragma once

#include "SceneTest.h"

#include "VoSceneZuma.h"
#include "VoScriptCommandTable.h"

#include <sstream>
#include <string>
#include <vector>

namespace vo_zuma_test {

using namespace vo_scene_test;

const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};

struct FixtureZ {
    float endX = 1000, endY = 500, startY = 500;
    float startX = 0;
    bool secondBall = true;
    // More init lines.
    std::string init;
    // More script after init.
    std::string script;
    std::string onEnd = " add #reached 1\n";
    // More scene records.
    std::string records;
};

class ZumaTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        // The fixture's coordinates lie on a 1024 x 768 game; drawing cases
        // set the window's own size back.
        screenWidth = screenFullWidth = screenNormalWidth = 1024;
        screenHeight = 768;
        writeSolidPng("data/z/red.png", 8, 8, kRed);
        writeSolidPng("data/z/blue.png", 8, 8, kBlue);
        writeSolidPng("data/z/green.png", 8, 8, kGreen);
        writeSolidPng("data/z/grey.png", 8, 8, {128, 128, 128, 255});
    }

    static std::string point(const std::string& name, float x, float y)
    {
        auto f = [](float v) { return std::to_string(v); };
        return "O " + name + "\nW 1\nH 1\nX 1\nK 0 " + f(x) + "\nY 1\nK 0 " + f(y) + "\nZ 1\nK 0 0\nR 1\nK 0 1\nS 1\nK 0 1\n";
    }

    // The scene from records and script text; every element is bound to
    // "$" and its name, as the scene reader does.
    VoSceneZuma* scene(const std::string& records, const std::string& scriptText)
    {
        writeFile("data/z/zuma.scene", records);
        VoSceneZuma* s = new VoSceneZuma(content);
        s->setName(("zuma_test_" + std::to_string(made++)).c_str());
        s->folder = engine->intern("data/z");
        s->fileName = engine->intern("zuma");
        content->addScene(s);
        s->load();
        s->init();
        for (NSceneElement* e : s->mainGroup.members)
            s->script->findVariable(("$" + std::string(e->name)).c_str(), &e->selfValue);
        s->script->parseText(scriptText.c_str(), &s->script->topBlock, s->name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        return s;
    }

    VoSceneZuma* fixture(const FixtureZ& z = FixtureZ())
    {
        std::string records = point("pt_00", z.startX, z.startY) + point("pt_01", z.endX, z.endY) +
                              picture("ball_00", "red.png", -100, -100, 32, 32);
        if (z.secondBall)
            records += picture("ball_01", "blue.png", -100, -100, 32, 32);
        records += z.records + picture("render", "grey.png", 512, 384, 1024, 768) + picture("gun", "grey.png", 400, 200, 8, 8) +
                   picture("place_00", "grey.png", 400, 200, 8, 8) + picture("place_01", "grey.png", 420, 200, 8, 8);
        std::ostringstream o;
        o << "init {\n set #zuma_main_points $pt\n set #zuma_enable 1\n" << z.init << "}\n";
        o << "fun first_ball_position %k %c %x %y %p %n %i {\n set #lead %i\n}\n";
        o << "fun onBallReachedEnd %k %c %x %y {\n" << z.onEnd << "}\n";
        o << z.script;
        return scene(records, o.str());
    }

    NValue* var(VoScene* s, const char* name) { return s->script->findVariable(name)->value; }
    float lead(VoScene* s) { return num(*var(s, "#lead")); }

    void ticks(VoScene* s, int n)
    {
        for (int i = 0; i < n; i++)
            s->update();
    }
    // Ticks until the board is prepared (the render element is taken from
    // the second tick on).
    void prepare(VoSceneZuma* s)
    {
        for (int i = 0; i < 3 && !s->prepared; i++)
            s->update();
        ASSERT_TRUE(s->prepared);
    }

    int made = 0;
};

}  // namespace vo_zuma_test
