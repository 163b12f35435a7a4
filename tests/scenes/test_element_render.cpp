// Scene elements: the world transform under parents, fades and their
// re-targeting, clones that borrow, and drawing through frame grabs: crops,
// held frames, the alpha cuts, the off-screen cull, crop groups and the
// hover outline of texts.

#include "SceneTest.h"

#include "KBatch.h"
#include "KTrueText.h"
#include "VoSceneImage.h"

using namespace vo_scene_test;

namespace {

// Each test loads a small scene from inline text, changes element values directly, calls update()
// to bring the world transforms up to date, and then checks stored numbers or pixels of a grabbed
// frame. The first tests need no window. RenderTest opens one and writes the test images, and
// TextRenderTest adds a font on top of that. Picture tests call openResources() before they draw.
// Positions name the centre of a quad, so expected pixels follow from centre plus or minus half
// the size.
class ElementTest : public SceneTest {};

TEST_F(ElementTest, ChildrenFollowTheirParentsWorldTransform)
{
    // The parent stands at (32, 24) and the child is offset by 10 in y only, so any turn of the
    // parent shows up as a move of the child.
    VoScene* s = loadScene("family", "O parent\nX 1\nK 0 32\nY 1\nK 0 24\nR 1\nK 0 1\nS 1\nK 0 1\n"
                                     "O child\nP parent\nX 1\nK 0 0\nY 1\nK 0 10\nR 1\nK 0 1\nS 1\nK 0 1\n"
                                     "O loose\nP parent\nF 00\nX 1\nK 0 40\nY 1\nK 0 30\n");
    s->update();
    NSceneElement* child = element(s, "child");
    EXPECT_FLOAT_EQ(child->world.x, 32);
    EXPECT_FLOAT_EQ(child->world.y, 14) << "the local y is subtracted from the parent's world y";
    NSceneElement* loose = element(s, "loose");
    EXPECT_NEAR(loose->world.x, 40, 1e-4) << "with flags 0 and 1 clear the offset is absolute";
    EXPECT_NEAR(loose->world.y, 30, 1e-4);
    // The offset of 10 upwards turns to 10 leftwards: the child goes from (32, 14) to (32 - 10,
    // 24) = (22, 24). The world values only follow after the next update().
    element(s, "parent")->angle.setNumber(90);
    s->update();
    EXPECT_NEAR(child->world.x, 22, 1e-3);
    EXPECT_NEAR(child->world.y, 24, 1e-3);
    EXPECT_FLOAT_EQ(child->world.angle, 90) << "flag 4 adds the parent's angle";
}

TEST_F(ElementTest, FadesRetargetAndEnd)
{
    VoScene* s = loadScene("fades", "O a\nO b\nO c\n");
    NSceneElement* a = element(s, "a");
    FakeClosure* same = fake();
    // Four updates bring this fade to tick 4 of 20, a fifth of the way. Restarting with length 10
    // and the same closure must keep that fifth, which is tick 2, and must not queue the closure,
    // because its fade has not ended.
    a->startFade(true, 20, false, asClosure(same));
    for (int i = 0; i < 4; i++)
        a->update();
    a->startFade(false, 10, false, asClosure(same));
    EXPECT_EQ(a->fadeTick, 2) << "the same closure continues at the same fraction";
    EXPECT_EQ(a->fadeLength, 10);
    EXPECT_EQ(s->script->afterClosures.count, 0);
    // Another closure: the running fade ends (its closure queues) and the
    // new one starts from 0.
    FakeClosure* other = fake();
    a->startFade(true, 10, false, asClosure(other));
    EXPECT_EQ(a->fadeTick, 0);
    ASSERT_EQ(s->script->afterClosures.count, 1);
    EXPECT_EQ(s->script->afterClosures[0], asClosure(same));
    EXPECT_EQ(a->fadeClosure, asClosure(other));
    // Five of the ten ticks of the second fade put alpha half way.
    for (int i = 0; i < 5; i++)
        a->update();
    EXPECT_NEAR(num(a->alpha), 0.5f, 1e-5);
    // A zero-length fade-out hides at once and queues its closure.
    NSceneElement* b = element(s, "b");
    FakeClosure* now = fake();
    b->startFade(false, 0, false, asClosure(now));
    EXPECT_FALSE(b->visible);
    EXPECT_EQ(s->script->afterClosures[s->script->afterClosures.count - 1], asClosure(now));
    EXPECT_EQ(deletions, 0);
}

TEST_F(ElementTest, ClonesBorrowWhatTheirSourceOwns)
{
    // The four u/v pairs are the corners of a unit square. They give the source hotspots, which
    // the clone is expected to share by pointer.
    VoScene* s = loadScene("borrow", "O src\nq 1\nQ 4\nu 0\nv 0\nu 1\nv 0\nu 1\nv 1\nu 0\nv 1\n");
    NSceneElement* src = element(s, "src");
    // Allocated with new[] because the element takes the mask over and frees it during its own
    // cleanup. The one marked byte shows later that the contents were copied, not just the size.
    src->hitMask = new uint8_t[16]();
    src->hitMaskWidth = src->hitMaskHeight = 8;
    src->hitMask[3] = 0x5a;
    // Starting from null makes the property lookup create the crop pair. x2 is its second slot,
    // which is why the clone is checked at xRange[1].
    src->xRange = nullptr;
    src->getNamedProperty("x2")->setNumber(0.5f);
    NSceneElement* c = s->cloneElement(src, "copy");
    // The mask is copied, not borrowed: the source frees and reloads its own
    // with its resources, which would leave a shared one dangling.
    ASSERT_NE(c->hitMask, nullptr);
    EXPECT_NE(c->hitMask, src->hitMask);
    EXPECT_EQ(c->hitMask[3], 0x5a);
    EXPECT_EQ(c->hotspots, src->hotspots);
    EXPECT_NE(c->xRange, src->xRange) << "crop values are the clone's own";
    EXPECT_FLOAT_EQ(num(c->xRange[1]), 0.5f);
    // The clone is released while its source is still alive, the order in which freeing something
    // borrowed would hurt the source.
    c->unloadResources();
    c->cleanup();
    EXPECT_NE(src->hitMask, nullptr);
    // The scene's destructor cleans the source up: the mask is freed once.
}

class RenderTest : public SceneTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the window and the image files build on what it sets
        // up.
        SceneTest::SetUp();
        openWindow();
        // The 16 pixel wide picture gets four columns of 4 pixels: x / 4 gives red for 0 to 3,
        // green for 4 to 7, blue for 8 to 11 and white for 12 to 15. A pixel's colour therefore
        // tells which part of the texture was drawn there.
        const Rgba stripes[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        writePng("data/s/stripes.png", 16, 4, [stripes](int x, int) { return stripes[x / 4]; });
        writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    }
};

TEST_F(RenderTest, CropsDrawThePartOfThePictureInThePartOfTheQuad)
{
    // The uncropped quad covers x 24 to 40 and y 20 to 28. Cropping x to 0.25 and 0.75 leaves x 28
    // to 36, holding just the green and blue stripes at their usual places. A crop that squeezed
    // the whole picture into the smaller quad would show red and white too.
    VoScene* s = loadScene("crop", picture("a", "stripes.png", 32, 24, 16, 8));
    s->openResources();
    NSceneElement* a = element(s, "a");
    a->getNamedProperty("x1")->setNumber(0.25f);
    a->getNamedProperty("x2")->setNumber(0.75f);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(isGrey(at(25, 24)));
    EXPECT_TRUE(near(at(29, 24), {0, 255, 0}));
    EXPECT_TRUE(near(at(34, 24), {0, 0, 255}));
    EXPECT_TRUE(isGrey(at(38, 24)));
    // Half of the height of 8 remains, y 20 to 24, so row 21 is still drawn and row 26 is not.
    a->getNamedProperty("y2")->setNumber(0.5f);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(29, 21), {0, 255, 0}));
    EXPECT_TRUE(isGrey(at(29, 26))) << "the lower half is cut";
}

TEST_F(RenderTest, AnimateFramesBelowZeroHoldsTheFirstFrame)
{
    // A cell width of 0.25 makes each stripe one frame, so the drawn colour names the frame.
    VoScene* s = loadScene("hold", picture("a", "stripes.png", 32, 24, 8, 8, 0, "w 0.25\nf 4\n"));
    s->openResources();
    NSceneElement* a = element(s, "a");
    a->getProperty("animate_frames", true)->setNumber(-1);
    // The update below advances the time to 61, which by itself would select cell 61 * 4 / 100 =
    // 2, the blue one. Red therefore proves that the negative value overrides the time.
    a->time = 60;
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {255, 0, 0}));
    // No update runs before the second grab: the property is read when drawing, and the time is
    // still 61.
    a->getProperty("animate_frames", true)->setNumber(0);
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {0, 0, 255})) << "by time: tick 61 of a 100-tick cycle of 4 cells";
}

TEST_F(RenderTest, OffScreenPicturesAreCulledAndEdgeCrossersDrawn)
{
    // The first quad spans x -14 to -6 and lies wholly outside. The second spans x -2 to 6 and
    // crosses the left edge, so pixel 0 must be covered.
    VoScene* s = loadScene("cull", picture("gone", "red.png", -10, 24, 8, 8) + picture("edge", "red.png", 2, 10, 8, 8));
    s->openResources();
    s->update();
    // The elements are rendered one by one instead of through the scene, so that each change of
    // the batch's quad count belongs to a known element.
    newFrame();
    element(s, "gone")->render(1, false, 1);
    EXPECT_EQ(engine->batch->quadCount(), 0) << "wholly left of the screen";
    element(s, "edge")->render(1, false, 0);
    EXPECT_EQ(engine->batch->quadCount(), 1);
    grab();
    EXPECT_TRUE(near(at(0, 10), {255, 0, 0}));
}

TEST_F(RenderTest, CropGroupClipsItsMember)
{
    // The box covers x 27 to 37 and y 19 to 29, while the member covers x 12 to 52 and y 4 to 44.
    // Both grey probes lie inside the member, so only the clip can have removed them.
    VoScene* s = loadScene("clip", picture("crop_box", "", 32, 24, 10, 10, 5) + picture("big", "red.png", 32, 24, 40, 40) +
                                       "C crop_box\nc big\n");
    s->openResources();
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(32, 24), {255, 0, 0}));
    EXPECT_TRUE(near(at(28, 20), {255, 0, 0}));
    EXPECT_TRUE(isGrey(at(24, 24))) << "outside the crop element's box";
    EXPECT_TRUE(isGrey(at(32, 32)));
}

class TextRenderTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        installBlockFont();
    }
    NSceneElement* textElement(VoScene* s, const char* name, const char* shown)
    {
        NSceneElement* e = element(s, name);
        // The text value is set directly after loading, so the scene text needs no entry for it.
        e->text.setString(engine->intern(shown));
        return e;
    }
};

TEST_F(TextRenderTest, AlphaCutsThePictureBeforeTheText)
{
    // 0.0005 lies between the two cuts: under 0.001 for the picture, over 0.0001 for the text.
    VoScene* s = loadScene("cuts", picture("a", "red.png", 32, 24, 20, 10, 0, "B 1\nK 0 0.0005\n"));
    s->openResources();
    textElement(s, "a", "A");
    s->update();
    newFrame();
    // The counter is static and keeps running across tests, so only its difference around one
    // render means anything.
    const long long runs = KTrueText::runsDrawn;
    element(s, "a")->render(1, false, 0);
    EXPECT_EQ(engine->batch->quadCount(), 0) << "below 0.001: no picture";
    EXPECT_GT(KTrueText::runsDrawn, runs) << "not below 0.0001: the text draws";
    // A text that is a number draws nothing.
    NSceneElement* a = element(s, "a");
    a->text.setNumber(5);
    a->baseAlpha.setNumber(1);
    s->update();
    const long long before = KTrueText::runsDrawn;
    a->content = nullptr;
    a->render(1, false, 0);
    EXPECT_EQ(KTrueText::runsDrawn, before);
}

TEST_F(TextRenderTest, OutlineIsHalfTheTextColourWhenHovered)
{
    // The label's box starts at x 22. Pixel 23 falls on the glyph and pixel 21 just left of it,
    // where only the outline reaches.
    VoScene* s = loadScene("outline", "O label\nW 20\nH 10\nX 1\nK 0 32\nY 1\nK 0 24\nR 1\nK 0 1\nS 1\nK 0 1\n"
                                      "G 0 0 255 0 0 0 0 0 0 1\n");
    NSceneElement* label = textElement(s, "label", "A");
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(23, 21), {255, 0, 0})) << "the glyph";
    EXPECT_TRUE(near(at(21, 21), {0, 0, 0})) << "black outline";
    // Half of 255 is 127, and the last argument of near() allows for rounding and blending.
    hovered() = label;
    drawAndGrab(s);
    EXPECT_TRUE(near(at(21, 21), {127, 0, 0}, 6)) << "hovered: half the text colour";
    // Clearing the shared hover pointer first makes sure that the next grab tests the forced hover
    // alone.
    hovered() = nullptr;
    label->textHoverForce.setNumber(1);
    drawAndGrab(s);
    EXPECT_TRUE(near(at(21, 21), {127, 0, 0}, 6)) << "forced hover";
}

}  // namespace
