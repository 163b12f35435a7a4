// Element values driven from outside: key-frame tracks evaluated at element
// times (looping positive keys, held negative segments, the shorter way
// round for angles), the hidden-object HUD cell properties, and scripts that
// add an element to a crop group and take it out again, seen in the frame.

#include "SceneTest.h"

#include "NSceneElementProperty.h"
#include "VoSceneElementHoInfo.h"
#include "VoScriptCommandTable.h"

using namespace vo_scene_test;

namespace {

// These tests feed values into elements from outside and check what arrives. Tracks are built by
// hand with init() and addKey(), read the time of their element and write straight into one of its
// values. The hidden-object test hangs a record on an element and reads it back through named
// properties. CropScriptTest runs single script statements against a loaded scene and compares
// frames before and after, with an update() between the script and the drawing.
class TrackTest : public SceneTest {};

TEST_F(TrackTest, TracksGiveTheirValueAtTheElementsTime)
{
    // Keys are given in rising time order, negative times included.
    struct Key {
        int32_t time;
        float value;
    };
    const struct {
        const char* what;
        // Chooses the target: the element's angle, which gets the shorter-way treatment, or its x,
        // which is interpolated plainly.
        bool angle;
        std::vector<Key> keys;
        // The element time at which the track is evaluated. With positive keys it wraps at the
        // last key: 150 becomes 50 with keys at 0 and 100, giving 25. A time equal to the last key
        // does not wrap to the first.
        float time;
        // Angles are not brought back below 360. When two keys lie more than 180 apart, the
        // smaller is raised by 360: 350 to 10 runs to 370, with 360 in the middle, and 10 to 200
        // runs from 370 down to 200, with 285 in the middle.
        float expected;
    } cases[] = {
        {"loops with the last key time", false, {{0, 0}, {100, 50}}, 150, 25},
        {"the last key itself", false, {{0, 0}, {100, 50}}, 100, 50},
        {"a scripted segment", false, {{-200, 1}, {-100, 0}}, -150, 0.5f},
        {"negative keys hold the last value", false, {{-200, 1}, {-100, 0}}, 50, 0},
        {"before the first key", false, {{10, 5}, {20, 7}}, 0, 5},
        {"the middle of three keys", false, {{0, 0}, {50, 10}, {100, 0}}, 75, 5},
        {"the time rounds half away from zero", false, {{0, 0}, {100, 100}}, 49.5f, 50},
        {"one key", false, {{30, 8}}, 70, 8},
        {"no keys", false, {}, 70, 0},
        {"angles cross 0 degrees", true, {{0, 350}, {100, 10}}, 50, 360},
        {"and end past 360", true, {{0, 350}, {100, 10}}, 100, 370},
        {"the shorter way from 10 to 200", true, {{0, 10}, {100, 200}}, 50, 285},
        {"a short turn is left alone", true, {{0, 10}, {100, 100}}, 50, 55},
    };
    VoScene* s = loadScene("tracks", picture("a", "", 32, 24, 8, 8));
    NSceneElement* e = element(s, "a");
    for (const auto& c : cases) {
        NSceneElementProperty track;
        NValue* target = c.angle ? &e->angle : &e->x;
        // The key count is announced first, and exactly that many addKey() calls follow.
        track.init(s, e, static_cast<int>(c.keys.size()), target);
        for (const Key& k : c.keys)
            track.addKey(k.time, k.value);
        // A string left in the target shows whether evaluate() wrote at all. Even a track without
        // keys must replace it, with the number 0.
        target->setString("stale");
        e->time = c.time;
        track.evaluate();
        ASSERT_TRUE(target->isNumber()) << c.what;
        EXPECT_FLOAT_EQ(target->number, c.expected) << c.what;
    }
}

TEST_F(TrackTest, CurrentFrameIsWrittenOnlyWhenTwoKeysAreInterpolated)
{
    VoScene* s = loadScene("frames", picture("a", "", 32, 24, 8, 8));
    NSceneElement* e = element(s, "a");
    NSceneElementProperty track;
    track.init(s, e, 2, &e->x);
    track.addKey(0, 0);
    track.addKey(100, 50);
    e->cycleLength = 100;
    // Time 150 wraps to 50, half way between the two keys and half way through the cycle of 100,
    // so the frame value is 0.5.
    e->time = 150;
    track.evaluate();
    EXPECT_FLOAT_EQ(num(e->currentFrame), 0.5f);

    NSceneElementProperty held;
    held.init(s, e, 1, &e->y);
    held.addKey(0, 3);
    // A marker that has to survive: the single key still gives y its value but must leave the
    // frame value alone.
    e->currentFrame.setNumber(-7);
    held.evaluate();
    EXPECT_FLOAT_EQ(num(e->currentFrame), -7) << "a single key interpolates nothing";
}

TEST_F(TrackTest, HoTextCellAnswersOnlyForAnElementWithAnItem)
{
    VoScene* s = loadScene("hud", picture("ho_cup", "", 32, 24, 8, 8));
    NSceneElement* e = element(s, "ho_cup");
    EXPECT_EQ(e->getNamedProperty("ho_text_x"), nullptr) << "no hidden-object record";

    // The record and its item live on the stack and the element only points at them, so the
    // pointer is cleared again before the test returns and the scene is torn down.
    VoSceneElementHoInfo record;
    VoSceneHOItem item;
    item.x = 120;
    item.y = 560;
    e->hoInfo = &record;
    EXPECT_EQ(e->getNamedProperty("ho_text_y"), nullptr) << "a record without item";
    // Both links are needed, element to record and record to item. Until now the lookup had to
    // answer null.
    record.item = &item;
    ASSERT_NE(e->getNamedProperty("ho_text_x"), nullptr);
    // Two reads in one statement (a comparison) each keep their own number.
    const NValue* x = e->getNamedProperty("ho_text_x");
    // Both pointers are taken before either is read. If the two names shared one result slot, x
    // would read 560 here.
    const NValue* y = e->getNamedProperty("ho_text_y");
    EXPECT_FLOAT_EQ(x->number, 120);
    EXPECT_FLOAT_EQ(y->number, 560);
    e->hoInfo = nullptr;
}

class CropScriptTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        openWindow();
        writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
        // The command table gets its parameter counts before any test parses a statement.
        VoScriptCommandTable::setParameterCounts();
    }
    // One statement parsed, linked and run in the scene's script.
    void runLine(VoScene* s, const char* text)
    {
        // The block comes from the script and is not deleted here. The order is fixed: text is
        // parsed into the block, the block is linked against the script, and only then can it run.
        VoScriptBlock* block = s->script->newBlock(false);
        s->script->parseText(text, block, s->name, false);
        block->link(s->script);
        block->run(s->script);
    }
};

TEST_F(CropScriptTest, GroupAddClipsToTheCropElementAndGroupRemoveUnclips)
{
    // The group exists but has no members yet. Its box covers x 27 to 37 and y 19 to 29, well
    // inside the big picture.
    VoScene* s = loadScene("clip", picture("crop_box", "", 32, 24, 10, 10, 5) + picture("big", "red.png", 32, 24, 40, 40) +
                                       "C crop_box\n");
    s->openResources();
    s->update();
    drawAndGrab(s);
    // Asserted, because the grey expected here later proves a clip only if the picture reached
    // this pixel before.
    ASSERT_TRUE(near(at(24, 24), {255, 0, 0, 255})) << "unclipped at first";

    runLine(s, "group_add big crop_box");
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {255, 0, 0, 255}));
    EXPECT_TRUE(isGrey(at(24, 24))) << "outside the crop element's box";
    EXPECT_TRUE(isGrey(at(32, 32)));
    EXPECT_EQ(s->findGroup("crop_box")->changed, 1);

    // Both pixels that the clip had taken away must come back, so the membership is really gone.
    runLine(s, "group_remove big crop_box");
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(24, 24), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(32, 32), {255, 0, 0, 255}));
}

}  // namespace
