// The effect base without scripts: seconds to steps, the element quad, the
// Bezier evaluator, the draw check before visibility, and the clip to an
// element's box under a panned, zoomed camera.

#include "SceneTest.h"
#include "VoEffect.h"
#include "KRenderer.h"
#include "VoRenderable.h"
#include "VoSceneCamera.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace vo_scene_test;

namespace {
// Counts its draws; with a clip element set it draws its own element's
// picture clipped to that element's box.
class ProbeEffect : public VoEffect {
public:
    // The effect type passed to the base only fills the slot. What the tests watch is draw(),
    // which records each call in the fields below.
    ProbeEffect(NSceneElement* e, NSceneElement* clip) : VoEffect(e, EFFECT_STRETCH), clipTo(clip) {}
    void draw(float alpha) override
    {
        // Counted before the clip check, so a probe without a clip element still reports its draws
        // and the alpha it was given.
        draws++;
        lastAlpha = alpha;
        if (!clipTo)
            return;
        // The result is kept for the test to read, and endClip() follows either way, so each
        // beginClip() here is paired with one endClip().
        clipped = beginClip(clipTo);
        float c[8];
        effectElementQuad(element, c);
        float rect[4];
        element->content->getSourceRect(0, rect, false);
        element->drawQuad(element->content, alpha, c, rect);
        endClip();
    }
    NSceneElement* clipTo;
    int draws = 0;
    float lastAlpha = -1;
    bool clipped = false;
};
}  // namespace

TEST(EffectUnits, SecondsToSteps)
{
    // One second is 100 steps and fractions are cut off: 0.019 s gives 1.9, so 1. Negative values
    // and NaN give 0, and anything too large stops at kEffectEndless - 1, so a long duration never
    // turns into the endless value.
    const struct {
        float seconds;
        uint32_t steps;
    } cases[] = {
        {1, 100},
        {0.5f, 50},
        {0.019f, 1},  // truncated
        {0, 0},
        {-1, 0},  // once 4.29e9: never ended
        {-2, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, kEffectEndless - 1},
        {std::numeric_limits<float>::infinity(), kEffectEndless - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(effectStepsFromSeconds(c.seconds), c.steps) << c.seconds;
}

TEST(EffectUnits, BezierEndsMidpointAndAGrowingScratch)
{
    // Three x, y pairs. At t = 0.5 the weights are 0.25, 0.5 and 0.25, so x is 0.5 * 10 + 0.25 *
    // 20 = 10 and y is 0.5 * 20 = 10.
    const float three[] = {0, 0, 10, 20, 20, 0};
    const float* p = evaluateBezier(three, 3, 0);
    EXPECT_FLOAT_EQ(p[0], 0);
    p = evaluateBezier(three, 3, 1);
    EXPECT_FLOAT_EQ(p[0], 20);
    EXPECT_FLOAT_EQ(p[1], 0);
    p = evaluateBezier(three, 3, 0.5f);
    EXPECT_FLOAT_EQ(p[0], 10);
    EXPECT_FLOAT_EQ(p[1], 10);
    float many[2 * 9];
    for (int i = 0; i < 9; i++) {
        many[i * 2] = float(i);
        many[i * 2 + 1] = 3;
    }
    // Nine points need more scratch than the three before. With x running evenly from 0 to 8, t =
    // 0.25 gives 8 * 0.25 = 2.
    p = evaluateBezier(many, 9, 0.25f);
    EXPECT_FLOAT_EQ(p[0], 2);  // evenly spaced points: a straight line at t
    EXPECT_FLOAT_EQ(p[1], 3);
    // The shorter curve is evaluated again after the longer one, to show that leftovers in the
    // grown scratch do not reach its result.
    p = evaluateBezier(three, 3, 0.5f);
    EXPECT_FLOAT_EQ(p[1], 10);
    // Another thread keeps its own scratch.
    float other = -1;
    // p still points to this thread's result while the other thread evaluates. If both shared one
    // scratch, p[1] would turn from 10 into 3, the y of the other curve.
    std::thread t([&] { other = evaluateBezier(many, 9, 1)[0]; });
    t.join();
    EXPECT_FLOAT_EQ(other, 8);
    EXPECT_FLOAT_EQ(p[1], 10);
}

class EffectSceneTest : public SceneTest {};

TEST_F(EffectSceneTest, TheQuadIsTheTransformsCorners)
{
    VoScene* s = loadScene("quad", picture("a", "", 30, 20, 16, 8));
    NSceneElement* a = element(s, "a");
    s->update();
    // The pivot lies off the centre, at 0.25 and 0.75, so a quad turned about the wrong point
    // differs at every angle but 0.
    for (float angle : {0.0f, 30.0f, 90.0f, -45.0f}) {
        a->world.angle = angle;
        a->world.cx = 0.25f;
        a->world.cy = 0.75f;
        float want[8], got[8];
        a->world.getCorners(want);
        effectElementQuad(a, got);
        for (int i = 0; i < 8; i++)
            EXPECT_NEAR(got[i], want[i], 1e-4) << angle << " corner value " << i;
    }
}

TEST_F(EffectSceneTest, StepsCallbacksAndTheDrawEffect)
{
    VoScene* s = loadScene("steps", picture("a", "", 30, 20, 16, 8));
    NSceneElement* a = element(s, "a");
    ProbeEffect* fx = new ProbeEffect(a, nullptr);
    // With three steps, the first update takes the element over, the third sets finished, and the
    // fourth runs the callback and removes the effect.
    fx->total = 3;
    fx->drawsElement = 1;
    s->effects.append(fx);
    // Static because a lambda that captures nothing is needed for the plain function pointer. It
    // is reset below since it outlives a single run of the test.
    static int finishes;
    finishes = 0;
    fx->finishCallback.type = EFFECT_CALLBACK_NATIVE;
    fx->finishCallback.native = [](VoEffect*) { finishes++; };
    s->updateEffects();
    EXPECT_EQ(a->effect, fx) << "a draw effect takes its element over from its first step";
    // Hiding the element must not stop the effect's draw, and the alpha of 0.5 set next must reach
    // that draw.
    a->visible = 0;
    a->getNamedProperty("alpha")->setNumber(0.5f);
    a->render(1, false, 0);
    EXPECT_EQ(fx->draws, 1) << "drawn in place of the element even while hidden";
    EXPECT_FLOAT_EQ(fx->lastAlpha, 0.5f);
    fx->active = 0;
    a->render(1, false, 0);
    EXPECT_EQ(fx->draws, 1) << "an inactive effect is its owner's to draw";
    // Steps two and three. Clearing active above stops the drawing only, as the effect goes on
    // counting.
    s->updateEffects();
    s->updateEffects();
    EXPECT_EQ(fx->finished, 1);
    // Finishing and reporting are separate updates: finished is already 1 here, but the callback
    // waits for the next one.
    EXPECT_EQ(finishes, 0);
    s->updateEffects();
    EXPECT_EQ(finishes, 1);
    // The list deletes the effect with its removal, so fx must not be read from here on.
    EXPECT_EQ(s->effects.count, 0);
    EXPECT_EQ(a->effect, nullptr) << "the element forgets the deleted effect";
}

TEST_F(EffectSceneTest, EndlessNeverEndsByItself)
{
    VoScene* s = loadScene("endless", picture("a", "", 30, 20, 16, 8));
    VoEffect* fx = new VoEffect(element(s, "a"), EFFECT_MOVE);
    fx->total = kEffectEndless;
    // Starting just below the total spares the test from counting all the way up.
    fx->step = kEffectEndless - 2;
    s->effects.append(fx);
    s->updateEffects();
    EXPECT_EQ(fx->finished, 0);
    EXPECT_EQ(s->effects.count, 1);
}

TEST_F(EffectSceneTest, BeginClipFollowsThePannedZoomedBoxAndEndClipRestores)
{
    openWindow();
    // A fatal assertion inside openWindow() leaves only that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure())
        return;
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    writeSolidPng("data/s/blue.png", 4, 4, {0, 0, 255, 255});
    VoScene* s = loadScene("clip", picture("box", "blue.png", 30, 22, 8, 6, 1) + picture("big", "red.png", 32, 24, 64, 48, 2));
    s->openResources();
    // The camera is set before the update, so both frames below are drawn with the same pan and
    // zoom.
    s->script->findVariable("#CAMERA_X")->value->setNumber(3);
    s->script->findVariable("#CAMERA_Y")->value->setNumber(-2);
    s->script->findVariable("#CAMERA_SCALE")->value->setNumber(2);
    NSceneElement* big = element(s, "big");
    NSceneElement* box = element(s, "box");
    s->update();
    // Where the box itself is drawn under this camera.
    big->visible = 0;
    // The first frame has only the blue box in it. It becomes the mask that the clipped red
    // picture is compared with.
    drawAndGrab(s);
    std::vector<bool> boxCovers(kWidth * kHeight);
    int covered = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            boxCovers[y * kWidth + x] = near(at(x, y), {0, 0, 255, 255});
            covered += boxCovers[y * kWidth + x];
        }
    // The box is 8 by 6, 48 pixels. At scale 2 it should cover about 16 * 12 = 192, well over the
    // 96 asked for. The upper bound rules out a mask that fills the frame.
    ASSERT_GT(covered, 8 * 6 * 2) << "the zoom makes the box larger than its size";
    ASSERT_LT(covered, kWidth * kHeight / 2);
    // The big picture clipped to the box covers exactly those pixels.
    box->visible = 0;
    big->visible = 1;
    ProbeEffect* fx = new ProbeEffect(big, box);
    fx->total = 100;
    fx->drawsElement = 1;
    s->effects.append(fx);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(fx->clipped);
    int mismatches = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            if (near(at(x, y), {255, 0, 0, 255}) != boxCovers[y * kWidth + x])
                mismatches++;
    EXPECT_LE(mismatches, 2 * (kWidth / 4)) << "only the edge rounding may differ";
    // An earlier clip comes back after the effect's own.
    KRenderer* r = KRenderer::get();
    // An outer clip is set by hand, so that restoring it can be told apart from merely switching
    // clipping off.
    r->setClipRect(1, 2, 60, 40);
    ASSERT_TRUE(fx->beginClip(box));
    fx->endClip();
    ASSERT_TRUE(r->clipEnabled());
    float after[4];
    r->clipRect(after);
    EXPECT_FLOAT_EQ(after[0], 1);
    EXPECT_FLOAT_EQ(after[1], 2);
    EXPECT_FLOAT_EQ(after[2], 60);
    EXPECT_FLOAT_EQ(after[3], 40);
    r->clearClipRect();
    ASSERT_TRUE(fx->beginClip(box));
    fx->endClip();
    EXPECT_FALSE(r->clipEnabled()) << "no clip before, none after";
}

TEST_F(EffectSceneTest, BeginClipWithoutAnyElementSetsNothing)
{
    VoScene* s = loadScene("noclip", picture("a", "", 30, 20, 16, 8));
    // Lives on the stack and is not appended to the scene, whose list would delete it.
    VoEffect fx(element(s, "a"), EFFECT_MOVE);
    EXPECT_FALSE(fx.beginClip(nullptr));
}

TEST_F(EffectSceneTest, FrameRectFollowsAnimateFrames)
{
    const Rgba stripes[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // Four stripes of 4 pixels each, one per frame, so the left edge of the source rectangle tells
    // which frame was chosen.
    writePng("data/s/stripes.png", 16, 4, [stripes](int x, int) { return stripes[x / 4]; });
    VoScene* s = loadScene("frames", picture("a", "stripes.png", 32, 24, 8, 8, 0, "w 0.25\nf 4\n"));
    s->openResources();
    NSceneElement* a = element(s, "a");
    a->time = 60;
    float byTime[4], first[4];
    a->content->getSourceRect(60, byTime, false);
    a->content->getSourceRect(0, first, false);
    // If both times gave the same frame, the cases below would pass whatever the property did.
    ASSERT_NE(byTime[0], first[0]) << "the fixture must show different frames";
    const struct {
        const char* name;
        bool set;
        float value;
        const float* want;
    } cases[] = {{"unset: by the playhead", false, 0, byTime}, {"-1: the first frame", true, -1, first}, {"0: by the playhead", true, 0, byTime}};
    // The unset case has to come first: the later ones create the property on the same element,
    // and it stays there.
    for (const auto& c : cases) {
        if (c.set)
            a->getProperty("animate_frames", true)->setNumber(c.value);
        float got[4];
        ASSERT_TRUE(elementFrameRect(a, got));
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(got[i], c.want[i]) << c.name;
    }
    a->getProperty("animate_frames", true)->setNumber(1);
    // With the tick count at 0 the content's clock stands at the first frame while the element's
    // playhead is still at 60, so the two sources give different answers.
    engine->tickCount = 0;
    float got[4];
    ASSERT_TRUE(elementFrameRect(a, got));
    EXPECT_FLOAT_EQ(got[0], first[0]) << "1: by the content's clock";
    EXPECT_FALSE(elementFrameRect(nullptr, got));
}
