// Shared by the bubble shooter tests: an 800 x 600 game drawn into the 64 x 48
// test frame at 0.08 (one frame pixel is 12.5 game units), a table 360 x 500
// at (400, 300), three 40 x 40 templates (red, green, blue; red and blue
// never loaded into the gun), "render", the gun at (310, 530) and its two
// places, and a scene script of level lines and event counters.
#pragma once

#include "SceneTest.h"

#include "VoGame.h"
#include "VoSceneBubbleShooter.h"
#include "VoScriptCommandTable.h"

#include <string>

namespace vo_scene_test {

// Knobs for shooter(). Apart from templates, the text pieces are pasted unchanged into the scene
// and script files, so each must end its own lines. Left alone, they give a board of two green
// bubbles.
struct ShooterSetup {
    // After the "###" come index 0, width 9 and height 45, then triples of column, row and value:
    // 1 at columns 1 and 2 of row 30, then 7, which names no template, and 255, which is empty.
    std::string levels = ";###0|9|45|1|30|1|2|30|1|3|30|7|4|30|255|\n";
    std::string init;           // more init lines
    std::string script;         // more script text
    float placeY = 500, gunY = 530;
    bool secondPlace = true;
    bool loadable = true;       // green may be loaded
    std::string extraRecords;   // more elements
    // Split at white space; a name's position becomes its index in $bubble, so a level value of 1
    // draws the second name.
    std::string templates = "$bubble_00 $bubble_01 $bubble_02";
};

class BubbleShooterTest : public SceneTest {
protected:
    static constexpr float kZoom = 0.08f;
    const Rgba kRed = {255, 0, 0, 255};
    const Rgba kGreen = {0, 255, 0, 255};
    const Rgba kBlue = {0, 0, 255, 255};
    const Rgba kWhite = {255, 255, 255, 255};

    // The base goes first: it makes the folder the pictures are written to, and it sets the screen
    // globals to the window's size, which the assignments here then replace with the game's.
    void SetUp() override
    {
        SceneTest::SetUp();
        screenWidth = screenFullWidth = screenNormalWidth = 800;
        screenHeight = 600;
        screenHalfWidth = 400;
        screenHalfHeight = 300;
        VoScriptCommandTable::setParameterCounts();
        writeSolidPng("data/s/red.png", 8, 8, kRed);
        writeSolidPng("data/s/green.png", 8, 8, kGreen);
        writeSolidPng("data/s/blue.png", 8, 8, kBlue);
        writeSolidPng("data/s/white.png", 8, 8, kWhite);
        // Transparent, so that the "render" element's own picture puts no colour under a probe.
        writePng("data/s/clear.png", 8, 8, [](int, int) { return Rgba{0, 0, 0, 0}; });
    }

    static std::string counters()
    {
        // Every listed event gets a handler that counts it and keeps its latest arguments: after
        // two onBulletHit calls "#hits" is 2, and "#hits_t", "#hits_x" and "#hits_y" hold what the
        // second one passed.
        std::string s;
        const char* events[][2] = {{"onBulletHit", "#hits"},      {"onDestroyed", "#del"},
                                   {"onBulletWallHit", "#wall"},  {"onNewRow", "#rows"},
                                   {"onBubbleDrop", "#drop"},     {"onBubbleDroped", "#droped"},
                                   {"onStartReset", "#starts"},   {"onReset", "#resets"},
                                   {"onGunFired", "#fired"},      {"onGunAddFigure", "#added"},
                                   {"onGunChangeFigure", "#changes"}};
        for (auto& e : events)
            s += std::string("fun ") + e[0] + " %t %x %y {\n add " + e[1] + " 1\n set " + e[1] + "_t %t\n set " +
                 e[1] + "_x %x\n set " + e[1] + "_y %y\n}\n";
        return s;
    }

    VoSceneBubbleShooter* shooter(const ShooterSetup& setup = ShooterSetup())
    {
        // The running number keeps scene names and files apart when one test builds several
        // scenes.
        const std::string name = "bubbles_" + std::to_string(made++);
        // The templates lie at (-100, -100), outside the frame, so a bubble colour found by a
        // probe comes from the board or a place and not from the template itself.
        std::string file = picture("table", "white.png", 400, 300, 360, 500, 10) +
                           picture("render", "clear.png", 400, 300, 360, 500, 5) +
                           picture("bubble_00", "red.png", -100, -100, 40, 40, 1) +
                           picture("bubble_01", "green.png", -100, -100, 40, 40, 1) +
                           picture("bubble_02", "blue.png", -100, -100, 40, 40, 1) +
                           picture("gun", "white.png", 310, setup.gunY, 10, 10, 2) +
                           picture("place_00", "white.png", 310, setup.placeY, 40, 40, 1) + setup.extraRecords;
        if (setup.secondPlace)
            file += picture("place_01", "white.png", 360, 530, 40, 40, 1);
        writeFile("data/s/" + name + ".scene", file);
        std::string text = setup.levels + "init {\n set #_combination 0\n set #_table $table\n";
        std::istringstream names(setup.templates);
        int k = 0;
        for (std::string t; names >> t; k++)
            text += " set $bubble[" + std::to_string(k) + "] " + t + "\n";
        // With red and blue kept out of the gun, green is the one colour the places can show,
        // which makes their probes predictable.
        text += " set $bubble_00.gunshot_disable 1\n set $bubble_02.gunshot_disable 1\n";
        if (!setup.loadable)
            text += " set $bubble_01.gunshot_disable 1\n";
        // These lines close the init block, so they run after the defaults and can replace them,
        // as " set #_table $narrow" does.
        text += setup.init + "}\n" + counters() + setup.script;
        writeFile("data/s/" + name + ".script", text);
        VoSceneBubbleShooter* s = new VoSceneBubbleShooter(content);
        s->setName(name.c_str());
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern(name.c_str());
        content->addScene(s);
        s->load();
        s->init();
        // The elements are bound to their "$" names before the script is loaded and linked; the
        // init blocks come after that because they read $table and the templates.
        for (NSceneElement* e : s->mainGroup.members)
            s->script->findVariable(("$" + std::string(e->name)).c_str(), &e->selfValue);
        s->script->loadSceneScripts();
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        s->openResources();
        return s;
    }

    void ticks(VoScene* s, int n)
    {
        // The board is configured inside update(), so a new scene needs a few ticks before its
        // configured flag can be asserted.
        for (int i = 0; i < n; i++)
            s->update();
    }
    // A counter no event has written yet reads 0.
    float var(VoScene* s, const char* n)
    {
        const NValue* v = s->script->findVariable(n)->value;
        return v->isNumber() ? v->number : 0;
    }

    // Game units into the frame through the view transform about the centre.
    void drawGame(VoScene* s)
    {
        newFrame();
        // Scaling about the centre (32, 24) sends x to 0.08x + 29.44 and y to 0.08y + 22.08. The
        // shifts of 29.44 and 22.08 take those constants away again, so game (0, 0) falls on the
        // frame's corner.
        window->setViewTransform(-32 * (1 - kZoom), 24 * (1 - kZoom), 0, kZoom, 0);
        s->draw(1, nullptr, false);
        grab();
        // The identity goes back after grab() has ended the batch, so the whole scene is drawn
        // under the zoom and later frames are not.
        window->setViewTransform(0, 0, 0, 1, 0);
    }
    // Truncates to a pixel: (280, 70) gives 22.4 and 5.6, so pixel (22, 5). A 40 unit bubble is
    // about 3 pixels wide, so probes should stay near its centre.
    Rgba game(float x, float y) { return at(static_cast<int>(x * kZoom), static_cast<int>(y * kZoom)); }

    int made = 0;
};

}  // namespace vo_scene_test
