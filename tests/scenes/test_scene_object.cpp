// The scene object: draw order by depth, the default variables, parents and
// their cycles, playheads, leaving, the resource policy, the pre-save flush,
// the camera's inverse for pointers, zoom-zone frame scenes, and the factory.

#include "SceneTest.h"

#include "NSceneElementProperty.h"
#include "VoConfiguration.h"
#include "VoSceneBubbleShooter.h"
#include "VoSceneFactory.h"
#include "VoSceneHo.h"
#include "VoSceneIho.h"
#include "VoSceneStrategyGuide.h"
#include "VoSceneUntangle.h"
#include "VoSceneZuma.h"
#include "VoScenesMatch3.h"
#include "VoTexture.h"

using namespace vo_scene_test;

namespace {

// Takes whole scenes through their life: loading and first update, drawing order, playback,
// closures, opening and releasing resources, and leaving. Unlike a bare load(), loadScene()
// returns a scene that is already initialised and has had one update, so tests that count ticks
// start from the time they find. Closures are fakes that count their runs and deletions, which
// lets a test tell a closure that ran from one that was dropped. The factory tests below need no
// scene file: they create scenes from a name and look at the class they get.
class SceneObjectTest : public SceneTest {};

TEST_F(SceneObjectTest, SmallerDepthDrawsOnTopAndEqualDepthsKeepFileOrder)
{
    openWindow();
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    writeSolidPng("data/s/blue.png", 4, 4, {0, 0, 255, 255});
    writeSolidPng("data/s/green.png", 4, 4, {0, 255, 0, 255});
    // red over blue by depth although blue comes first in the file; green
    // and blue share a depth, so the earlier (blue) stays on top of green.
    VoScene* s = loadScene("order", picture("blue", "blue.png", 20, 20, 20, 20, 5) +
                                        picture("red", "red.png", 30, 20, 20, 20, 1) +
                                        picture("green", "green.png", 10, 20, 20, 20, 5));
    // Resources must be open before anything can be drawn, and update() sorts the members by
    // depth.
    s->openResources();
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(27, 20), {255, 0, 0})) << "red (depth 1) covers blue (depth 5)";
    EXPECT_TRUE(near(at(15, 20), {0, 0, 255})) << "blue, first in the file, covers green at the same depth";
    EXPECT_TRUE(near(at(2, 20), {0, 255, 0}));
    // A hundred more sorts keep the order.
    for (int i = 0; i < 100; i++)
        s->update();
    // The list runs from front to back. Blue and green are equal at depth 5, so a sort that is not
    // stable could swap them on some update.
    EXPECT_EQ(s->mainGroup.members[0], element(s, "red"));
    EXPECT_EQ(s->mainGroup.members[1], element(s, "blue"));
    EXPECT_EQ(s->mainGroup.members[2], element(s, "green"));
}

TEST_F(SceneObjectTest, InitCreatesTheDefaultVariables)
{
    VoScene* s = loadScene("defaults", "O a\n");
    // set tells a variable that starts with a number from one that exists but holds none; for the
    // latter the value column is not looked at.
    struct Case {
        const char* name;
        bool set;
        float value;
    } cases[] = {
        {"#zoom_scale", false, 0},     {"#zoom_alpha", false, 0},   {"#e_inventory_ho_w", false, 0},
        {"#no_inventory", true, 0},    {"#no_pointer", true, 0},    {"#no_hud", true, 0},
        {"#layer", true, 0},           {"#open_time", true, 0.5f},  {"#close_time", true, 0.5f},
        {"#background_fade", true, 1}, {"#non_blocking", true, 0},  {"#background_music", false, 0},
        {"#CAMERA_X", true, 0},        {"#CAMERA_Y", true, 0},      {"#CAMERA_SCALE", true, 1},
    };
    for (const Case& c : cases) {
        NValue* v = s->script->findVariable(c.name)->value;
        if (c.set) {
            ASSERT_TRUE(v->isNumber()) << c.name;
            EXPECT_FLOAT_EQ(v->number, c.value) << c.name;
        } else {
            EXPECT_TRUE(v->isNone()) << c.name;
        }
    }
    // Compares addresses: openTime points at the variable's own value, so a later change by a
    // script is seen without copying it over.
    EXPECT_EQ(s->openTime, s->script->findVariable("#open_time")->value);
    EXPECT_TRUE(s->initialised);
    EXPECT_FALSE(s->initialising);
    EXPECT_EQ(s->tick, 1) << "init runs one update";
    EXPECT_NE(s->punishmentFunction, nullptr);
    // The published camera properties are copies.
    NValue* scale = s->getProperty("scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_FLOAT_EQ(scale->number, 1);
    // Writing 3 into the returned value must leave the camera's zoom at 1, or a script could move
    // the camera by changing a property it has only read.
    scale->setNumber(3);
    EXPECT_FLOAT_EQ(s->camera->zoom, 1);
    EXPECT_EQ(s->getProperty("no_such"), nullptr);
}

TEST_F(SceneObjectTest, ParentsComeFirstAndCyclesLoadWithoutHanging)
{
    // child names mid as its parent before mid appears, so parents can be linked only after the
    // whole file is read. The rest covers a cycle of two, an element that is its own parent, and a
    // parent that does not exist.
    VoScene* s = loadScene("parents", "O child\nP mid\nO loop1\nP loop2\nO loop2\nP loop1\nO mid\nP root\n"
                                      "O root\nO self\nP self\nO orphan\nP nobody\n");
    NSceneElement* child = element(s, "child");
    NSceneElement* mid = element(s, "mid");
    NSceneElement* root = element(s, "root");
    EXPECT_EQ(child->parent, mid);
    EXPECT_EQ(mid->parent, root);
    EXPECT_EQ(element(s, "self")->parent, nullptr);
    EXPECT_EQ(element(s, "orphan")->parent, nullptr);
    // The link inside a cycle of two is kept, unlike that of an element to itself, so code that
    // follows parent pointers upward cannot count on reaching null.
    EXPECT_EQ(element(s, "loop1")->parent, element(s, "loop2"));
    // All seven elements get a place, those in the cycle too; one left out of this list would be
    // missing from the update order.
    ASSERT_EQ(s->updateOrder.count, 7);
    auto pos = [&](NSceneElement* e) {
        for (int i = 0; i < s->updateOrder.count; i++)
            if (s->updateOrder[i] == e)
                return i;
        return -1;
    };
    EXPECT_LT(pos(root), pos(mid));
    EXPECT_LT(pos(mid), pos(child));
    // The five elements outside the cycle take places 0 to 4, which leaves 5 and 6 for the two
    // loops.
    EXPECT_GE(pos(element(s, "loop1")), 5) << "cycle members come last";
    EXPECT_GE(pos(element(s, "loop2")), 5);
}

TEST_F(SceneObjectTest, InactiveElementKeepsItsTimeAndForwardPlayRunsOn)
{
    VoScene* s = loadScene("time", "O on\nO off\n");
    NSceneElement* on = element(s, "on");
    NSceneElement* off = element(s, "off");
    // active is a number that scripts can set to anything, and it is rounded before it is tested:
    // 0.4 counts as off.
    off->active.setNumber(0.4f);  // rounds to 0
    off->time = 7;
    // The start is read and not taken as 0, because the update made during initialisation has
    // already moved the playhead.
    const float start = on->time;
    for (int i = 0; i < 10; i++)
        s->update();
    EXPECT_FLOAT_EQ(off->time, 7);
    EXPECT_FLOAT_EQ(on->time, start + 10) << "a forward play from a time >= 0 never stops";
}

TEST_F(SceneObjectTest, PlaybackEndQueuesTheEndClosure)
{
    VoScene* s = loadScene("play", "O a\n");
    NSceneElement* a = element(s, "a");
    FakeClosure* done = fake();
    // Plays backwards from -100 to -103, one tick per update, so the end is reached on the third
    // update and not before.
    a->startAnimation(1, -100, -103, false, asClosure(done));
    s->update();
    s->update();
    EXPECT_EQ(s->script->afterClosures.count, 0);
    s->update();
    EXPECT_FLOAT_EQ(a->time, -103);
    ASSERT_EQ(s->script->afterClosures.count, 1);
    // Reaching the end does not run the closure. It passes from the element to the script's queue,
    // and the element's pointer is cleared so that only one of them holds it.
    EXPECT_EQ(s->script->afterClosures[0], asClosure(done));
    EXPECT_EQ(a->endClosure, nullptr);
}

TEST_F(SceneObjectTest, LeavingDropsTheElementClosuresWithoutRunningThem)
{
    VoScene* s = loadScene("leave", "O a\nO b\n");
    NSceneElement* a = element(s, "a");
    NSceneElement* b = element(s, "b");
    // Fills the three places where these elements can hold a closure: the end of playback, the end
    // of a fade, and after an animation.
    a->startAnimation(1, -100, -200, false, asClosure(fake()));
    b->startFade(false, 50, false, asClosure(fake()));
    a->afterAnimateClosure = asClosure(fake());
    a->afterAnimatePending = 1;
    s->onLeave();
    // All three are deleted and none has run. Clearing the pointers as well keeps the elements
    // from reaching closures that are gone.
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(a->endClosure, nullptr);
    EXPECT_EQ(a->afterAnimateClosure, nullptr);
    EXPECT_EQ(b->fadeClosure, nullptr);
    EXPECT_TRUE(s->script->findSignal("leave")->raised);
}

TEST_F(SceneObjectTest, LifecycleOperationsRaiseTheirSignals)
{
    VoScene* s = loadScene("signals", "O a\n");
    // The operations share one signature, so pointers to members let a single loop call each of
    // them and look for its signal.
    struct Case {
        void (VoScene::*op)();
        const char* signal;
    } cases[] = {
        {&VoScene::onEnter, "enter"},   {&VoScene::onEntered, "entered"}, {&VoScene::onLeaving, "leaving"},
        {&VoScene::onLeave, "leave"},   {&VoScene::onOpen, "open"},       {&VoScene::onOpened, "opened"},
        {&VoScene::onClose, "close"},   {&VoScene::onClosed, "closed"},
    };
    for (const Case& c : cases) {
        (s->*c.op)();
        EXPECT_TRUE(s->script->findSignal(c.signal)->raised) << c.signal;
    }
}

TEST_F(SceneObjectTest, FlushCompletesWhatWasPendingAndStopsOnAnIdleLoop)
{
    VoScene* s = loadScene("flush", "O a\nO b\n");
    // An idle loop: each run queues a fresh closure like itself.
    FakeClosure* idle = fake(5);
    // Each run puts a new closure on the same queue, so a flush that worked until the queue was
    // empty would never return.
    idle->rearmOn = s->script;
    s->script->afterClosures.append(asClosure(idle));
    s->script->afterClosures.append(asClosure(fake(2)));
    NSceneElement* a = element(s, "a");
    // The playback still has 30 ticks to go. Its closure counts as pending, so the flush has to
    // bring the animation to its end first and then run the closure in the same round.
    a->startAnimation(1, -10, -40, false, asClosure(fake()));
    NSceneElement* b = element(s, "b");
    b->startFade(false, 30, false, nullptr);  // a fade without closure just ends
    const int done = s->flushPendingActions();
    // Round one: idle, the other after-closure, a's end closure; round two:
    // the closure idle re-armed. The one that one re-armed stays queued.
    EXPECT_EQ(done, 4);
    EXPECT_EQ(runs, 4);
    // The closure left over shows that the flush stops by its own rule and not because nothing was
    // queued.
    EXPECT_EQ(s->script->afterClosures.count, 1);
    EXPECT_FALSE(b->visible);
    EXPECT_EQ(a->endClosure, nullptr);
}

TEST_F(SceneObjectTest, OpeningTwiceTakesTheResourcesOnce)
{
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    VoScene* s = loadScene("twice", picture("a", "red.png", 10, 10, 4, 4));
    // The textures are fetched by name before the scene opens, so that their reference counts can
    // be watched from outside. The hover name is derived from the picture's, and its count moves
    // along even though no such file was written.
    VoTexture* t = engine->resources->getTexture("data/s/red.png", true);
    VoTexture* hover = engine->resources->getTexture("data/s/red_h.png", true);
    s->openResources();
    s->openResources();
    // A count of 2 here would mean that the single release below leaves the texture held for good.
    EXPECT_EQ(t->referenceCount, 1);
    EXPECT_EQ(hover->referenceCount, 1);
    s->releaseResources();
    EXPECT_EQ(t->referenceCount, 0);
    EXPECT_EQ(hover->referenceCount, 0);
    // A second release must change nothing; otherwise the count would fall below zero, or take
    // away a reference that another user holds.
    s->releaseResources();
    EXPECT_EQ(t->referenceCount, 0);
}

TEST_F(SceneObjectTest, PointerMapsBackThroughTheScriptedCamera)
{
    VoScene* s = loadScene("camera", "O a\n");
    s->script->findVariable("#CAMERA_X")->value->setNumber(10);
    s->script->findVariable("#CAMERA_Y")->value->setNumber(-4);
    s->script->findVariable("#CAMERA_SCALE")->value->setNumber(2);
    // The camera takes the script variables over when it updates, so the values set above need
    // this call before the mapping uses them.
    s->camera->update();
    // Where the scene point (20, 30) is drawn, a click must land on it.
    float x = 20, y = 30;
    // sceneToView() gives the place on the screen and screenToScene() must undo it. Both
    // directions have to apply offset and scale in matching order, or the point does not come back
    // to (20, 30).
    s->camera->sceneToView(&x, &y);
    KVector2 p{x, y};
    s->screenToScene(&p);
    EXPECT_NEAR(p.x, 20, 1e-3);
    EXPECT_NEAR(p.y, 30, 1e-3);
    // Zoom about a centre alone.
    s->script->findVariable("#CAMERA_X")->value->setNumber(0);
    s->script->findVariable("#CAMERA_Y")->value->setNumber(0);
    s->script->findVariable("#CAMERA_SCALE")->value->setNumber(1);
    s->camera->zoom = 2;
    s->camera->zoomCentreX = 16;
    s->camera->zoomCentreY = 12;
    KVector2 q{16, 12};
    s->screenToScene(&q);
    EXPECT_NEAR(q.x, 16, 1e-3) << "the zoom centre stays where it is";
    EXPECT_NEAR(q.y, 12, 1e-3);
    // The distance to the centre is divided by the zoom: 16 + (20 - 16) / 2 = 18.
    KVector2 r{20, 12};
    s->screenToScene(&r);
    EXPECT_NEAR(r.x, 18, 1e-3) << "4 units off the centre on the screen are 2 in the scene";
}

TEST_F(SceneObjectTest, ZoomZoneReadsItsFrameSceneAndMovesByTheRoot)
{
    // The frame scene's name comes from the rounded BACKGROUND size.
    makeScene("zz_800_601", "O BACKGROUND_ROOT\nX 1\nK 0 5\nY 1\nK 0 7\nZ 1\nK 0 2\nO frame_piece\n", "data/frames");
    VoScene* zz = makeScene("zz_box", "O BACKGROUND\nW 800.4\nH 600.5\nX 1\nK 0 1\nY 1\nK 0 1\nO mover\nX 2\nK 0 0\n"
                                       "K 100 10\n");
    // The flag must be set before load(), since the frame scene is read as part of loading.
    zz->zoomZone = 1;
    zz->load();
    EXPECT_NE(zz->findElement("frame_piece"), nullptr);
    NSceneElement* bg = element(zz, "BACKGROUND");
    // The root's position is added to what the box has: 1 + 5 = 6 and 1 + 7 = 8.
    EXPECT_FLOAT_EQ(num(bg->x), 6);
    EXPECT_FLOAT_EQ(num(bg->y), 8);
    EXPECT_FLOAT_EQ(num(bg->z), 2);
    ASSERT_GE(zz->tracks.count, 1);
    // The keys move along with the elements. mover's keys 0 and 10 become 5 and 15; otherwise the
    // next evaluation of the track would put it back where it was without the frame.
    EXPECT_FLOAT_EQ(zz->tracks[0]->values[0], 5);
    EXPECT_FLOAT_EQ(zz->tracks[0]->values[1], 15);
    // Without the zoom-zone flag nothing of the frame is read.
    VoScene* plain = makeScene("plain_box", "O BACKGROUND\nW 800.4\nH 600.5\n");
    plain->load();
    EXPECT_EQ(plain->findElement("frame_piece"), nullptr);
}

TEST_F(SceneObjectTest, CropGroupsClipTheirMembersAndUnknownOnesNothing)
{
    // A crop group clips its members by the element that has the group's own name. crop_win has
    // one; crop_none has none, so its member stays unclipped.
    VoScene* s = loadScene("crops", "O crop_win\nO inside\nO outside\nC crop_win\nc inside\nC crop_none\nc outside\n");
    EXPECT_EQ(element(s, "inside")->clipElement, element(s, "crop_win"));
    EXPECT_EQ(element(s, "outside")->clipElement, nullptr);
    const char* members[] = {"outside", "ghost"};
    // The record replaces the member list instead of adding to it: inside loses its clip, outside
    // gains one, and ghost is passed over because there is no such element.
    s->applyGroupRecord("crop_win", members, 2);
    EXPECT_EQ(element(s, "inside")->clipElement, nullptr);
    EXPECT_EQ(element(s, "outside")->clipElement, element(s, "crop_win"));
    EXPECT_EQ(s->findGroup("crop_win")->members.count, 1);
    EXPECT_TRUE(s->findGroup("crop_win")->changed);
}

TEST_F(SceneObjectTest, LookupsNeverIntern)
{
    VoScene* s = loadScene("lookups", "O a\n");
    // The state is noted first and compared afterwards, because a lookup that interned the name
    // would make it findable from then on and let the string table grow with each miss.
    const int before = engine->findString("never_seen_name") ? 1 : 0;
    EXPECT_EQ(s->findElement("never_seen_name"), nullptr);
    EXPECT_EQ(s->findGroup("never_seen_name"), nullptr);
    EXPECT_EQ(s->findElement(nullptr), nullptr);
    EXPECT_EQ(engine->findString("never_seen_name") ? 1 : 0, before);
}

TEST_F(SceneObjectTest, CloneJoinsTheListsWithItsOwnName)
{
    VoScene* s = loadScene("clones", "O a\nX 1\nK 0 12\n");
    NSceneElement* a = element(s, "a");
    // Set on the source only to show that the clone does not take it over.
    a->saveFlag = 1;
    NSceneElement* c = s->cloneElement(a, "a_copy");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(s->findElement("a_copy"), c);
    EXPECT_FLOAT_EQ(num(c->x), 12);
    EXPECT_EQ(c->saveFlag, 0);
    EXPECT_EQ(c->spec, nullptr);
    // The clone goes to the end of the update order, so an element it was copied from is updated
    // before it.
    EXPECT_EQ(s->updateOrder[s->updateOrder.count - 1], c);
    // The self value must point at the clone. Copied as it stands, it would still lead scripts to
    // the original element.
    EXPECT_EQ(c->selfValue.as<NSceneElement>(), c);
}

// ---- the factory ----

class SceneFactoryTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The factory keeps its template table between calls, so it is cleared before each test;
        // otherwise the table written by one test would decide the classes in the next.
        VoSceneFactory::reset();
    }
    void TearDown() override
    {
        // Cleared once more at the end, so that nothing read from this test's folder outlives it.
        VoSceneFactory::reset();
        SceneTest::TearDown();
    }
};

enum Kind { kPlain, kHo, kIho, kMatch3, kZuma, kBubble, kUntangle, kGuide, kNone };

Kind kindOf(VoScene* s)
{
    // createScene() can return null, which is kept apart from a plain scene: kNone means no
    // object, kPlain an object of none of the classes asked for below.
    if (!s) return kNone;
    if (dynamic_cast<VoSceneHo*>(s)) return kHo;
    if (dynamic_cast<VoSceneIho*>(s)) return kIho;
    if (dynamic_cast<VoScenesMatch3*>(s)) return kMatch3;
    if (dynamic_cast<VoSceneZuma*>(s)) return kZuma;
    if (dynamic_cast<VoSceneBubbleShooter*>(s)) return kBubble;
    if (dynamic_cast<VoSceneUntangle*>(s)) return kUntangle;
    if (dynamic_cast<VoSceneStrategyGuide*>(s)) return kGuide;
    return kPlain;
}

TEST_F(SceneFactoryTest, NamesChooseTheSceneClass)
{
    // The table maps a scene name to a class name. A listed name is settled by its entry: ho_odd
    // and mystery both give no scene, and ho_odd does not fall back to the ho_ rule. Names are
    // compared with their case, so Guide does not match guide.
    writeFile("data/templates.cfg", "guide=VoSceneStrategyGuide\nho_odd=VoSceneHo\nmystery=NoSuchClass\n");
    // The rows come in near pairs that mark the edges of each rule: ho and ho_kitchen match but
    // hog and house do not, match3_level1 matches but a bare match3 does not, and zuma matches
    // only as the whole name. alt_ho_match3 shows that match3 wins over the ho in the same name.
    struct Case {
        const char* name;
        Kind kind;
    } cases[] = {
        {"ho", kHo},           {"ho_kitchen", kHo},     {"hog", kPlain},         {"house", kPlain},
        {"match3_level1", kMatch3}, {"match3", kPlain}, {"alt_ho_match3", kMatch3}, {"zuma", kZuma},
        {"zuma_2", kPlain},    {"bubbleshooter", kBubble}, {"mg_untangle", kUntangle}, {"zz_untangle", kUntangle},
        {"kho_safe", kPlain},  {"mho", kHo},            {"mho_attic", kHo},      {"iho", kIho},
        {"iho_desk", kIho},    {"guide", kGuide},       {"mystery", kNone},      {"ho_odd", kNone},
        {"Guide", kPlain},
    };
    for (const Case& c : cases) {
        VoScene* s = VoSceneFactory::createScene(c.name, content);
        EXPECT_EQ(kindOf(s), c.kind) << c.name;
        if (s)
            EXPECT_EQ(s->content, content) << c.name;
        // The caller owns the scene it gets from the factory; deleting null does nothing, so the
        // rows without a scene need no branch.
        delete s;
    }
}

TEST_F(SceneFactoryTest, MissingTemplatesAreAnEmptyTable)
{
    // No templates.cfg is written here, so the name that the other test maps to the guide class
    // gives a plain scene.
    VoScene* s = VoSceneFactory::createScene("guide", content);
    EXPECT_EQ(kindOf(s), kPlain);
    delete s;
    EXPECT_EQ(VoSceneFactory::createScene(nullptr, content), nullptr);
}

}  // namespace

TEST_F(SceneObjectTest, SystemScenesThatFadeToEachOtherOpenOnce)
{
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    VoScene* a = loadScene("menu", picture("a", "red.png", 10, 10, 4, 4));
    VoScene* b = loadScene("options", "O b\n");
    // Both scenes are marked as system scenes and each names the other as the scene to fade to.
    // Opening follows that link, so without a stop it would go round between the two for ever.
    a->system = b->system = 1;
    a->script->findVariable("#e_fade_to_scene")->value->setPointer(NVALUE_SCENE, b);
    b->script->findVariable("#e_fade_to_scene")->value->setPointer(NVALUE_SCENE, a);
    VoTexture* t = engine->resources->getTexture("data/s/red.png", true);
    // Only a is opened by hand; b opens through the link, and the way back to a finds it open
    // already, which keeps the texture's count at 1.
    a->openResources();
    EXPECT_TRUE(a->resourcesOpen);
    EXPECT_TRUE(b->resourcesOpen);
    EXPECT_EQ(t->referenceCount, 1);
    // Releasing follows the same circle and must also end after one pass, with both scenes closed
    // and the count back at 0.
    a->releaseResources();
    EXPECT_FALSE(a->resourcesOpen);
    EXPECT_FALSE(b->resourcesOpen);
    EXPECT_EQ(t->referenceCount, 0);
}
