// The demo hall waking once its lantern is mended, read from the demo's data
// and run against stand-in elements with the scene's update after the script
// passes: the glow fading in, the window's panes lit one by one on timers,
// the moth's Bezier flight round the lantern, and the study door's swing.

#include "ScriptRunFixture.h"

#include "NSceneElementProperty.h"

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

class DemoWakeTest : public ScriptRunFixture {
protected:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        for (const char* name : {"lantern_glow", "window_pane_1", "window_pane_2", "window_pane_3", "window_pane_4",
                                 "lantern_moth", "study_door"}) {
            NSceneElement* e = office->addElement(name);
            script->findVariable((std::string("$") + name).c_str(), &e->selfValue);
            office->updateOrder.append(e);
        }
        // The hall's cat has no skeleton here; its commands stand still.
        VoScriptCommandInfo* animate = VoScriptCommandTable::findByText("sp_animate");
        saved.push_back({animate, animate->handler});
        animate->handler = &commandNoEffect;

        const std::string rootText = demoFile("game.script");
        const std::string hallText = demoFile("main/data/scenes/hall/hall.script");
        ASSERT_FALSE(hallText.empty());
        for (auto [s, text] : {std::pair{root->script, &rootText}, std::pair{script, &hallText}})
            s->parseText(text->c_str(), &s->topBlock, s->scene->name, false);
        for (VoScript* s : {root->script, script})
            s->linkAndDeclare();
        for (VoScript* s : {root->script, script})
            s->runInitBlocks();
    }

    void step(int n)
    {
        for (int i = 0; i < n; i++) {
            tick(1);
            office->update();
        }
    }

    NSceneElement* element(const char* name) { return office->findElement(name); }
    int litPanes()
    {
        int n = 0;
        for (const char* name : {"window_pane_1", "window_pane_2", "window_pane_3", "window_pane_4"})
            n += element(name)->visible;
        return n;
    }
};

}  // namespace

TEST_F(DemoWakeTest, TheMendedLanternLightsTheHallPaneByPane)
{
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(litPanes(), 0);
    EXPECT_EQ(element("lantern_moth")->visible, 0);

    // Entering while the lantern is still broken changes nothing.
    script->findSignal("entered")->raisePending = 1;
    step(5);
    EXPECT_EQ(element("lantern_glow")->fadeLength, 0);

    var("##lantern_mended", root->script)->setNumber(1);
    script->findSignal("entered")->raisePending = 1;
    step(2);
    NSceneElement* glow = element("lantern_glow");
    EXPECT_EQ(glow->fadeLength, 150) << "the glow fades in over a second and a half";
    EXPECT_EQ(glow->fadeIn, 1);
    step(150);
    EXPECT_EQ(litPanes(), 0);
    step(50);
    EXPECT_EQ(litPanes(), 1) << "the first pane half a second after the glow";
    step(70);
    EXPECT_EQ(litPanes(), 2);
    step(140);
    EXPECT_EQ(litPanes(), 4);

    NSceneElement* moth = element("lantern_moth");
    EXPECT_EQ(moth->visible, 1);
    EXPECT_EQ(moth->playing, 1);
    const int tracks = office->tracks.count;
    step(1000);
    EXPECT_EQ(moth->playing, 1) << "it keeps circling";
    EXPECT_EQ(office->tracks.count, tracks) << "each flight reuses the moth's pair of tracks";
    EXPECT_GT(moth->x.number, 50);
    EXPECT_LT(moth->x.number, 350);

    // Entering again does not light it twice.
    script->findSignal("entered")->raisePending = 1;
    step(2);
    EXPECT_EQ(glow->fadeLength, 0);
    EXPECT_TRUE(errors().empty()) << errors()[0];
}

TEST_F(DemoWakeTest, TheUnlockedStudyDoorSwingsOpen)
{
    script->findFunction("unlock_study_door")->call(true, nullptr);
    NSceneElement* door = element("study_door");
    EXPECT_EQ(door->start, -100);
    EXPECT_EQ(door->end, -200);
    step(101);
    EXPECT_FLOAT_EQ(door->time, -200);
    EXPECT_EQ(door->playing, 0);
}
