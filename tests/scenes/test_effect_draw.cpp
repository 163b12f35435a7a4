// The drawing effects on real frames: gradient, stretch, sand, black hole
// and brush, over solid generated pictures on the grey test background.

#include "SceneTest.h"
#include "KRandomSource.h"
#include "VoEffectDraw.h"

#include <cmath>
#include <cstdlib>

using namespace vo_scene_test;

namespace {
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBack{128, 128, 128, 255};
}  // namespace

class EffectDrawTest : public SceneTest {
protected:
    // A scene of the given records, its pictures open and one tick run so
    // every element has its world placement.
    VoScene* open(const std::string& records)
    {
        // A fatal failure here does not stop this helper or its caller, which is why the tests
        // check HasFatalFailure() after calling open().
        openWindow();
        VoScene* s = loadScene("fx", records);
        s->openResources();
        s->update();
        return s;
    }
    // Any pixel of the colour within r of (x, y).
    bool anyNear(int x, int y, int r, Rgba c)
    {
        // Searches a square of 2r + 1 pixels a side. Positions outside the frame are skipped, so
        // the centre may lie near an edge.
        for (int j = y - r; j <= y + r; j++)
            for (int i = x - r; i <= x + r; i++)
                if (i >= 0 && j >= 0 && i < kWidth && j < kHeight && near(at(i, j), c))
                    return true;
        return false;
    }
    VoEffect* add(VoScene* s, VoEffect* fx)
    {
        // The scene's list owns the effect from here. The pointer is handed back for reading and
        // is dead once the effect is removed.
        s->effects.append(fx);
        return fx;
    }
};

TEST_F(EffectDrawTest, GradientFromTopToBottomInPlaceOfThePicture)
{
    writeSolidPng("data/s/green.png", 8, 8, kGreen);
    // A 32 by 32 box centred on (32, 24) covers columns 16 to 47 and rows 8 to 39, so the samples
    // at rows 8 and 39 are its outermost rows.
    VoScene* s = open(picture("box", "green.png", 32, 24, 32, 32));
    if (HasFatalFailure())
        return;
    const float top[4] = {1, 0, 0, 1}, bottom[4] = {0, 0, 1, 1};
    VoEffect* fx = add(s, new VoEffectGradient(element(s, "box"), top, bottom));
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 8), kRed, 12)) << "the top edge";
    EXPECT_TRUE(near(at(32, 39), kBlue, 12)) << "the bottom edge";
    EXPECT_TRUE(near(at(32, 24), {128, 0, 128, 255}, 12)) << "between";
    // Neither gradient colour has any green, so green here could only come from the picture
    // underneath.
    EXPECT_LT(at(20, 20).g, 8) << "the picture never shows";
    s->removeEffect(fx->id);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), kGreen)) << "the picture is back";
}

TEST_F(EffectDrawTest, StretchTilesFromStartToEndAndCutsTheLastTile)
{
    writeSolidPng("data/s/yellow.png", 4, 8, kYellow);
    // The link runs from x = 2 to x = 55. That is 53 long, and 53 / 20 = 2.65 tiles, which is
    // where the 0.65 of a last tile below comes from.
    VoScene* s = open(picture("link", "yellow.png", 10, 10, 4, 22, 1) + picture("a", "", 2, 24, 1, 1) +
                      picture("b", "", 55, 24, 1, 1));
    if (HasFatalFailure())
        return;
    add(s, new VoEffectStretch(element(s, "link"), element(s, "a"), element(s, "b")));
    s->update();
    drawAndGrab(s);
    // Tiles of 20 (22 less the 2 of overlap): two whole ones, then 13/20 of
    // one more, ending at 41 + 22 * 0.65.
    for (int x : {3, 12, 30, 44, 54})
        EXPECT_TRUE(near(at(x, 24), kYellow)) << x;
    EXPECT_TRUE(near(at(57, 24), kBack)) << "the last tile is cut";
    // The line runs along y = 24 and reaches 2 to each side, so y = 28 is clear of it.
    EXPECT_TRUE(near(at(30, 28), kBack)) << "the link is 4 wide";
}

TEST_F(EffectDrawTest, StretchWithoutAnEndIsFinished)
{
    VoScene* s = loadScene("fx", picture("link", "", 10, 10, 4, 22) + picture("a", "", 2, 24, 1, 1));
    // Constructed on the stack and never given to the scene: the missing end is noticed in the
    // constructor, without any update.
    VoEffectStretch fx(element(s, "link"), element(s, "a"), nullptr);
    EXPECT_EQ(fx.finished, 1);
}

TEST_F(EffectDrawTest, SandReleasesARowEveryFiveStepsAndEndsOnTime)
{
    writeSolidPng("data/s/red.png", 8, 8, kRed);
    VoScene* s = open(picture("box", "red.png", 32, 24, 32, 32));
    if (HasFatalFailure())
        return;
    // Both generators are seeded before the effect is made, since its constructor already runs a
    // first update.
    KRandomSource::seed(7);
    std::srand(7);
    VoEffectSand* fx = static_cast<VoEffectSand*>(add(s, new VoEffectSand(element(s, "box"), 1, 4, 4)));
    EXPECT_EQ(fx->step, 1u) << "one update at set-up";
    EXPECT_EQ(fx->released, 1);
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 30), kRed)) << "the lower rows in place";
    EXPECT_TRUE(near(at(32, 39), kRed));
    // One row is free from the start and another follows at every fifth step, up to the four there
    // are: step 9 still has 2, step 10 has 3, and step 20 stays at 4.
    const struct {
        uint32_t step;
        int released;
    } rows[] = {{4, 1}, {5, 2}, {9, 2}, {10, 3}, {15, 4}, {20, 4}};
    for (const auto& r : rows) {
        // Calls the effect directly instead of updating the scene, so the step count can be
        // stopped at exact values.
        while (fx->step < r.step)
            fx->update();
        EXPECT_EQ(fx->released, r.released) << r.step;
    }
    // One second is 100 steps. At 99 it must still be running, and the single update after that
    // finishes it.
    while (fx->step < 99)
        fx->update();
    EXPECT_EQ(fx->finished, 0);
    fx->update();
    EXPECT_EQ(fx->finished, 1) << "100 steps, the set-up's first";
}

TEST_F(EffectDrawTest, SandOfTheSameSeedDrawsTheSameFrame)
{
    writeSolidPng("data/s/red.png", 8, 8, kRed);
    VoScene* s = open(picture("box", "red.png", 32, 24, 32, 32));
    if (HasFatalFailure())
        return;
    std::vector<Rgba> first;
    for (int run = 0; run < 2; run++) {
        // Clears the first run's effect, so the second starts from the same state. Both generators
        // are then seeded again ahead of the constructor.
        s->dropEffects();
        KRandomSource::seed(11);
        std::srand(11);
        add(s, new VoEffectSand(element(s, "box"), 1, 8, 8));
        for (int i = 0; i < 40; i++)
            s->update();
        drawAndGrab(s);
        std::vector<Rgba> frame;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++)
                frame.push_back(at(x, y));
        if (run == 0) {
            first = frame;
            continue;
        }
        int differ = 0;
        // Tolerance 0: the two frames must match exactly, not just look alike.
        for (size_t i = 0; i < frame.size(); i++)
            differ += !near(frame[i], first[i], 0);
        EXPECT_EQ(differ, 0);
    }
    // The frame read here is the second run's. Row 9 lies just inside the box, whose top is row 8.
    EXPECT_FALSE(near(at(32, 9), kRed)) << "the top rows have fallen";
}

TEST_F(EffectDrawTest, SandWithoutAPictureEndsAtOnce)
{
    VoScene* s = loadScene("fx", picture("box", "", 32, 24, 32, 32));
    // A million columns and rows are asked for to reach the cap. The column count is capped even
    // though there is no picture and the effect ends in its constructor.
    VoEffectSand fx(element(s, "box"), 1, 1000000, 1000000);
    EXPECT_EQ(fx.finished, 1);
    EXPECT_EQ(fx.columns, VoEffectSand::kMaxCells) << "capped";
}

TEST_F(EffectDrawTest, BlackHole)
{
    writeSolidPng("data/s/red.png", 8, 8, kRed);
    VoScene* s = open(picture("box", "red.png", 32, 24, 32, 32));
    if (HasFatalFailure())
        return;
    NSceneElement* box = element(s, "box");
    // Over 0 s: finished at once, the picture drawn as usual.
    VoEffect* none = add(s, new VoEffectBlackHole(box, 60, 24, 0));
    EXPECT_EQ(none->finished, 1);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(17, 24), kRed));
    // At the centre: a symmetric contraction and never a NaN point.
    VoEffectBlackHole* mid = static_cast<VoEffectBlackHole*>(add(s, new VoEffectBlackHole(box, 32, 24, 1)));
    EXPECT_GT(mid->radius, 0);
    for (int i = 0; i < 30; i++)
        s->update();
    for (float v : mid->grid)
        ASSERT_TRUE(std::isfinite(v));
    drawAndGrab(s);
    // Column 17 lies one pixel inside the box's left edge at 16, so background there means the
    // outline has shrunk.
    EXPECT_TRUE(near(at(17, 24), kBack)) << "drawn in";
    EXPECT_TRUE(near(at(32, 24), kRed));
    // The box covers columns 16 to 47, so column x mirrors to 63 - x: 16 pairs with 47 and 31 with
    // 32. Each pair must agree on being red or not.
    for (int y = 9; y < 40; y += 3)
        for (int x = 16; x < 32; x += 3)
            EXPECT_EQ(near(at(x, y), kRed), near(at(63 - x, y), kRed)) << x << "," << y;
    // Deletes the centred effect so that it does not draw along with the next one. mid is not
    // valid after this.
    s->dropEffects();
    // From the right, the left edge comes in.
    add(s, new VoEffectBlackHole(box, 60, 24, 1));
    // Half of the 100 steps, when the left edge has already moved but the side nearer the hole at
    // x = 60 still shows red.
    for (int i = 0; i < 50; i++)
        s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(17, 24), kBack)) << "the left edge pulled in";
    EXPECT_TRUE(near(at(47, 24), kRed));
}

TEST_F(EffectDrawTest, BrushCutsWhereItOverlapsAndFollowsIt)
{
    writeSolidPng("data/s/red.png", 32, 32, kRed);
    writeSolidPng("data/s/white.png", 8, 8, kWhite);
    // The brush covers columns 16 to 23 and rows 8 to 15. (20, 12) is its centre, and (26, 12) is
    // just right of it but still on the target.
    VoScene* s = open(picture("target", "red.png", 32, 24, 32, 32, 1) + picture("brush", "white.png", 20, 12, 8, 8, 2));
    if (HasFatalFailure())
        return;
    NSceneElement* brush = element(s, "brush");
    // The brush is hidden because its own white picture would otherwise cover the hole it cuts.
    brush->visible = 0;
    VoEffectBrushCpu* fx = new VoEffectBrushCpu(element(s, "target"), brush);
    ASSERT_TRUE(fx->ready());
    add(s, fx);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(20, 12), kBack)) << "cut under the brush, though two ticks ran before the draw";
    EXPECT_TRUE(near(at(30, 30), kRed));
    EXPECT_TRUE(near(at(26, 12), kRed)) << "beside it";
    // At x = 200 the brush is far off the target, so a cut that stayed behind would show as
    // missing red.
    brush->x.setNumber(200);
    s->update();  // the brush's world moves after the effects' step ...
    s->update();  // ... which sees it in the next tick
    drawAndGrab(s);
    EXPECT_TRUE(near(at(20, 12), kRed)) << "not cumulative: all red once it moved away";
}

// A target drawn at twice its pixels once read past the brush (ASan).
TEST_F(EffectDrawTest, BrushOnAScaledTargetStaysInsideTheBrush)
{
    writeSolidPng("data/s/red.png", 16, 16, kRed);
    writeSolidPng("data/s/white.png", 4, 4, kWhite);
    VoScene* s = open(picture("target", "red.png", 32, 24, 16, 16, 1) + picture("brush", "white.png", 12, 6, 4, 4, 2));
    if (HasFatalFailure())
        return;
    // Doubling turns the 16 by 16 target into 32 by 32 on screen, so one picture pixel no longer
    // matches one screen pixel.
    element(s, "target")->sx.setNumber(2);
    element(s, "target")->sy.setNumber(2);
    element(s, "brush")->visible = 0;
    // The scales have to reach the world placement before the effect is built from it.
    s->update();
    VoEffectBrushCpu* fx = new VoEffectBrushCpu(element(s, "target"), element(s, "brush"));
    ASSERT_TRUE(fx->ready());
    add(s, fx);
    // The target spans columns 16 to 47, so the brush, 4 wide, is placed left of it, across its
    // left edge, near its right edge and beyond it.
    for (float x : {12.0f, 16.0f, 44.0f, 50.0f}) {
        element(s, "brush")->x.setNumber(x);
        s->update();
        drawAndGrab(s);
    }
    EXPECT_TRUE(near(at(30, 30), kRed));
}

TEST_F(EffectDrawTest, BrushWithoutAPictureIsNotReady)
{
    writeSolidPng("data/s/red.png", 8, 8, kRed);
    VoScene* s = open(picture("target", "red.png", 32, 24, 16, 16, 1) + picture("brush", "", 12, 6, 4, 4, 2));
    if (HasFatalFailure())
        return;
    VoEffectBrushCpu fx(element(s, "target"), element(s, "brush"));
    EXPECT_FALSE(fx.ready());
}

// The silhouette bar's sand: its owner draws it, the element's render leaves
// it undrawn, and its end reaches the owner's native callback.
TEST_F(EffectDrawTest, SilhouetteSandIsTheOwnersToDrawAndEndsThroughItsCallback)
{
    writeSolidPng("data/s/red.png", 8, 8, kRed);
    VoScene* s = open(picture("box", "red.png", 32, 24, 32, 32));
    if (HasFatalFailure())
        return;
    // Static so that the lambda needs no capture and fits the native callback.
    static int ends;
    ends = 0;
    VoEffectSand* fx = VoEffectSand::makeForSilhouette(element(s, "box"), [](VoEffect*) { ends++; });
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->active, 0);
    EXPECT_EQ(fx->columns, 50);
    EXPECT_EQ(fx->rows, 30);
    // makeForSilhouette() has put the effect into the scene's list itself, so the test must not
    // add it again.
    EXPECT_EQ(s->effects.count, 1);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 30), kBack)) << "not drawn by the element";
    // Runs until the effect leaves the list. The limit keeps an effect that never ends from
    // hanging the test.
    for (int i = 0; i < 160 && s->effects.count; i++)
        s->update();
    // Exactly one, so the callback neither goes missing nor repeats before the effect is removed.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(s->effects.count, 0);
    EXPECT_EQ(VoEffectSand::makeForSilhouette(nullptr, nullptr), nullptr);
}

TEST_F(EffectDrawTest, PageTurnEndsWhenItsLastStripHasTurnedAndGivesTheColourBack)
{
    writeSolidPng("data/s/red.png", 8, 8, kRed);
    writeSolidPng("data/s/green.png", 8, 8, kGreen);
    writeSolidPng("data/s/blue.png", 8, 8, kBlue);
    writeSolidPng("data/s/white.png", 8, 8, kWhite);
    VoScene* s = open(picture("page", "white.png", 32, 24, 32, 32, 1) + picture("front", "green.png", 4, 4, 2, 2) +
                      picture("back", "blue.png", 8, 4, 2, 2));
    if (HasFatalFailure())
        return;
    NSceneElement* page = element(s, "page");
    // Front and back serve only as sources for the page's two sides. Hidden, they cannot be
    // mistaken for the turning strips.
    element(s, "front")->visible = 0;
    element(s, "back")->visible = 0;
    // A tint with unequal channels: a grey shade left behind by the strips would change green or
    // red visibly.
    page->red.setNumber(1);
    page->green.setNumber(0.5f);
    page->blue.setNumber(0.5f);
    VoEffectChangePage* fx = new VoEffectChangePage(page, element(s, "front"), element(s, "back"), true);
    ASSERT_TRUE(fx->ready());
    add(s, fx);
    int updates = 0;
    // The limit lies above the effect's 270 steps, so running on to the full count fails the check
    // below instead of cutting the loop short.
    while (!fx->finished && updates < 300) {
        s->update();
        updates++;
        if (updates == 30) {
            drawAndGrab(s);
            // Read right after a draw in the middle of the turn, when a shade set for the strips
            // would still be on the element if it were not put back.
            EXPECT_EQ(page->green.number, 0.5f) << "the strips' shade is not left on the element";
            EXPECT_GT(at(40, 24).g, 100) << "the front shows on the unturned half";
        }
    }
    EXPECT_GE(updates, 98);
    EXPECT_LE(updates, 100) << "far before its 270 steps";
    drawAndGrab(s);
    EXPECT_EQ(page->green.number, 0.5f);
    // Removed mid-way: the element draws itself in its own colour.
    VoEffectChangePage* again = new VoEffectChangePage(page, element(s, "front"), element(s, "back"), false);
    // The page effect above has finished by now. This one is stopped after 40 updates, well before
    // the 98 or so that a whole turn takes.
    add(s, again);
    for (int i = 0; i < 40; i++)
        s->update();
    drawAndGrab(s);
    s->removeEffect(again->id);
    s->update();
    drawAndGrab(s);
    // Green and blue are 0.5 of white, 127.5, hence 128, with red at its full 255.
    EXPECT_TRUE(near(at(32, 24), {255, 128, 128, 255}, 6)) << "its own tint, not the strips' grey";
}

TEST_F(EffectDrawTest, PageTurnWithoutBothPicturesIsNotReady)
{
    writeSolidPng("data/s/red.png", 8, 8, kRed);
    VoScene* s = open(picture("page", "red.png", 32, 24, 32, 32, 1) + picture("front", "red.png", 4, 4, 2, 2) +
                      picture("back", "", 8, 4, 2, 2));
    if (HasFatalFailure())
        return;
    VoEffectChangePage fx(element(s, "page"), element(s, "front"), element(s, "back"), true);
    EXPECT_FALSE(fx.ready());
}

TEST_F(EffectDrawTest, RopeFallsUnpinnedAndHangsFromItsHooks)
{
    writeSolidPng("data/s/red.png", 8, 8, kRed);
    VoScene* s = open(picture("rope", "red.png", 10, 10, 4, 4, 1) + picture("h1", "", 10, 20, 1, 1) +
                      picture("h2", "", 50, 20, 1, 1));
    if (HasFatalFailure())
        return;
    NSceneElement* rope = element(s, "rope");
    // Three masses and no hooks yet, so nothing holds the rope up.
    VoEffectRope* loose = new VoEffectRope(rope, 40, 3, true);
    add(s, loose);
    s->update();
    // Samples are stored as x, y pairs, so k * 2 + 1 is the height. All of them must have passed
    // 100, not just the loose ends.
    for (int k = 0; k < loose->sampleCount; k++)
        EXPECT_GT(loose->samples[k * 2 + 1], 100) << "fallen off the screen";
    drawAndGrab(s);
    // The square around (32, 24) reaches from column 0 to 64 and from above the frame down to row
    // 56, so it searches far more than the rope's own surroundings.
    EXPECT_FALSE(anyNear(32, 24, 32, kRed));
    s->dropEffects();
    // Controls 01 and 03 belong to the first and last of the three masses, leaving the middle one
    // free to sag. They are set before the new rope is constructed.
    rope->getProperty("rope_control_01", true)[0] = element(s, "h1")->selfValue;
    rope->getProperty("rope_control_03", true)[0] = element(s, "h2")->selfValue;
    VoEffectRope* hung = new VoEffectRope(rope, 40, 3, true);
    add(s, hung);
    for (int i = 0; i < 10; i++)
        s->update();
    drawAndGrab(s);
    EXPECT_TRUE(anyNear(10, 20, 2, kRed)) << "at the first hook";
    EXPECT_TRUE(anyNear(50, 20, 2, kRed)) << "at the second";
    // The hooks are both at y = 20. The search is centred slightly lower, at 22, and reaches 4
    // pixels each way to allow for the sag.
    EXPECT_TRUE(anyNear(30, 22, 4, kRed)) << "between them";
}

TEST_F(EffectDrawTest, RopeCountsAreCapped)
{
    VoScene* s = loadScene("fx", picture("rope", "", 10, 10, 4, 4));
    NSceneElement* rope = element(s, "rope");
    // The masses come from the constructor argument and the samples from this property, so each
    // limit is tested with its own oversized number.
    rope->getProperty("pieces_count", true)->setNumber(1e9f);
    VoEffectRope fx(rope, 40, 1000000, false);
    EXPECT_EQ(fx.massCount, VoEffectRope::kMaxMasses);
    EXPECT_EQ(fx.sampleCount, VoEffectRope::kMaxSamples);
    rope->getProperty("pieces_count", true)->setNumber(2);
    // Two samples are asked for with five masses. There must be at least one sample for each mass,
    // so the count becomes 5.
    VoEffectRope few(rope, 40, 5, false);
    EXPECT_EQ(few.sampleCount, 5) << "raised to the masses";
}
