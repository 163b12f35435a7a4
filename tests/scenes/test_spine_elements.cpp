// Skeleton elements end to end on a "hero" skeleton the test writes: the
// skeleton resource (fallback atlas, errors, sharing), frame grabs of
// regions, meshes, colours and alpha, the animation object's operations
// and callbacks, and an element riding a slot.

#include "SceneTest.h"
#include "support/HeroSkeleton.h"

#include "KSkeletonAtlas.h"
#include "KSkeletonState.h"
#include "SpineAnimation.h"
#include "VoResource.h"
#include "VoSpineAtlasResource.h"

using namespace vo_scene_test;

namespace {

using namespace vo_test::hero;

const Rgba kBackground{128, 128, 128, 255};  // the test window's grey

// Writes the skeleton files, loads scenes that show them and records script calls. The usual order
// is writeHero, then openWindow if pixels are read, then heroScene, since the skeleton is read
// while the scene loads.
class SpineTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoSceneServices::callScriptFunction = &recordCall;
        // The record is a static that outlives the fixture object, so calls from an earlier test
        // would be counted here if it were not emptied.
        calls().clear();
    }
    void TearDown() override
    {
        // The hook goes first, so a script call made while the base class clears up is not
        // recorded.
        VoSceneServices::callScriptFunction = nullptr;
        SceneTest::TearDown();
    }

    // data/spine/<name>/<name>.atlas and .json, the pages beside them.
    void writeHero(const HeroOptions& o = HeroOptions(), const std::string& name = "hero")
    {
        const std::string folder = "data/spine/" + name + "/";
        // The atlas names its page hero.png whatever name is, which matches the pictures written
        // below; only the folder and the file names follow name.
        if (o.fullAtlas)
            writeFile(folder + name + ".atlas", atlasText("hero.png", 16));
        if (o.halfAtlas)
            writeFile(folder + name + "0.5.atlas", atlasText("hero0.5.png", 8));
        // Both page sizes are written whichever atlas was asked for. The half page is the same
        // picture at a scale of 8 instead of 16: 32 by 16 pixels instead of 64 by 32.
        if (o.pagePicture) {
            writePng(folder + "hero.png", 64, 32, [](int x, int y) { return pagePixel(x, y, 16); });
            writePng(folder + "hero0.5.png", 32, 16, [](int x, int y) { return pagePixel(x, y, 8); });
        }
        if (o.json) {
            std::string text = heroJson(o);
            // Half of a JSON text lacks its closing brackets, so the file is there and readable
            // but cannot be parsed.
            if (o.truncated)
                text.resize(text.size() / 2);
            writeFile(folder + name + ".json", text);
        }
    }
    static std::string heroElement(const std::string& name = "hero", float x = 24, float y = 34)
    {
        // The element name is also the folder and file name of the skeleton. With the default
        // position the body is drawn around (24, 34).
        return "O " + name + ":" + name + ".spine\nX 1\nK 0 " + std::to_string(x) + "\nY 1\nK 0 " + std::to_string(y) +
               "\nR 1\nK 0 1\nS 1\nK 0 1\n";
    }
    VoScene* heroScene(const std::string& extra = "")
    {
        VoScene* s = loadScene("hall", heroElement() + extra);
        s->openResources();
        // One update before the scene is handed out, so the skeleton has a pose to draw and its
        // state has already advanced by one step.
        s->update();
        return s;
    }

    // Script functions are stand-ins: the pointer is the number given here.
    static VoScriptFunction* function(intptr_t id) { return reinterpret_cast<VoScriptFunction*>(id); }
    // Held inside a function so that the static callback can reach it without an object.
    static std::vector<std::pair<intptr_t, float>>& calls()
    {
        static std::vector<std::pair<intptr_t, float>> c;
        return c;
    }
    static void recordCall(VoScriptFunction* f, const NValue* argument)
    {
        // A missing argument or one that is not a number is stored as -1, which differs from the
        // loop counts and event values the tests expect.
        calls().push_back({reinterpret_cast<intptr_t>(f), argument && argument->isNumber() ? argument->number : -1});
    }
};

TEST_F(SpineTest, TheHeroStandsUprightWithEveryAttachmentKind)
{
    writeHero();
    openWindow();
    VoScene* s = heroScene();
    NSceneElement* hero = element(s, "hero");
    // Stops here if the files were not read; the pixel checks below would otherwise fail one by
    // one without showing the cause.
    ASSERT_TRUE(hero->skeletonValid);
    drawAndGrab(s);
    // One pixel per slot. The y axis points down, so the head at 22 is above the body at 34, and
    // yellow at 12 over cyan at 16 shows that the hat is not upside down.
    struct Spot {
        const char* what;
        int x, y;
        Rgba colour;
    } spots[] = {
        {"body (region)", 24, 34, kRed},       {"head above the body", 24, 22, kBlue},
        {"hat's top half", 24, 12, kYellow},   {"hat's bottom half", 24, 16, kCyan},
        {"cape (mesh)", 8, 34, kGreen},        {"tail (weighted mesh)", 38, 34, kWhite},
        {"nothing beside the body", 31, 40, kBackground},
    };
    for (const Spot& p : spots)
        EXPECT_TRUE(near(at(p.x, p.y), p.colour, 6)) << p.what;
}

// One row: the files to write, the element's alpha, and a single pixel with the colour expected
// there.
struct Variant {
    const char* label;
    HeroOptions options;
    float baseAlpha;
    int x, y;
    Rgba colour;
};

TEST_F(SpineTest, FixtureVariantsDrawWhatTheyShould)
{
    HeroOptions halfOnly;
    // Without the full atlas the loader must turn to the one with 0.5 in its name, whose page has
    // half the size, while the drawn hero keeps its size and place.
    halfOnly.fullAtlas = false;
    halfOnly.halfAtlas = true;
    HeroOptions tinted;
    // Red 255, green and blue 128, opaque. On the white tail region the product is the colour
    // itself.
    tinted.tailColour = "FF8080FF";
    HeroOptions mesh499, mesh500, noPicture;
    // The two counts stand on either side of the limit for a drawn mesh: 499 still shows the green
    // cape, 500 leaves the grey.
    mesh499.capeVertices = 499;
    mesh500.capeVertices = 500;
    noPicture.pagePicture = false;
    // The alpha row is an even blend of red with the grey 128: red 255 * 0.5 + 128 * 0.5 = 191.5,
    // green and blue 128 * 0.5 = 64.
    const Variant variants[] = {
        {"the fallback atlas with a half-size page", halfOnly, 1, 24, 34, kRed},
        {"the fallback atlas keeps the picture upright", halfOnly, 1, 24, 12, kYellow},
        {"a slot colour multiplies a white region", tinted, 1, 38, 34, {255, 128, 128, 255}},
        {"alpha 0.5 over the grey", HeroOptions(), 0.5f, 24, 34, {191, 64, 64, 255}},
        {"a mesh of 499 vertices is drawn", mesh499, 1, 8, 34, kGreen},
        {"a mesh of 500 vertices is not", mesh500, 1, 8, 34, kBackground},
        {"a missing page picture blanks its slots", noPicture, 1, 24, 34, kBackground},
    };
    openWindow();
    int n = 0;
    for (const Variant& v : variants) {
        // Each variant is a skeleton of its own name, so its own resource.
        const std::string name = "v" + std::to_string(n++);
        writeHero(v.options, name);
        VoScene* s = loadScene(name, heroElement(name));
        NSceneElement* hero = element(s, name.c_str());
        ASSERT_TRUE(hero->skeletonValid) << v.label;
        // Set before the update and the grab, so the drawn frame already carries this alpha.
        hero->baseAlpha.setNumber(v.baseAlpha);
        s->openResources();
        s->update();
        drawAndGrab(s);
        EXPECT_TRUE(near(at(v.x, v.y), v.colour, 6))
            << v.label << ": " << at(v.x, v.y).r << "," << at(v.x, v.y).g << "," << at(v.x, v.y).b;
        s->releaseResources();
    }
}

TEST_F(SpineTest, ABrokenOrMissingSkeletonFileIsReportedAndTheElementStaysEmpty)
{
    HeroOptions missing;
    // The atlas is written and the skeleton file is not, so reading gets past the atlas and fails
    // at the second file. The report names the atlas and gives the other path as its reason.
    missing.json = false;
    writeHero(missing);
    VoScene* s = loadScene("hall", heroElement());
    NSceneElement* hero = element(s, "hero");
    EXPECT_FALSE(hero->skeletonValid);
    EXPECT_EQ(hero->skeleton, nullptr);
    EXPECT_EQ(logged("Error parsing animation: data/spine/hero/hero.atlas (Unable to read skeleton file: "
                     "data/spine/hero/hero.json)"),
              1);

    HeroOptions truncated;
    truncated.truncated = true;
    writeHero(truncated, "cut");
    // Empties the collected messages, so the count below covers this scene alone.
    messages.clear();
    // cut_01 has no files of its own: the number is left out of the path, so both elements ask for
    // the same broken skeleton.
    VoScene* t = loadScene("cellar", "O cut:cut.spine\nO cut_01:cut.spine\n");
    EXPECT_FALSE(element(t, "cut")->skeletonValid);
    EXPECT_FALSE(element(t, "cut_01")->skeletonValid);
    EXPECT_EQ(logged("Error parsing animation: data/spine/cut/cut.atlas ("), 1)
        << "one broken file, one report, however many elements show it";
}

TEST_F(SpineTest, AMalformedAtlasIsReportedWithItsLineAndAMissingOneIsSilent)
{
    writeHero();
    // The word without a colon stands on the fifth line, which is the number expected after the
    // path in the report.
    writeFile("data/spine/bad/bad.atlas", "bad.png\nsize: 8,8\nr\n  xy: 0, 0\n  nonsense\n");
    // A good skeleton file beside the bad atlas, so that the atlas is the only thing that can
    // fail.
    writeFile("data/spine/bad/bad.json", heroJson(HeroOptions()));
    VoScene* s = loadScene("hall", "O bad:bad.spine\nO ghost:ghost.spine\n");
    EXPECT_FALSE(element(s, "bad")->skeletonValid);
    EXPECT_FALSE(element(s, "ghost")->skeletonValid);
    EXPECT_EQ(logged("data/spine/bad/bad.atlas:5"), 1);
    EXPECT_EQ(logged("ghost"), 0);
}

TEST_F(SpineTest, NumberedElementsShareOneResource)
{
    writeHero();
    VoScene* s = loadScene("hall", heroElement() + "O hero_01:hero.spine\n");
    NSceneElement* a = element(s, "hero");
    NSceneElement* b = element(s, "hero_01");
    ASSERT_TRUE(a->skeletonValid);
    ASSERT_TRUE(b->skeletonValid);
    // Both elements lead to the same files, so they must hold the same resource object and not
    // merely equal ones.
    EXPECT_EQ(a->skeleton->resource, b->skeleton->resource);
    EXPECT_EQ(a->skeleton->data, b->skeleton->data) << "the file was read once";
    EXPECT_EQ(a->skeleton->resource->referenceCount, 3) << "its creation and one per skeleton";
    // The pose has to be separate, or an animation played on one hero would move the other.
    EXPECT_NE(a->skeleton->skeleton, b->skeleton->skeleton) << "each has its own pose";
}

TEST_F(SpineTest, OperationsAnswerAsTheCommandsExpect)
{
    writeHero();
    VoScene* s = heroScene();
    SpineAnimation* hero = element(s, "hero")->skeleton;
    ASSERT_NE(hero, nullptr);
    const KSkeletonAnimation* jump = hero->data->findAnimation("jump");
    // An unknown animation name is answered with false, and the index or mix that follows is not
    // looked at by this test.
    EXPECT_FALSE(hero->playAnimation("fly", true, -1));
    EXPECT_TRUE(hero->playAnimation("jump", false, -1));
    EXPECT_FLOAT_EQ(hero->mixTable->getMix(jump, jump), 0) << "mix -1 sets no self-mix";
    EXPECT_TRUE(hero->playAnimation("jump", false, 0.2f));
    EXPECT_FLOAT_EQ(hero->mixTable->getMix(jump, jump), 0.2f);
    // The return value says nothing about success here; the mix table has to be read to see that
    // 0.3 was stored.
    EXPECT_FALSE(hero->setMix("idle", "jump", 0.3f)) << "always false";
    EXPECT_FLOAT_EQ(hero->mixTable->getMix(hero->data->findAnimation("idle"), jump), 0.3f) << "yet it is set";
    EXPECT_FALSE(hero->setSkin("gold"));
    // The alt skin has its own picture for the body but none for the head, so the two checks below
    // cover both a replaced and a filled-in attachment.
    EXPECT_TRUE(hero->setSkin("alt"));
    EXPECT_EQ(hero->skeleton->findSlot("body")->attachment->region->name, "green");
    EXPECT_EQ(hero->skeleton->findSlot("head")->attachment->region->name, "blue") << "the default skin fills in";
    EXPECT_FALSE(hero->showSlot("wing", false));
    ASSERT_TRUE(hero->showSlot("head", false));
    const int head = hero->data->findSlot("head"), hat = hero->data->findSlot("hat");
    // hiddenSlots is indexed by the slot's position in the shared data, not by draw order, and 1
    // means hidden.
    EXPECT_EQ(hero->hiddenSlots[head], 1);
    // The flag has the opposite sense to showSlot: true hides the slot and the slots below it,
    // false brings them back. The hat hangs below the head and follows it; the body is above and
    // stays visible.
    hero->showParentSlot("head", false);
    EXPECT_EQ(hero->hiddenSlots[head], 0) << "false shows it";
    hero->showParentSlot("head", true);
    EXPECT_EQ(hero->hiddenSlots[hat], 1) << "and its descendants alike";
    EXPECT_EQ(hero->hiddenSlots[hero->data->findSlot("body")], 0);
    EXPECT_FALSE(hero->rotateSlot("wing", 10));
    EXPECT_TRUE(hero->rotateSlot("hat", 30));
    // The turn is written to this skeleton's own bone, whose setup rotation starts from the shared
    // data but can differ from it.
    EXPECT_FLOAT_EQ(hero->skeleton->findBone("hat")->setupRotation, 30);
    EXPECT_FLOAT_EQ(hero->data->bones[size_t(hero->data->findBone("hat"))].rotation, 0)
        << "the shared data stays as read: a second hero is not turned";
}

TEST_F(SpineTest, LoopAndEventFunctionsRunAfterTheStateIsApplied)
{
    writeHero();
    VoScene* s = heroScene();
    SpineAnimation* hero = element(s, "hero")->skeleton;
    // Set before playAnimation on purpose of the next check: a loop function must be set again
    // after each call that starts an animation.
    ASSERT_TRUE(hero->setLoopSignal(function(7)));
    ASSERT_TRUE(hero->playAnimation("idle", true, -1));
    EXPECT_EQ(hero->loopFunction, nullptr) << "playing drops the loop function set before";
    // 0.3 s of playing, in which the first loop ends. Nothing is called, since function 7 is gone.
    for (int i = 0; i < 30; i++)
        hero->update(0.01f);
    EXPECT_TRUE(calls().empty());
    ASSERT_TRUE(hero->setLoopSignal(function(8)));
    // Another 0.5 s contains two more loop ends. They report 2 and 3, because the count belongs to
    // the playing entry and not to the moment the function was set.
    for (int i = 0; i < 50; i++)
        hero->update(0.01f);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].first, 8);
    EXPECT_FLOAT_EQ(calls()[0].second, 2) << "the entry's own count goes on";
    EXPECT_FLOAT_EQ(calls()[1].second, 3);

    calls().clear();
    // Unlike the loop function, an event function set before playAnimation survives it: the call
    // still arrives below.
    ASSERT_TRUE(hero->onEvent("step", function(9)));
    ASSERT_TRUE(hero->playAnimation("jump", false, -1));
    // The jump's "step" event lies within its first 0.2 s, so 20 updates are enough to pass it
    // once.
    for (int i = 0; i < 20; i++)
        hero->update(0.01f);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].first, 9);
    EXPECT_FLOAT_EQ(calls()[0].second, 2.5f);
}

TEST_F(SpineTest, AnAfterAnimationClosureRunsAtTheUpdateAfterTheEnd)
{
    writeHero();
    VoScene* s = heroScene();
    SpineAnimation* hero = element(s, "hero")->skeleton;
    ASSERT_TRUE(hero->playAnimation("jump", false, -1));
    FakeClosure* first = fake();
    FakeClosure* second = fake();
    ASSERT_TRUE(hero->afterAnimation(asClosure(first)));
    ASSERT_TRUE(hero->afterAnimation(asClosure(second)));
    EXPECT_EQ(deletions, 1) << "a second closure drops the first";
    int updates = 0;
    // Runs until the closure leaves the waiting state, which the end of the animation brings
    // about. The bound of 100 keeps a closure that is not released from hanging the test.
    while (hero->closures.count == 1 && hero->closures[0].state == SpineAnimation::kWaiting && updates < 100) {
        hero->update(0.01f);
        updates++;
    }
    ASSERT_LT(updates, 100);
    // The jump lasts 0.5 s, which takes at least 50 steps of 0.01 s; a lower count would mean the
    // closure was released early.
    EXPECT_GE(updates, 50) << "not before the half second is over";
    EXPECT_EQ(runs, 0) << "never from inside the runtime's callback";
    // The end only marks the closure. It runs at the following update, outside the runtime's own
    // callback, and is then removed and deleted.
    hero->update(0.01f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(hero->closures.count, 0);
    EXPECT_EQ(deletions, 2) << "run, then deleted";
}

TEST_F(SpineTest, ElementsRidingSlotsStayOnTheirCentres)
{
    writeHero();
    openWindow();
    // The riders start at (0, 0), far from the hat and the head, so they can match only if the
    // skeleton moves them.
    VoScene* s = heroScene("O marker\nX 1\nK 0 0\nY 1\nK 0 0\nO badge\nX 1\nK 0 0\nY 1\nK 0 0\n");
    NSceneElement* hero = element(s, "hero");
    NSceneElement* marker = element(s, "marker");
    NSceneElement* badge = element(s, "badge");
    hero->skeleton->attachElement(marker, "hat");
    // The head's own bone is the one the jump moves: a rider on it would
    // move twice as far if the animated offset were added again.
    hero->skeleton->attachElement(badge, "head");
    ASSERT_EQ(hero->skeleton->attachedElements.count, 2);
    ASSERT_TRUE(hero->skeleton->playAnimation("jump", false, -1));
    // Pairs a rider with the colours to search for. The hat is yellow above and cyan below and
    // needs both; the head has one colour, given twice.
    struct Rider {
        NSceneElement* element;
        Rgba a, b;  // the colours its slot is drawn in
    } riders[] = {{marker, kYellow, kCyan}, {badge, kBlue, kBlue}};
    for (int tick = 0; tick <= 50; tick++) {
        s->update();
        // Draws at ticks 0, 25 and 50, which are the start, the middle and the end of the
        // half-second jump.
        if (tick % 25 != 0)
            continue;
        drawAndGrab(s);
        for (const Rider& r : riders) {
            // Start values outside the window, so the first matching pixel sets all four edges,
            // and a maxX still at -1 means that no pixel matched.
            int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
            for (int y = 0; y < kHeight; y++)
                for (int x = 0; x < kWidth; x++) {
                    const Rgba p = at(x, y);
                    if (!near(p, r.a, 20) && !near(p, r.b, 20))
                        continue;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            ASSERT_GE(maxX, 0) << "tick " << tick;
            // The edges are whole pixels and the last one counts too, hence the 1: pixels 16 to 31
            // have their centre at (16 + 31 + 1) / 2 = 24.
            const float cx = (minX + maxX + 1) / 2.0f, cy = (minY + maxY + 1) / 2.0f;
            EXPECT_NEAR(r.element->world.x, cx, 2) << r.element->name << " at tick " << tick;
            EXPECT_NEAR(r.element->world.y, cy, 2) << r.element->name << " at tick " << tick;
        }
    }
    hero->skeleton->detachElement(marker);
    ASSERT_EQ(hero->skeleton->attachedElements.count, 1);
    // Removing the marker closes the gap: the badge moves to index 0 and stays attached.
    EXPECT_EQ(hero->skeleton->attachedElements[0], badge);
}

TEST_F(SpineTest, AClonePlaysItsSourcesSkeletonAtTheSameSpeed)
{
    writeHero();
    VoScene* s = heroScene();
    NSceneElement* hero = element(s, "hero");
    NSceneElement* copy = s->cloneElement(hero, "hero_copy");
    ASSERT_EQ(copy->skeleton, hero->skeleton);
    ASSERT_TRUE(hero->skeleton->playAnimation("idle", true, -1));
    // heroScene has already updated once, so the time is measured from here and not from 0.
    const float before = hero->skeleton->state->time();
    for (int tick = 0; tick < 10; tick++)
        s->update();
    // Ten ticks of 0.01 s make 0.1; if the clone advanced the shared skeleton as well, the
    // difference would be 0.2.
    EXPECT_NEAR(hero->skeleton->state->time() - before, 0.1f, 1e-4) << "one step a tick, not one per element";
}

TEST_F(SpineTest, ARiderKeepsItsSlotWhenTheDrawOrderChanges)
{
    writeHero();
    openWindow();
    VoScene* s = heroScene("O badge\nX 1\nK 0 0\nY 1\nK 0 0\n");
    SpineAnimation* hero = element(s, "hero")->skeleton;
    NSceneElement* badge = element(s, "badge");
    hero->attachElement(badge, "head");
    ASSERT_TRUE(hero->playAnimation("swap", true, -1));
    for (int tick = 0; tick < 3; tick++)
        s->update();
    // Confirms that the order really changed, since the check below means little otherwise. The
    // hat now stands at the place in the draw order where the head was, so a rider that remembered
    // a place instead of a slot would jump to the hat.
    ASSERT_EQ(hero->skeleton->drawOrder[1]->data->name, "hat") << "the body moved two places on";
    drawAndGrab(s);
    int minY = 1000, maxY = -1;
    // Only the column at x 24, which runs through the middle of the hero, is searched, because the
    // question is one of height.
    for (int y = 0; y < kHeight; y++)
        if (near(at(24, y), kBlue, 20))
            minY = std::min(minY, y), maxY = std::max(maxY, y);
    ASSERT_GE(maxY, 0);
    EXPECT_NEAR(badge->world.y, (minY + maxY + 1) / 2.0f, 2) << "still on the head, not on the hat";
}

}  // namespace

TEST_F(SpineTest, CopiedSkeletonsReplaceTheTargetsOwnAndHoldNothingTwice)
{
    writeHero();
    openWindow();
    VoScene* s = heroScene("O target\nX 1\nK 0 48\nY 1\nK 0 24\nR 1\nK 0 1\nS 1\nK 0 1\n");
    NSceneElement* hero = element(s, "hero");
    NSceneElement* target = element(s, "target");
    // The target's resources are open before it has a skeleton, so the copy has to open its own
    // page picture; no later openResources call does it.
    ASSERT_TRUE(target->resourcesLoaded);
    VoSpineAtlasResource* resource = hero->skeleton->resource;
    // rendererObject has no type of its own, so the cast relies on the atlas loader having stored
    // a VoResource there.
    VoResource* page = static_cast<VoResource*>(hero->skeleton->atlas->pages[0]->rendererObject);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(target->copySkeletonFrom(hero));
    // Taken after the first copy, so the target's own reference is already included and further
    // copies must leave both numbers unchanged.
    const int references = resource->referenceCount, pageReferences = page->referenceCount;
    for (int i = 0; i < 49; i++)
        ASSERT_TRUE(target->copySkeletonFrom(hero));
    // Source and target are the same element here, so the new skeleton has to be made before the
    // old one is let go.
    ASSERT_TRUE(target->copySkeletonFrom(target)) << "onto itself";
    EXPECT_EQ(resource->referenceCount, references) << "each copy lets the one it replaces go";
    EXPECT_EQ(page->referenceCount, pageReferences);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(48, 24), kRed, 6)) << "the copy at its own place";
    EXPECT_TRUE(near(at(24, 34), kRed, 6)) << "the hero where it was";

    // A clone's borrowed skeleton is only let go: the hero keeps its own.
    NSceneElement* clone = s->cloneElement(hero, "hero_clone");
    // Remembered to show that the hero still has this very object after the clone has given up
    // borrowing it.
    SpineAnimation* heros = hero->skeleton;
    ASSERT_TRUE(clone->copySkeletonFrom(hero));
    // The first copy replaces a borrowed skeleton, which must not be deleted; this second one
    // replaces the clone's own, which must be.
    ASSERT_TRUE(clone->copySkeletonFrom(hero));
    EXPECT_EQ(hero->skeleton, heros);
    EXPECT_NE(clone->skeleton, heros);
    EXPECT_TRUE(clone->ownsSkeleton());
    // Two copies, one reference more: the first copy's reference went when the second took its
    // place.
    EXPECT_EQ(resource->referenceCount, references + 1) << "the clone's own copy";

    // Replacing a skeleton that clones show: they show the new one.
    NSceneElement* follower = s->cloneElement(hero, "hero_follower");
    // The hero's old skeleton is replaced while the follower still points to it; the follower has
    // to be given the new one, or it would draw a deleted object.
    ASSERT_TRUE(hero->copySkeletonFrom(hero));
    EXPECT_EQ(follower->skeleton, hero->skeleton);
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(24, 34), kRed, 6));

    // A source whose files are gone: the target stays as it was.
    SpineAnimation* before = target->skeleton;
    // The paths are changed on the live skeleton because a copy reads its files through them; the
    // hero itself goes on with what it has loaded.
    hero->skeleton->atlasPath = "data/spine/gone/gone.atlas";
    hero->skeleton->skeletonPath = "data/spine/gone/gone.json";
    messages.clear();
    EXPECT_FALSE(target->copySkeletonFrom(hero));
    // The new skeleton must be known to be good before the old one is released, so a failed copy
    // leaves the very same object in place.
    EXPECT_EQ(target->skeleton, before);
    EXPECT_EQ(logged("Cannot copy the skeleton"), 1);
}
