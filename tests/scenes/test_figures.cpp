// Figures: the setters that carry a subtree, binding a template and its
// children (order, placement, cycles, rebinds), the time and fade table, the
// holds on the template's pictures, frame grabs of the drawn tree, and the
// figure's own particle instance.

#include "SceneTest.h"

#include "KRandomSource.h"
#include "VoFigure.h"
#include "VoParticleSystem.h"
#include "VoParticleSystemInstance.h"
#include "VoScriptCommandTable.h"
#include "VoSceneImage.h"
#include "VoTexture.h"

#include <functional>
#include <memory>

using namespace vo_scene_test;

namespace {

// A figure is a movable copy of an element and its children: it keeps its own position, time,
// alpha and child figures, but shares the template element's picture and play range. The tests
// start with bare figures without a scene, go on to binding, and end with drawn frames and
// particles. Binding builds the child figures, setters pass changes down to them, update()
// advances time and fade, and draw() puts the tree into the frame. Figures must give back each
// hold they take, so many tests compare counts before and after a figure's life.
const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// A hand-made tree: root, its child, and the child's child.
struct Tree {
    // Without a scene no element is bound, so the tests fill in the fields by hand.
    Tree() : root(new VoFigure(nullptr)), child(new VoFigure(nullptr)), grandchild(new VoFigure(nullptr))
    {
        root->addChild(child);
        child->addChild(grandchild);
    }
    // Only the root is deleted, because addChild() hands each child over to its parent.
    ~Tree() { delete root; }
    VoFigure* root;
    VoFigure* child;
    VoFigure* grandchild;
};

TEST(FigureSetters, EachCarriesTheSubtreeByTheSameDifference)
{
    // One row pairs a setter with the field it changes, so the same steps check them all. For x
    // the root goes from 5 to 15, and the difference of 10 takes 7 to 17 and 9 to 19.
    struct Row {
        const char* what;
        std::function<void(VoFigure*, float)> set;
        float VoFigure::*field;
        float rootBefore, childBefore, grandchildBefore;
        float value;
        float root, child, grandchild;
    };
    const Row rows[] = {
        {"x", &VoFigure::setX, &VoFigure::x, 5, 7, 9, 15, 15, 17, 19},
        {"y", &VoFigure::setY, &VoFigure::y, 0, -3, 4, -10, -10, -13, -6},
        {"depth", &VoFigure::setDepth, &VoFigure::depth, 0, 1, -1, 2, 2, 3, 1},
        {"angle", &VoFigure::setAngle, &VoFigure::angle, 10, 20, 30, 100, 100, 110, 120},
        // -1 becomes 0; each child is lowered by the node's old scale (1.5),
        // and clamps again on its own.
        {"scale x", &VoFigure::setScaleX, &VoFigure::scaleX, 1.5f, 2, 1, -1, 0, 0.5f, 0},
        {"scale y", &VoFigure::setScaleY, &VoFigure::scaleY, 1, 3, 2, 2, 2, 4, 3},
    };
    for (const Row& r : rows) {
        Tree t;
        // The starting values are written to the fields directly, because a setter would already
        // pass its change down the tree.
        t.root->*r.field = r.rootBefore;
        t.child->*r.field = r.childBefore;
        t.grandchild->*r.field = r.grandchildBefore;
        r.set(t.root, r.value);
        EXPECT_FLOAT_EQ(t.root->*r.field, r.root) << r.what;
        EXPECT_FLOAT_EQ(t.child->*r.field, r.child) << r.what;
        EXPECT_FLOAT_EQ(t.grandchild->*r.field, r.grandchild) << r.what;
    }
}

TEST(FigureSetters, AngleTurnsChildrenInPlace)
{
    // The child starts off-centre, at (30, 40), so that a swing round the root would be visible in
    // its position.
    Tree t;
    t.child->x = 30;
    t.child->y = 40;
    t.root->setAngle(90);
    EXPECT_FLOAT_EQ(t.child->angle, 90);
    EXPECT_FLOAT_EQ(t.child->x, 30) << "the child does not swing round its parent";
    EXPECT_FLOAT_EQ(t.child->y, 40);
}

TEST(FigureSetters, SizeGivesScaleOneAndChildrenOldOverNew)
{
    Tree t;
    t.root->width = 100;
    t.root->scaleX = 3;
    t.child->width = 40;
    t.child->scaleX = 2;
    t.grandchild->width = 10;
    // The ratio is the old width over the new one, 100 / 200 = 0.5, so a wider parent makes its
    // children narrower. The root's scale of 3 is dropped and does not enter the ratio, while the
    // child's scale of 2 is folded into its width: 40 * 2 * 0.5 = 40.
    t.root->setWidth(200);
    EXPECT_FLOAT_EQ(t.root->width, 200);
    EXPECT_FLOAT_EQ(t.root->scaleX, 1);
    EXPECT_FLOAT_EQ(t.child->width, 40 * 2 * 0.5f);
    EXPECT_FLOAT_EQ(t.child->scaleX, 1);
    // The child went from 40 to 40 (old over new 1): the grandchild keeps
    // its drawn width.
    EXPECT_FLOAT_EQ(t.grandchild->width, 10);

    t.root->height = 50;
    t.child->height = 20;
    // Halving the height gives a ratio of 50 / 25 = 2, which takes the child from 20 to 40.
    t.root->setHeight(25);
    EXPECT_FLOAT_EQ(t.child->height, 40);
    // A size of 0 takes the children to 0, not to infinity.
    t.root->setWidth(0);
    EXPECT_FLOAT_EQ(t.child->width, 0);
    // The child's own new width is 0 as well, so the same rule has to hold one level further down.
    EXPECT_FLOAT_EQ(t.grandchild->width, 0);
}

TEST(FigureSetters, AnimatingReachesGrandchildren)
{
    // Both directions are checked, since a figure may already start out animating.
    Tree t;
    t.root->setAnimating(false);
    EXPECT_FALSE(t.grandchild->animating);
    t.root->setAnimating(true);
    EXPECT_TRUE(t.grandchild->animating);
}

TEST(FigureTick, TimeFollowsTheTemplatesPlayRangeAndTheFadeRuns)
{
    // start, end and speed belong to the template, time to the figure. When end lies below start
    // the time falls: from 10 at speed 3 it is 1 after three ticks, and the fourth would give -2,
    // so it is held at the end, 0. From -10 at speed 4 it is 2 after three ticks, and the fourth
    // would give 6, so it is held at 5.
    struct Row {
        const char* what;
        int start, end;
        float speed, time;
        int ticks;
        float wantTime;
        bool wantPlaying;
    };
    const Row rows[] = {
        {"end below start, not there yet", 10, 0, 3, 10, 3, 1, true},
        {"end below start falls to the end and stops", 10, 0, 3, 10, 4, 0, false},
        {"negative start, not there yet", -10, 5, 4, -10, 3, 2, true},
        {"a negative start stops at the end", -10, 5, 4, -10, 4, 5, false},
        {"a start of 0 or more clears playing at once", 0, 5, 2, 0, 1, 2, false},
        {"and the time rises on past the end", 0, 5, 2, 0, 5, 10, false},
    };
    for (const Row& r : rows) {
        // Declared before the figure, so that it outlives the figure pointing at it.
        NSceneElement e;
        e.start = r.start;
        e.end = r.end;
        e.speed = r.speed;
        // The playing flag is kept on the template and not on the figure, so update() changes it
        // there.
        e.playing = 1;
        VoFigure f(nullptr);
        f.element = &e;  // bound by hand: no scene, no pictures
        f.time = r.time;
        for (int i = 0; i < r.ticks; i++)
            f.update();
        EXPECT_FLOAT_EQ(f.time, r.wantTime) << r.what;
        EXPECT_EQ(e.playing != 0, r.wantPlaying) << r.what;
        // Unbound by hand before the figure dies: its destructor gives back the hold that a real
        // bind takes, and none was taken here.
        f.element = nullptr;
    }

    NSceneElement e;
    e.start = 0;
    e.end = 100;
    VoFigure f(nullptr);
    f.element = &e;
    f.setAnimating(false);
    f.update();
    EXPECT_FLOAT_EQ(f.time, 0) << "a figure that does not animate keeps its time";
    // The fade runs although the figure does not animate. Ten steps of -0.1 take alpha from 1 to
    // 0, and the two extra updates show that it stops there.
    f.fadeCounter = 10;
    f.fadeStep = -0.1f;
    for (int i = 0; i < 12; i++)
        f.update();
    EXPECT_NEAR(f.alpha, 0, 1e-5f);
    EXPECT_EQ(f.fadeCounter, 0);
    // A negative counter is no fade (it must not run for four billion ticks).
    f.fadeCounter = -5;
    f.update();
    EXPECT_NEAR(f.alpha, 0, 1e-5f);
    f.element = nullptr;
}

class FigureTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
        writeSolidPng("data/s/green.png", 4, 4, {0, 255, 0, 255});
        writeSolidPng("data/s/blue.png", 4, 4, {0, 0, 255, 255});
    }
    // A child element: placed at (x, y) relative, depth z relative.
    static std::string childOf(const std::string& parentName, const std::string& name, const std::string& png,
                               float x, float y, float w, float h, float z)
    {
        // The parent line is passed as extra scene text after the picture's own lines.
        return picture(name, png, x, y, w, h, z, "P " + parentName + "\n");
    }
    // Reads the count on the element's texture, or -1 when there is no picture or texture. The
    // content is cast without a check, so the element must be a picture.
    static int references(NSceneElement* e)
    {
        VoSceneImage* image = static_cast<VoSceneImage*>(e->content);
        return image && image->texture ? image->texture->referenceCount : -1;
    }
    // Lists the direct children only, in drawing list order, with null for a child that has no
    // element.
    static std::vector<const char*> childNames(const VoFigure& f)
    {
        std::vector<const char*> names;
        for (VoFigure* c : f.children)
            names.push_back(c->element ? c->element->name : nullptr);
        return names;
    }
};

TEST_F(FigureTest, BindingMakesChildrenInSceneOrderSortedByDepth)
{
    // The depths in scene order are 2, -1 and 2, so sorting has to move the middle child to the
    // front and keep the two equal ones in order. The last picture has no parent and must not turn
    // up in the tree.
    VoScene* s = loadScene("tree", picture("body", "red.png", 32, 24, 8, 6, 10) +
                                       childOf("body", "front", "green.png", 3, 4, 4, 4, 2) +
                                       childOf("body", "back", "blue.png", -5, 1, 4, 4, -1) +
                                       childOf("body", "front2", "green.png", 7, 0, 4, 4, 2) +
                                       childOf("front", "tip", "blue.png", 1, 2, 2, 2, 1) + picture("other", "red.png", 0, 0, 4, 4));
    s->update();
    NSceneElement* body = element(s, "body");
    // Changed after loading, to show that binding reads the element's present values.
    body->angle.setNumber(30);
    body->world.cx = 0.25f;
    VoFigure f(s, body);
    EXPECT_EQ(f.element, body);
    EXPECT_FLOAT_EQ(f.width, 8);
    EXPECT_FLOAT_EQ(f.height, 6);
    EXPECT_FLOAT_EQ(f.angle, 30);
    // The template's depth is kept apart from the figure's own, which is why the children have
    // depths of -1 and 2 and not 9 and 12.
    EXPECT_FLOAT_EQ(f.elementDepth, 10);
    EXPECT_FLOAT_EQ(f.pivotX, 0.25f);
    EXPECT_FLOAT_EQ(f.scaleX, 1);
    // The vectors compare pointers, not characters. This works because element names are interned,
    // so the expected names have to be interned as well.
    const std::vector<const char*> want = {engine->intern("back"), engine->intern("front"), engine->intern("front2")};
    EXPECT_EQ(childNames(f), want) << "deeper last, equal depths in scene order";
    VoFigure* back = f.children[0];
    VoFigure* front = f.children[1];
    EXPECT_FLOAT_EQ(back->depth, -1);
    EXPECT_FLOAT_EQ(front->depth, 2);
    EXPECT_FLOAT_EQ(front->x, 3);
    EXPECT_FLOAT_EQ(front->y, 4);
    EXPECT_EQ(front->parent, &f);
    ASSERT_EQ(front->children.count, 1);
    VoFigure* tip = front->children[0];
    EXPECT_FLOAT_EQ(tip->x, 3 + 1) << "at its own x plus its parent figure's";
    EXPECT_FLOAT_EQ(tip->y, 4 + 2);
    EXPECT_FLOAT_EQ(tip->depth, 1 + 2) << "relative depth, carried by the parent's setDepth";

    // The figure starts at x 0 and not at the element's 32, so moving it to 100 adds 100 to each
    // descendant: 4 becomes 104.
    f.setX(100);
    EXPECT_FLOAT_EQ(tip->x, 104) << "the tree moves as one";

    // A second bind gives the first set of children back.
    f.bindElement(body);
    EXPECT_EQ(childNames(f), want);
}

TEST_F(FigureTest, AParentCycleBindsWithoutHanging)
{
    // a and b name each other as parent, and c hangs on b. Walking down from a reaches b, whose
    // children would include a once more. That branch has to be dropped without losing c.
    VoScene* s = loadScene("cycle", "O a\nP b\nO b\nP a\nO c\nP b\n");
    VoFigure f(s, element(s, "a"));
    ASSERT_EQ(f.children.count, 1);
    VoFigure* b = f.children[0];
    EXPECT_EQ(b->element, element(s, "b"));
    ASSERT_EQ(b->children.count, 1) << "b's children: c, and not a again";
    EXPECT_EQ(b->children[0]->element, element(s, "c"));
}

TEST_F(FigureTest, FiguresHoldTheirOwnReferenceToTheTemplate)
{
    VoScene* s = loadScene("holds", picture("ball", "red.png", 32, 24, 8, 8) +
                                        childOf("ball", "shine", "green.png", 0, 0, 2, 2, 1));
    NSceneElement* ball = element(s, "ball");
    NSceneElement* shine = element(s, "shine");
    s->openResources();
    s->update();
    // Baselines with only the scene's holds. The tests below look at differences, as the starting
    // count itself does not matter.
    const int own = references(ball), ownShine = references(shine);
    ASSERT_GT(own, 0);
    // Held by pointers so that each figure can be destroyed at a chosen point.
    auto first = std::make_unique<VoFigure>(s, ball);
    auto second = std::make_unique<VoFigure>(s, ball);
    EXPECT_EQ(references(ball), own + 2);
    // The child's picture is counted too, because every child figure takes a hold of its own.
    EXPECT_EQ(references(shine), ownShine + 2);
    // Binding the same element again takes one hold and gives one back, so the count stays at two
    // above the baseline.
    second->bindElement(ball);
    EXPECT_EQ(references(ball), own + 2) << "a rebind gives its first hold back";
    first.reset();
    EXPECT_EQ(references(ball), own + 1);
    EXPECT_TRUE(ball->resourcesLoaded) << "the loaded flag stays the scene's";
    second.reset();
    EXPECT_EQ(references(ball), own);
    EXPECT_EQ(references(shine), ownShine);

    // A figure of a scene that is not open loads the picture for itself and
    // unloads it when it dies, leaving the element's flag alone.
    s->releaseResources();
    // A new baseline, taken after the scene has given up its own holds.
    const int closed = references(ball);
    {
        VoFigure f(s, ball);
        EXPECT_EQ(references(ball), closed + 1);
        EXPECT_FALSE(ball->resourcesLoaded);
    }
    EXPECT_EQ(references(ball), closed);
}

class FigureDrawTest : public FigureTest {
protected:
    void SetUp() override
    {
        FigureTest::SetUp();
        openWindow();
    }
    // Draws just the figure and not the scene, so the pixels inspected come from the figure or the
    // grey background. The alpha is a factor on top of the figure's own.
    void drawFigure(VoFigure& f, float alpha = 1)
    {
        newFrame();
        f.draw(alpha);
        grab();
    }
};

TEST_F(FigureDrawTest, ChildrenDrawByDepthAroundTheirParent)
{
    struct Row {
        float childDepth;
        Rgba centre;
    };
    // Same depth: after the parent, on top; deeper: before it, covered.
    const Row rows[] = {{0, kBlue}, {-1, kBlue}, {1, kRed}};
    // With the figure at (32, 24) the base covers x 24 to 40 and the dot x 28 to 36. The centre
    // shows which one came last, and x 26 belongs to the base alone.
    VoScene* s = loadScene("order", picture("base", "red.png", 0, 0, 16, 16) +
                                        childOf("base", "dot", "blue.png", 0, 0, 8, 8, 0));
    s->update();
    for (const Row& r : rows) {
        VoFigure f(s, element(s, "base"));
        ASSERT_EQ(f.children.count, 1);
        f.children[0]->setDepth(r.childDepth);
        // Moved after binding, so the setters take the dot along with the base.
        f.setX(32);
        f.setY(24);
        drawFigure(f);
        EXPECT_TRUE(near(at(32, 24), r.centre)) << "child depth " << r.childDepth;
        EXPECT_TRUE(near(at(26, 24), kRed)) << "the parent's edge, child depth " << r.childDepth;
    }
}

TEST_F(FigureDrawTest, TheQuadTurnsScalesAndFadesWithTheFigure)
{
    // The bar spans x 24 to 40 and y 22 to 26 once it is placed.
    VoScene* s = loadScene("turn", picture("bar", "red.png", 0, 0, 16, 4));
    s->update();
    VoFigure f(s, element(s, "bar"));
    f.setX(32);
    f.setY(24);
    drawFigure(f);
    EXPECT_TRUE(near(at(38, 24), kRed));
    EXPECT_TRUE(isGrey(at(32, 30)));
    // The upright bar spans x 30 to 34 and y 16 to 32. Probing three heights along it and points
    // just outside checks both its length and its thickness.
    f.setAngle(90);
    drawFigure(f);
    EXPECT_TRUE(isGrey(at(38, 24))) << "turned upright";
    EXPECT_TRUE(isGrey(at(35, 24)));
    for (int y : {18, 24, 30})
        EXPECT_TRUE(near(at(32, y), kRed)) << "the upright bar at y " << y;
    EXPECT_TRUE(isGrey(at(32, 34)));
    f.setAngle(0);
    // Half of 16 leaves x 28 to 36, so x 38 falls outside while x 34 stays covered.
    f.setScaleX(0.5f);
    drawFigure(f);
    EXPECT_TRUE(isGrey(at(38, 24)));
    EXPECT_TRUE(near(at(34, 24), kRed));
    // 0.5 times 0.5 leaves a quarter of the red over three quarters of the grey background, which
    // is the colour worked out below.
    f.alpha = 0.5f;
    drawFigure(f, 0.5f);
    EXPECT_TRUE(near(at(34, 24), {(255 + 3 * kGrey) / 4, kGrey * 3 / 4, kGrey * 3 / 4, 255}, 6))
        << "the figure's alpha times the factor";
    f.visible = 0;
    drawFigure(f);
    EXPECT_TRUE(isGrey(at(34, 24)));
}

TEST_F(FigureDrawTest, TheFrameIsTheSheetCellAtTheFiguresRoundedTime)
{
    // Two cells, red then green, one tick each.
    writePng("data/s/sheet.png", 8, 4, [](int x, int) { return x < 4 ? kRed : kGreen; });
    // A cell width of 0.5 makes each half of the sheet one frame.
    VoScene* s = loadScene("sheet", picture("cell", "sheet.png", 0, 0, 8, 8, 0, "w 0.5\nf 100\n"));
    s->update();
    VoFigure f(s, element(s, "cell"));
    f.setX(32);
    f.setY(24);
    f.setAnimating(false);
    // The time is rounded to a whole tick first and then wrapped over the two cells: 0.4 gives 0
    // and red, 0.6 gives 1 and green, and 2 wraps to 0 and red again.
    const struct {
        float time;
        Rgba colour;
    } rows[] = {{0, kRed}, {0.4f, kRed}, {0.6f, kGreen}, {1, kGreen}, {2, kRed}};
    for (const auto& r : rows) {
        f.time = r.time;
        drawFigure(f);
        EXPECT_TRUE(near(at(32, 24), r.colour)) << "time " << r.time;
    }
}

TEST_F(FigureDrawTest, AFigureOffScreenIsCulledButItsChildrenAreStillDrawn)
{
    VoScene* s = loadScene("cull", picture("off", "red.png", 0, 0, 8, 8) +
                                       childOf("off", "on", "blue.png", 40, 0, 8, 8, 0));
    s->update();
    struct Row {
        const char* where;
        float x, y;
    };
    const Row rows[] = {{"left of the screen", -20, 24}, {"below it", 20, 60}};
    for (const Row& r : rows) {
        VoFigure f(s, element(s, "off"));
        ASSERT_EQ(f.children.count, 1);
        // At x -20 the quad spans -24 to -16, and at y 60 it spans 56 to 64. In both rows no part
        // of the parent can be seen.
        f.setX(r.x);
        f.setY(r.y);
        // The child is put back onto the screen on its own.
        f.children[0]->x = 20;
        // Written to the field and not through the setter, as only this one figure has to be
        // placed.
        f.children[0]->y = 24;
        drawFigure(f);
        EXPECT_TRUE(near(at(20, 24), kBlue)) << r.where;
        EXPECT_TRUE(isGrey(at(40, 24))) << r.where;
    }
    // Partly on screen: the part that is on it is drawn.
    VoFigure f(s, element(s, "off"));
    // The quad now spans x -3 to 5, so the cull must keep it and column 2 must be red.
    f.setX(1);
    f.setY(24);
    // Hidden, so that only the parent can colour the frame.
    f.children[0]->visible = 0;
    drawFigure(f);
    EXPECT_TRUE(near(at(2, 24), kRed));
}

TEST_F(FigureDrawTest, TheSecondFigureAndTheSceneStillDrawAfterTheFirstDies)
{
    VoScene* s = loadScene("bubbles", picture("bubble", "green.png", 10, 10, 8, 8));
    s->openResources();
    s->update();
    NSceneElement* bubble = element(s, "bubble");
    auto popped = std::make_unique<VoFigure>(s, bubble);
    VoFigure kept(s, bubble);
    kept.setX(40);
    kept.setY(30);
    // Destroyed before the frame is drawn. If it gave back more than its own hold, the texture
    // would be lost for the scene and for the other figure, which both draw from it below.
    popped.reset();
    newFrame();
    s->draw(1, nullptr, true);
    kept.draw(1);
    grab();
    EXPECT_TRUE(near(at(10, 10), kGreen)) << "the scene's element";
    EXPECT_TRUE(near(at(40, 30), kGreen)) << "the figure that lives on";
}

class FigureEmitterTest : public FigureDrawTest {
protected:
    void SetUp() override
    {
        FigureDrawTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        // A fixed seed makes the random values of the particles the same in each run.
        KRandomSource::seed(45);
        writeSolidPng("data/s/dot.png", 4, 4, {255, 255, 255, 255});
    }
    // A scene with one emitter "fx", 16 x 16 (its particles are far
    // smaller), on the definition text, emission 1.
    VoScene* emitterScene(const std::string& definition)
    {
        // The counter goes up here and is reused below, so the file, the reference to it and the
        // scene name match. A test that builds two scenes gets separate files.
        writeFile("data/particles/fig" + std::to_string(++files) + ".particles", definition);
        const std::string spec = "fig" + std::to_string(files) + ".particles";
        // The part after the colon names the particle definition, while the element is still found
        // as fx.
        VoScene* s = loadScene("e" + std::to_string(files),
                               picture("fx:" + spec, "dot.png", 50, 40, 16, 16, 0, "E 1\nK 0 1\n"));
        // Opened before any figure is made, since the tests read the loaded particle definition
        // from the element.
        s->openResources();
        s->update();
        return s;
    }
    // One square particle a burst, width range w, no fades, living the
    // given seconds; budget 0 is unlimited.
    static std::string particles(float w, const char* seconds, int budget)
    {
        return "E 0\nC 1\nZ " + std::to_string(budget) + "\nL " + seconds + "\nS 0\nT 0\nF 0 0\nO A 1\nX " +
               std::to_string(w) + "\n";
    }
    int files = 0;
};

TEST_F(FigureEmitterTest, AnEmitterFigureDrawsOnlyItsOwnParticlesWhereItStands)
{
    VoScene* s = emitterScene(particles(8, "10", 0));
    NSceneElement* fx = element(s, "fx");
    // The figure's hold on the definition is counted here, and the count must be back at this
    // value once the figure is gone.
    const int definitionHolds = fx->particleSystem->referenceCount;
    {
        VoFigure f(s, fx);
        EXPECT_EQ(fx->particleSystem->referenceCount, definitionHolds + 1);
        ASSERT_TRUE(f.ownParticles);
        ASSERT_NE(f.particleInstance, nullptr);
        EXPECT_NE(f.particleInstance, fx->emitter) << "the figure's own instance";
        // The figure is moved before its first update, so the particle is emitted at its place.
        // The template stands at (50, 40), and a particle placed there would put the measured box
        // far off.
        f.setX(20);
        f.setY(24);
        f.update();
        ASSERT_GT(f.particleInstance->particles.count, 0);
        drawFigure(f);
        // Gives the bounds of the pixels that differ from the background. A negative first value
        // means that nothing was drawn.
        const std::vector<int> box = changedBox();
        ASSERT_GE(box[0], 0);
        EXPECT_NEAR(box[2] - box[0], 4, 1) << "a particle, not the 16-wide picture";
        EXPECT_NEAR((box[0] + box[2]) / 2.0, 20, 1);
        EXPECT_NEAR((box[1] + box[3]) / 2.0, 24, 1);
        // The particle lives for ten seconds and cannot die in the next tick, so an unchanged
        // count means that none was emitted.
        f.setAnimating(false);
        const int count = f.particleInstance->particles.count;
        f.update();
        EXPECT_EQ(f.particleInstance->particles.count, count) << "not animating: no emission";
    }
    EXPECT_EQ(fx->particleSystem->referenceCount, definitionHolds);
}

TEST_F(FigureEmitterTest, AnInstanceThatStopsGoesBackAndNothingIsDrawnFromIt)
{
    struct Row {
        const char* what;
        std::string definition;
        // Tells the two ways of ending apart: one instance must never show a particle, the other
        // must show one before it finishes.
        bool emitsFirst;
    };
    const Row rows[] = {
        {"no duration", particles(8, "10", 0) + "Q 0 0 0\n", false},
        {"a budget of one, its particle dead after 5 ticks", particles(8, "0.05", 1), true},
    };
    for (const Row& r : rows) {
        VoScene* s = emitterScene(r.definition);
        VoFigure f(s, element(s, "fx"));
        f.setX(32);
        f.setY(24);
        // Remembered here because the figure drops its pointer when the instance ends. It can
        // still be read afterwards, since the instance goes back to the free list and is not
        // deleted.
        VoParticleSystemInstance* mine = f.particleInstance;
        ASSERT_NE(mine, nullptr) << r.what;
        int drawnFrames = 0;
        // A hundred ticks are far more than the five that the particle lives, so both rows have
        // ended by the last frame.
        for (int i = 0; i < 100; i++) {
            f.update();
            drawFigure(f);
            drawnFrames += changedBox()[0] >= 0;
        }
        EXPECT_EQ(drawnFrames > 0, r.emitsFirst) << r.what;
        EXPECT_EQ(f.particleInstance, nullptr) << r.what;
        EXPECT_FALSE(f.ownParticles) << r.what;
        EXPECT_FALSE(mine->inUse) << "back on the free list: " << r.what;
        EXPECT_LT(changedBox()[0], 0) << "nothing drawn: " << r.what;
    }
}

TEST_F(FigureEmitterTest, FiguresComeAndGoWithoutNewInstances)
{
    VoScene* s = emitterScene(particles(8, "0.2", 0));
    NSceneElement* fx = element(s, "fx");
    {
        // The first figure may have to produce an instance. When it goes out of scope that
        // instance is free again, and the baseline is taken only after this.
        VoFigure warm(s, fx);
    }
    const int produced = content->particles.producedInstances;
    for (int i = 0; i < 50; i++) {
        // Each round takes an instance twice, once here and once by the rebind. Taking the second
        // before giving back the first would need two at once, and the produced count would rise.
        VoFigure f(s, fx);
        f.update();
        f.bindElement(fx);  // the first instance goes back before the second is taken
        f.update();
    }
    EXPECT_EQ(content->particles.producedInstances, produced) << "every instance came from the free list";
}

}  // namespace
