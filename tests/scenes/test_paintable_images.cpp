// Paintable images, render targets and cloth meshes, run as script lines in
// small scenes and checked in the frame: the brush table with its guarded
// cases, trimmed atlas regions, the target that shows what lay under it,
// and the cloth grid shifted, stretched and shaded.

#include "SceneTest.h"

#include "NSceneElementCloth.h"
#include "VoCustomImage.h"
#include "VoDrawableImage.h"
#include "VoScriptCommandTable.h"

#include <chrono>

using namespace vo_scene_test;

namespace {

constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};

// Shared base for the tests below: each one builds a scene from record text, drives it with script
// lines, then checks summed alpha or pixels of the grabbed frame.
class PaintableTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        openWindow();
        // Scenes loaded later read these files, so they must exist first. The opaque 10 x 10
        // picture sums to 100 x 255 = 25500 alpha, the starting value of the brush tests.
        writeSolidPng("data/s/pic.png", 10, 10, kRed);
        writeSolidPng("data/s/flag.png", 20, 20, kGreen);
    }

    // Parses the text into a block of the scene's own script, links it, then runs it at once.
    // Changes to the picture show on screen only after the next drawAndGrab.
    void run(VoScene* s, const std::string& text)
    {
        VoScriptBlock* block = s->script->newBlock(false);
        s->script->parseText(text.c_str(), block, s->name, false);
        block->link(s->script);
        block->run(s->script);
    }
    // Every call loads a scene under a new name, s1, s2 and so on, so a test can build several
    // without one standing in for another. Resources are opened and one update is run before the
    // scene is handed back.
    VoScene* fresh(const std::string& records)
    {
        VoScene* s = loadScene("s" + std::to_string(++scenes), records);
        s->openResources();
        s->update();
        return s;
    }
    // Lets the script command write the alpha sum into #v and reads it back. A missing or
    // non-numeric value gives -1, which no real sum can equal.
    float total(VoScene* s, const char* element)
    {
        run(s, std::string("draw_total_alpha #v ") + element);
        const NValue* v = s->script->findVariable("#v")->value;
        return v && v->isNumber() ? v->number : -1;
    }

    // An element without picture, centred at (x, y).
    static std::string box(const std::string& name, float x, float y, float w, float h)
    {
        auto f = [](float v) { return std::to_string(v); };
        return "O " + name + "\nW " + f(w) + "\nH " + f(h) + "\nX 1\nK 0 " + f(x) + "\nY 1\nK 0 " + f(y) +
               "\nR 1\nK 0 1\nS 1\nK 0 1\n";
    }

    // Number of scenes made by this fixture object; it only feeds the names in fresh().
    int scenes = 0;
};

// ---- the brush ----

TEST_F(PaintableTest, EraseTable)
{
    struct Case {
        const char* what;
        // Size of the element on screen. The picture file stays 10 x 10, so other sizes test the
        // step from element to picture coordinates.
        float w, h;
        const char* command;
        float expected;
    };
    // The eraser's numbers are centre x, centre y, radius, strength and hardness. A fully erased
    // pixel takes 255 off the sum: the hard brush clears four, 25500 - 1020 = 24480, while the
    // soft one takes 134 from each, leaving 24964. At element size 20 a centre of 10 and radius of
    // 3 become 5 and 1.5 in the picture, hence the same 24480.
    const Case cases[] = {
        {"no brush", 10, 10, "", 25500},
        {"hard brush: four whole pixels", 10, 10, "draw_eraser pic 5 5 1.5 1 1", 24480},
        {"soft brush: a linear falloff", 10, 10, "draw_eraser pic 5 5 1.5 1 0", 24964},
        {"radius 0", 10, 10, "draw_eraser pic 5 5 0 1 1", 25500},
        {"strength 2 erases as 255", 10, 10, "draw_eraser pic 5 5 1.5 2 1", 24480},
        {"over the corner only pixels inside", 10, 10, "draw_eraser pic 0 0 1.5 1 1", 25245},
        {"a larger element scales the brush", 20, 20, "draw_eraser pic 10 10 3 1 1", 24480},
        // Hardness 1 at the exact rim erases fully instead of 0 / 0.
        {"hardness 1 at the rim", 10, 10, "draw_eraser pic 5 5 1 1 1", 24735},
        {"the defaults erase nothing", 10, 10, "draw_eraser pic", 25500},
        {"an element of width 0", 0, 10, "draw_eraser pic 5 5 1.5 1 1", 25500},
        {"a far centre", 10, 10, "draw_eraser pic 1000000000 1000000000 1.5 1 1", 25500},
        {"a huge radius wipes everything", 10, 10, "draw_eraser pic 5 5 1000000000 1 1", 0},
    };
    for (const Case& c : cases) {
        // A new scene per case keeps one case's erasing out of the next.
        VoScene* s = fresh(picture("pic", "pic.png", 20, 20, c.w, c.h));
        run(s, "draw_init pic");
        ASSERT_FLOAT_EQ(total(s, "pic"), 25500) << c.what;
        // The time limit catches a brush that walks its whole square instead of only the picture:
        // with a radius of 1000000000 that would not end within a second.
        const auto started = std::chrono::steady_clock::now();
        run(s, c.command);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.what;
        EXPECT_FLOAT_EQ(total(s, "pic"), c.expected) << c.what;
        // Restoring must give back the full sum whatever the case did, even after the whole
        // picture was wiped.
        run(s, "draw_restore pic");
        EXPECT_FLOAT_EQ(total(s, "pic"), 25500) << c.what;
    }
}

TEST_F(PaintableTest, AnErasedPixelShowsTheBackgroundUntilRestored)
{
    VoScene* s = fresh(picture("pic", "pic.png", 20, 20, 10, 10));
    run(s, "draw_init pic");
    drawAndGrab(s);
    // The element spans 15 to 25 on both axes, so screen pixel 19 is picture pixel 4, inside the
    // brush at 5, 5. Pixel 16 is picture pixel 1 and must stay red.
    EXPECT_TRUE(near(at(19, 19), kRed));
    run(s, "draw_eraser pic 5 5 1.5 1 1");
    drawAndGrab(s);
    EXPECT_TRUE(isGrey(at(19, 19))) << "the next draw uploads the erased pixels";
    EXPECT_TRUE(near(at(16, 16), kRed));
    run(s, "draw_restore pic");
    drawAndGrab(s);
    EXPECT_TRUE(near(at(19, 19), kRed));
}

TEST_F(PaintableTest, APaintableImageTakesTheElementsAlphaOnce)
{
    VoScene* s = fresh(picture("pic", "pic.png", 20, 20, 10, 10));
    element(s, "pic")->alpha.setNumber(0.5f);
    drawAndGrab(s);
    // Drawn before draw_init, so it records how the ordinary image blends at this alpha.
    const Rgba plain = at(20, 20);
    run(s, "draw_init pic");
    drawAndGrab(s);
    EXPECT_TRUE(near(at(20, 20), plain, 2)) << "half over the grey, as before, not a quarter";
    // Half of red 255 plus half of a grey near 128 gives about 191, and 64 in the other channels.
    // Applying the alpha twice would give roughly 160, 96, 96.
    EXPECT_TRUE(near(plain, {191, 64, 64}, 3));
}

TEST_F(PaintableTest, InitKeepsTheOldImageAsideAndIsDoneOnce)
{
    VoScene* s = fresh(picture("pic", "pic.png", 20, 20, 10, 10));
    NSceneElement* e = element(s, "pic");
    VoRenderable* before = e->content;
    run(s, "draw_init pic");
    ASSERT_EQ(e->content->kind, VoRenderable::kDrawableImage);
    // The element now shows the paintable image, while the picture it had before stays reachable
    // through ownContent.
    EXPECT_EQ(e->ownContent, before);
    run(s, "draw_eraser pic 5 5 1.5 1 1");
    VoRenderable* paint = e->content;
    run(s, "draw_init pic");
    EXPECT_EQ(e->content, paint) << "an image already paintable stays as it is";
    // The same pointer alone would not prove the pixels survived; the sum shows that the second
    // draw_init did not refill them.
    EXPECT_FLOAT_EQ(total(s, "pic"), 24480);
}

TEST_F(PaintableTest, ReleasedResourcesLoseTheErasing)
{
    VoScene* s = fresh(picture("pic", "pic.png", 20, 20, 10, 10));
    NSceneElement* e = element(s, "pic");
    run(s, "draw_init pic\ndraw_eraser pic 5 5 1.5 1 1");
    e->unloadResources();
    // The cast relies on draw_init having made the content a drawable image. Unloading frees the
    // pixels but leaves that object in place, so loading can fill it again.
    EXPECT_EQ(static_cast<VoDrawableImage*>(e->content)->pixels, nullptr);
    e->loadResources();
    EXPECT_FLOAT_EQ(total(s, "pic"), 25500) << "reloaded from the picture file";
    drawAndGrab(s);
    EXPECT_TRUE(near(at(19, 19), kRed));
}

TEST_F(PaintableTest, AMissingPictureGivesAnEmptyImage)
{
    VoScene* s = fresh(picture("gone", "missing.png", 20, 20, 10, 10));
    // Cleared after loading, so that only messages from the commands and the draw below are
    // counted.
    messages.clear();
    run(s, "draw_init gone");
    EXPECT_EQ(element(s, "gone")->content->kind, VoRenderable::kDrawableImage);
    EXPECT_FLOAT_EQ(total(s, "gone"), 0);
    run(s, "draw_eraser gone 5 5 3 1 1\ndraw_restore gone");
    EXPECT_FLOAT_EQ(total(s, "gone"), 0);
    drawAndGrab(s);
    EXPECT_EQ(changedCount(), 0);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(PaintableTest, ATrimmedAtlasRegionDrawsInItsOldPlace)
{
    // A 4 x 4 red region packed with margins of 2: 8 x 8 in full.
    writeFile("data/atlas/atlas_map.cfg", "ui\n");
    writeFile("data/atlas/ui.map", "pages=1\nformat=png\ndata/s/trim.png=0,0,4,4,1:2,2,2,2\n");
    writePng("data/atlas/ui_01.png", 16, 16,
             [](int x, int y) { return x < 4 && y < 4 ? kRed : Rgba{0, 0, 0, 0}; });
    // The atlas must be known before the scene loads its picture: the test writes no trim.png,
    // only the packed page.
    engine->loadAtlases();
    VoScene* s = fresh(picture("trim", "trim.png", 32, 24, 16, 16));
    drawAndGrab(s);
    int before[4];
    changedBox(before);
    // The region fills the middle half of the element (with a texel of
    // filtering at its edges), centred on (32, 24).
    ASSERT_EQ(before[0] + before[2], 64);
    // The element spans 24 to 40 across and the region about 28 to 36, so left plus right is 64. A
    // width below 16 shows that the margins were kept and the region not stretched over the whole
    // element.
    ASSERT_LT(before[2] - before[0], 16);
    run(s, "draw_init trim");
    EXPECT_FLOAT_EQ(total(s, "trim"), 16 * 255) << "the margins are transparent";
    drawAndGrab(s);
    int after[4];
    changedBox(after);
    // The paintable copy has the margins as real transparent pixels, so it is filtered differently
    // at the edges; one pixel of difference is allowed.
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(after[i], before[i], 1) << i;
    EXPECT_TRUE(near(at(32, 24), kRed));
}

// ---- render targets ----

TEST_F(PaintableTest, RenderShowsWhatLayUnderTheElement)
{
    // The red box covers the top left quarter of the target's box.
    VoScene* s = fresh(picture("red", "pic.png", 25, 19, 10, 10) + box("shot", 30, 24, 20, 20));
    NSceneElement* shot = element(s, "shot");
    // Hiding the source after rendering means that any red seen later comes from the target's
    // picture.
    run(s, "render $shot $red\nhide red");
    ASSERT_NE(shot->content, nullptr);
    ASSERT_EQ(shot->content->kind, VoRenderable::kCustomImage);
    s->update();
    drawAndGrab(s);
    // The target's box spans 20 to 40 across and 14 to 34 down, the red one 20 to 30 and 14 to 24.
    // A picture flipped vertically would show red at (22, 30), a mirrored one at (36, 16).
    EXPECT_TRUE(near(at(22, 16), kRed));
    EXPECT_TRUE(isGrey(at(22, 30))) << "upright: the lower half of the box was empty";
    EXPECT_TRUE(isGrey(at(36, 16)));
    // The rectangle was fixed when it was rendered: it moves with the box.
    shot->x.setNumber(50);
    s->update();
    drawAndGrab(s);
    // Moving the centre from 30 to 50 shifts everything by 20, so the red point at 22 is now at 42
    // and its old place is empty.
    EXPECT_TRUE(near(at(42, 16), kRed));
    EXPECT_TRUE(isGrey(at(22, 16)));
    EXPECT_TRUE(isGrey(at(56, 16)));
}

TEST_F(PaintableTest, RenderNeedsATargetItCanUse)
{
    VoScene* s = fresh(picture("plain", "pic.png", 20, 20, 10, 10) + box("shot", 30, 24, 20, 20));
    VoRenderable* plain = element(s, "plain")->content;
    run(s, "render $plain $shot");
    EXPECT_EQ(element(s, "plain")->content, plain) << "a plain picture stays";
    run(s, "render $shot 5");
    EXPECT_EQ(element(s, "shot")->content, nullptr) << "neither element nor group";
}

TEST_F(PaintableTest, AGroupHoldingItsTargetRendersCleanly)
{
    VoScene* s = fresh(picture("red", "pic.png", 25, 19, 10, 10) + box("shot", 30, 24, 20, 20));
    NSceneGroup* both = s->addGroup("both");
    both->members.append(element(s, "shot"));
    both->members.append(element(s, "red"));
    // The second time the target's picture is the one drawn into: the
    // element showing it draws nothing while it is rendered.
    run(s, "render $shot $$both");
    ASSERT_NE(element(s, "shot")->content, nullptr) << "the group is found";
    // The red element is hidden only after the second render, as it must still be visible to be
    // drawn into the target again.
    run(s, "render $shot $$both\nhide red");
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(22, 16), kRed));
    EXPECT_TRUE(isGrey(at(36, 30)));
}

// ---- cloth ----

class ClothTest : public PaintableTest {
protected:
    // The flag, 40 x 40 at (20, 24), with its "T" record.
    VoScene* flag(const std::string& cloth, float alpha = 1)
    {
        // An empty cloth text leaves out the "T" record, which gives the plain element that the
        // cloth is compared with.
        std::string records = picture("flag", "flag.png", 20, 24, 40, 40, 0, cloth.empty() ? "" : "T " + cloth + "\n");
        VoScene* s = fresh(records);
        element(s, "flag")->alpha.setNumber(alpha);
        return s;
    }
    // Draws the scene and returns the changed area as left, top, right, bottom; the flag at rest
    // gives 0, 4, 40, 44.
    std::vector<int> boxOf(VoScene* s)
    {
        drawAndGrab(s);
        return changedBox();
    }
};

TEST_F(ClothTest, WavesMoveTheScreenLines)
{
    const std::vector<int> plain = boxOf(flag(""));
    ASSERT_EQ(plain, (std::vector<int>{0, 4, 40, 44}));
    // Frequency 0: every line sits at amplitude x 1 % of the size further on.
    EXPECT_EQ(boxOf(flag("2 0 10 1 0 0")), (std::vector<int>{4, 4, 44, 44})) << "columns: right";
    EXPECT_EQ(boxOf(flag("1 0 0 5 0 10")), (std::vector<int>{0, 8, 40, 48})) << "rows: down";
}

TEST_F(ClothTest, AStillGridMatchesThePlainElement)
{
    drawAndGrab(flag(""));
    // A copy is needed because the next drawAndGrab replaces frame.
    const std::vector<uint8_t> plain = frame;
    drawAndGrab(flag("4 0 0 4 0 0"));
    for (size_t i = 0; i < frame.size(); i++)
        ASSERT_LE(std::abs(int(frame[i]) - int(plain[i])), 1) << "byte " << i;
}

TEST_F(ClothTest, ShadingDarkensOnlySqueezedCells)
{
    // Evenly shifted columns are not squeezed: nothing darkens.
    VoScene* s = flag("4 0 10 1 0 0 2 0");
    EXPECT_EQ(boxOf(s), (std::vector<int>{4, 4, 44, 44}));
    for (int x = 5; x < 44; x += 3)
        EXPECT_TRUE(near(at(x, 24), kGreen, 1)) << x;
    // At half alpha the shaded and the plain cloth draw equally bright.
    drawAndGrab(flag("4 0 10 1 0 0 2 0", 0.5f));
    const Rgba shaded = at(24, 24);
    drawAndGrab(flag("4 0 10 1 0 0", 0.5f));
    EXPECT_TRUE(near(at(24, 24), shaded, 1));
    // Without this check, two frames in which the cloth is missing would also count as equal.
    EXPECT_FALSE(isGrey(shaded));
    drawAndGrab(flag("4 0 10 1 0 0 3 0", 0.5f));
    EXPECT_TRUE(near(at(24, 24), shaded, 1)) << "the row mode too";
}

TEST_F(ClothTest, ASqueezedColumnShadesTowardsTheShadeColour)
{
    // Column lines swaying by time: some cells are narrower than others.
    VoScene* s = flag("6 3 60 1 0 0 2 0");
    bool darker = false;
    drawAndGrab(s);
    // The whole row is searched because where the narrow cells lie depends on the time. Unshaded
    // green is 255, and the grey background, itself below 200, has to be left out.
    for (int x = 0; x < kWidth; x++) {
        const Rgba c = at(x, 24);
        if (!isGrey(c) && c.g < 200)
            darker = true;
    }
    EXPECT_TRUE(darker);
}

TEST_F(ClothTest, WeightsKeepTheOuterTextureLines)
{
    float t = 0, sc = 0;
    clothWaveWeights(0, 4, 2, 50, 77, &t, &sc);
    EXPECT_EQ(t, 0);
    EXPECT_NE(sc, 0) << "the first screen line moves too";
    clothWaveWeights(4, 4, 2, 50, 77, &t, &sc);
    EXPECT_EQ(t, 1);
    clothWaveWeights(2, 4, 0, 0, 77, &t, &sc);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(sc, 0.5f);
}

TEST_F(ClothTest, AClothWithoutPictureDrawsNothing)
{
    // The second element proves that the frame was drawn at all: centred on (50, 10) and 10 wide,
    // it accounts for the whole changed area.
    VoScene* s = fresh(picture("flag", "missing.png", 20, 24, 40, 40, 0, "T 4 0 10 1 0 0 2 0\n") +
                       picture("other", "pic.png", 50, 10, 10, 10));
    drawAndGrab(s);
    const std::vector<int> box = changedBox();
    EXPECT_EQ(box, (std::vector<int>{45, 5, 55, 15})) << "only the other element";
}

}  // namespace
