// Interactive hidden-object scenes: silhouettes from "sil_" elements, the
// pieces linked to them (here and in a zoom zone), the bar's shrink, slide
// and finish, the hint marks, and the
// configuration values that would otherwise divide by zero.

#include "HoSceneTest.h"
#include "VoContent.h"
#include "VoInventoryIhoItem.h"
#include "VoParticleSystemInstance.h"
#include "VoPickingAnimation.h"
#include "VoSaveArchive.h"
#include "VoSceneIho.h"
#include "VoScript.h"

#include <cmath>
#include <cstdint>
#include <vector>

using namespace vo_ho_test;

namespace {

// Adds one at each run of the finish function, so a test can tell a finish that ran once from one
// that repeats.
const char* kRecorders = "fun iho_finished {\n add #finished 1\n}\n";

}  // namespace

// Drives a scene by hand: nothing moves until a test calls bar(), so every shrink, slide and hover
// step below can be counted in exact ticks.
class IhoScene : public HoSceneTest {
protected:
    // Builds a running scene from its records. Name, folder and file name are set before load(),
    // which reads the file written here. The recorder function is parsed into the script after
    // init(), then linked. The new scene also becomes the main scene, so a test that builds
    // several gives each its own name and file.
    VoSceneIho* makeIho(const std::string& records, const char* name = "iho_room")
    {
        writeFile(std::string("data/s/") + name + ".scene", records);
        auto* s = new VoSceneIho(content);
        s->setName(name);
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern(name);
        content->addScene(s);
        s->load();
        s->init();
        s->script->parseText(kRecorders, &s->script->topBlock, name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        content->mainScene = s;
        return s;
    }
    // Looks an item up by its silhouette's name without the "sil_" prefix; an unknown name gives
    // nullptr, which tests check where the item's existence is itself in question.
    static VoInventoryIhoItem* item(VoSceneIho* s, const char* name)
    {
        for (VoInventoryIhoItem* i : s->ihoItems)
            if (i->name && std::strcmp(i->name, name) == 0)
                return i;
        return nullptr;
    }
    // Advances the bar by n ticks; one updateItemBar() call is one tick.
    static void bar(VoSceneIho* s, int n)
    {
        for (int i = 0; i < n; i++)
            s->updateItemBar();
    }
    // Seven silhouettes with one piece each, two more than the five cells of the default bar, so
    // that two items have to wait for a place.
    static std::string sevenItems()
    {
        std::string text;
        for (int i = 1; i <= 7; i++)
            text += object("sil_obj" + std::to_string(i), float(i) * 5, 5) +
                    object("iho_obj" + std::to_string(i), float(i) * 5, 30);
        return text;
    }
};

TEST_F(IhoScene, LinksPiecesToSilhouettes)
{
    // The third piece has no picture and no "picked" partner: it counts
    // into the total but is not a piece; "iho_cup" has no silhouette.
    VoSceneIho* s = makeIho(object("sil_vase") + object("iho_vase_01") + object("iho_vase_02") +
                            "O iho_vase_03\nW 4\nH 4\n" + object("iho_cup") + object("sil_"));
    ASSERT_EQ(s->ihoItems.count, 1) << "the empty-named silhouette is skipped";
    VoInventoryIhoItem* vase = item(s, "vase");
    ASSERT_NE(vase, nullptr);
    EXPECT_EQ(vase->kind, 2);
    EXPECT_FLOAT_EQ(num(vase->totalCount), 3);
    EXPECT_EQ(vase->pieces.count, 2);
    // maxCount stays at one although the count reaches two further down: finding pieces is not
    // held back by it.
    EXPECT_FLOAT_EQ(num(vase->maxCount), 1);
    EXPECT_FALSE(s->findElement("sil_vase")->visible);
    // The link runs both ways: the item lists its pieces, and each piece's element points back to
    // the item. The numbered pieces share one script task, named without the number.
    EXPECT_EQ(s->findElement("iho_vase_01")->inventory.pointer, vase);
    EXPECT_NE(s->script->findTask(engine->intern("iho_vase")), nullptr);
    // The scene's own items are found from its scripts; the content's list
    // knows nothing of them.
    EXPECT_EQ(s->findInventoryItem("vase"), vase);
    EXPECT_EQ(content->findInventoryItem("vase"), nullptr);

    vase->pieceFound("iho_vase_01");
    vase->pieceFound("iho_vase_01");
    EXPECT_FLOAT_EQ(num(vase->count), 1) << "a piece is found once";
    EXPECT_FALSE(vase->isPicked());
    // Two found pieces complete the vase although totalCount is three: isPicked() goes by the
    // linked pieces, not by the total that includes the pictureless one.
    vase->pieceFound("iho_vase_02");
    EXPECT_FLOAT_EQ(num(vase->count), 2);
    EXPECT_TRUE(vase->isPicked());
}

// The silhouette lies in the main scene and both its pieces in a child scene, so the item has to
// gather pieces across two scenes.
TEST_F(IhoScene, PiecesInAZoomZoneShareOneTask)
{
    VoSceneIho* s = makeIho(object("sil_vase"));
    writeFile("data/s/zz_shelf.scene", object("iho_vase_01") + object("iho_vase_02"));
    auto* zone = new VoScene(content);
    zone->setName("zz_shelf");
    zone->folder = engine->intern("data/s");
    zone->fileName = engine->intern("zz_shelf");
    zone->zoomZone = 1;
    zone->parent = s;
    content->addScene(zone);
    zone->load();
    zone->init();
    // The zone is loaded after the main scene was initialised, and that scene's own file holds no
    // piece, so the vase gets its two from this call. The shared task goes into the zone's script,
    // where the pieces are.
    s->linkPieces(zone);
    VoInventoryIhoItem* vase = item(s, "vase");
    EXPECT_EQ(vase->pieces.count, 2);
    EXPECT_NE(zone->script->findTask(engine->intern("iho_vase")), nullptr);
}

TEST_F(IhoScene, BarShrinksSlidesAndFinishesOnce)
{
    VoSceneIho* s = makeIho(sevenItems());
    ASSERT_EQ(s->ihoItems.count, 7);
    // The first tick lays the bar out; the sixth and seventh items stay outside.
    bar(s, 1);
    int inBar = 0;
    for (VoInventoryIhoItem* i : s->ihoItems)
        inBar += i->inBar ? 1 : 0;
    EXPECT_EQ(inBar, 5);
    VoInventoryIhoItem* first = item(s, "obj1");
    VoInventoryIhoItem* sixth = item(s, "obj6");
    // Kept from before the slide, as the proof of movement below is that the second item's x has
    // become smaller.
    const float secondX = num(item(s, "obj2")->x);
    // use() starts the shrink and leaves isUsed() false until it has run out. The item needs no
    // found piece for this.
    first->use();
    bar(s, 20);
    EXPECT_FALSE(first->isUsed()) << "the shrink takes its twenty ticks";
    // Tick 1 still shows the full width and each later tick takes a twentieth off, so tick 20
    // leaves iconW / 20. Tick 21 brings it to nothing and marks the item used.
    EXPECT_NEAR(first->render.v[VoInventoryIhoItem::Render::W], first->iconW / 20, 1e-3);
    bar(s, 1);
    EXPECT_TRUE(first->isUsed());
    EXPECT_FALSE(sixth->inBar) << "not before the used one has left";
    // Twenty-five ticks outlast the default slide of twenty, so the sixth item has had time to
    // come in.
    bar(s, 25);
    EXPECT_TRUE(sixth->inBar);
    EXPECT_LT(num(item(s, "obj2")->x), secondX) << "the others slid along";
    // This includes the first item, which is used already, and those outside the bar; a repeated
    // use() must not bring about a second finish.
    for (VoInventoryIhoItem* i : s->ihoItems)
        i->use();
    // The bar keeps ticking long after the last shrink has ended, so a finish that fired on each
    // tick would push the counter past one.
    bar(s, 100);
    EXPECT_TRUE(s->finished);
    EXPECT_FLOAT_EQ(var(s, "#finished"), 1);
}

TEST_F(IhoScene, ZeroSettingsAndMissingPicturesKeepRunning)
{
    // One case has no cells, one has no slide or shrink time, and the empty one runs on the
    // defaults for comparison.
    const char* configs[] = {
        "hud.inventory_iho.visible_items=0\n",
        "hud.inventory_iho.scroll_time=0\nhud.inventory_iho.shrink_time=0\n",
        "",
    };
    const char* names[] = {"iho_zero1", "iho_zero2", "iho_zero3"};
    for (int k = 0; k < 3; k++) {
        const char* cfg = configs[k];
        useConfig(cfg);
        // The ghost has neither picture nor size, so fitting it into a cell would divide by zero;
        // its scale falls back to 1.
        VoSceneIho* s = makeIho(sevenItems() + "O sil_ghost\nW 0\nH 0\n", names[k]);
        VoInventoryIhoItem* ghost = item(s, "ghost");
        ASSERT_NE(ghost, nullptr);
        EXPECT_FLOAT_EQ(ghost->fitScale, 1);
        EXPECT_TRUE(std::isfinite(s->cellWidth));
        // The bar's width is shared out among the visible cells, so a setting of 0 is raised to 1
        // before the cell width is worked out.
        EXPECT_EQ(s->visibleCount, k == 0 ? 1 : 5) << "at least one cell";
        EXPECT_FLOAT_EQ(s->scrollTime, k == 1 ? 1 : 20) << "at least one tick";
        EXPECT_FLOAT_EQ(s->shrinkTime, k == 1 ? 1 : 20);
        // Using an item sets off both the shrink and the slide that follows, so each of the two
        // times is really divided by.
        item(s, "obj1")->use();
        // Far more ticks than both movements need. A NaN, once in a position, would stay there and
        // show in the check after the loop.
        for (int i = 0; i < 200; i++) {
            s->updateItemBar();
            s->drawItems();
        }
        for (VoInventoryIhoItem* i : s->ihoItems)
            EXPECT_TRUE(std::isfinite(num(i->x))) << cfg;
    }
}

// Two items with one linked element each, alike except that the cup is used: the table gets its
// marks and the shelf stays unmarked.
TEST_F(IhoScene, HintsMarkTheTargetsOfUnusedItems)
{
    VoSceneIho* s = makeIho(object("sil_vase") + object("iho_vase") + object("sil_cup") + object("table") +
                            object("shelf"));
    NSceneElement* table = s->findElement("table");
    NSceneElement* shelf = s->findElement("shelf");
    item(s, "vase")->linkedElements.append(table);
    item(s, "vase")->pieceFound("iho_vase");
    item(s, "cup")->linkedElements.append(shelf);
    // Set directly instead of through use(), so the cup counts as used without the ticks of a
    // shrink.
    item(s, "cup")->used.setNumber(1);
    s->markHintTargets();
    EXPECT_TRUE(table->useTargetMark);
    EXPECT_TRUE(table->useMatch);
    EXPECT_FALSE(shelf->useTargetMark);
}

// A lone picked item in a 40 x 10 bar of four cells: cell 10 x 10, icon
// 8 x 8 (padding 1), so it may grow to 1.25 and, once the bar has slid it
// to the middle, sits centred at (32, 43).
class IhoHover : public IhoScene {
protected:
    VoSceneIho* hoverScene(const char* extra = "")
    {
        // The settings have to be in place before makeIho(), because the scene has its cell count
        // and times as soon as it is made.
        useConfig(std::string("hud.inventory_iho.w=40\nhud.inventory_iho.h=10\nhud.inventory_iho.padding=1\n"
                              "hud.inventory_iho.visible_items=4\n") +
                  extra);
        VoSceneIho* s = makeIho(object("sil_vase", 5, 5) + object("iho_vase", 20, 20));
        // Adds a second function to the script that already holds the finish recorder, which is
        // why linking runs again. The content calls it through its table of bar functions, filled
        // by hand below.
        s->script->parseText("fun on_take_inventory_item {\n add #taken 1\n}\n", &s->script->topBlock, "t", false);
        s->script->linkAndDeclare();
        content->barFunctions[VoContent::kOnTakeInventoryItem] = s->script->findFunction("on_take_inventory_item");
        // Hovering needs this scene, or a child of it, to be the active one.
        content->activeScene = s;
        item(s, "vase")->pieceFound("iho_vase");
        // One item of four slides to the middle first.
        content->pointer = {0, 0};
        // The pointer is parked away from the icon and the ticks outlast the slide of twenty, so
        // the item is handed over at rest and at its plain icon size.
        bar(s, 25);
        return s;
    }
};

TEST_F(IhoHover, APickedItemGrowsUnderThePointerAndShrinksBack)
{
    VoSceneIho* s = hoverScene();
    VoInventoryIhoItem* vase = item(s, "vase");
    ASSERT_FLOAT_EQ(vase->fitScale, 1.25f);
    content->pointer = {32, 43};
    std::vector<float> widths;
    for (int i = 0; i < 12; i++) {
        bar(s, 1);
        widths.push_back(vase->render.v[VoInventoryIhoItem::Render::W]);
        EXPECT_EQ(content->hoveredItem, vase) << i;
    }
    // 0.03 a tick (upscale speed 3) up to the largest scale the cell holds.
    EXPECT_NEAR(widths[0], 8 * 1.03f, 1e-3);
    EXPECT_NEAR(widths[1], 8 * 1.06f, 1e-3);
    EXPECT_NEAR(widths[5], 8 * 1.18f, 1e-3);
    // Eight ticks give 1.24 and the ninth would give 1.27, so from there on the scale is held at
    // 1.25, the cell's 10 over the icon's 8.
    EXPECT_NEAR(widths[11], 8 * 1.25f, 1e-3);
    EXPECT_EQ(content->clickableItem, vase);

    content->pointer = {2, 2};
    // The bar sets these when the pointer is on an item but does not clear them here, so the test
    // does. The null check below then shows that the bar did not set them again.
    content->hoveredItem = content->clickableItem = nullptr;
    bar(s, 1);
    // It shrinks by the same 0.03 a tick, from 1.25 to 1.22, instead of snapping back.
    EXPECT_NEAR(vase->render.v[VoInventoryIhoItem::Render::W], 8 * 1.22f, 1e-3);
    EXPECT_EQ(content->hoveredItem, nullptr);
    // The remaining 0.22 takes eight ticks; the rest would carry it below 1 if the scale had no
    // lower bound.
    bar(s, 20);
    EXPECT_NEAR(vase->render.v[VoInventoryIhoItem::Render::W], 8.0f, 1e-3) << "never below its icon size";
}

TEST_F(IhoHover, AClickHoldsThePickedItemOnce)
{
    VoSceneIho* s = hoverScene();
    VoInventoryIhoItem* vase = item(s, "vase");
    // The edge of the grown silhouette: only hit once it has grown.
    content->pointer = {32 + 4.5f, 43};
    bar(s, 1);
    EXPECT_EQ(content->hoveredItem, nullptr) << "outside the 8 x 8 icon";
    content->pointer = {32, 43};
    bar(s, 3);
    // Three ticks of hovering give a scale of 1.09 and a half width of 4.36. A point 4.1 from the
    // centre is therefore outside the resting icon, whose half width is 4, but inside the grown
    // one.
    content->pointer = {32 + 4.1f, 43};
    // Left set over the next four ticks, so that it is the held state, not a released button, that
    // keeps #taken at one.
    content->clicked = true;
    bar(s, 1);
    EXPECT_EQ(content->heldItem, vase);
    EXPECT_TRUE(vase->held);
    EXPECT_FLOAT_EQ(var(s, "#taken"), 1);
    bar(s, 3);
    EXPECT_FLOAT_EQ(var(s, "#taken"), 1) << "a held item is not taken again";
    content->clicked = false;
    // Dropped on the scene: it shrinks out of the bar and the scene ends.
    vase->use();
    // The item is let go at once, while it counts as used only when the shrink has ended.
    EXPECT_EQ(content->heldItem, nullptr);
    // The vase is the sole item of this scene, so its end is also the scene's finish.
    bar(s, 25);
    EXPECT_TRUE(vase->isUsed());
    EXPECT_FLOAT_EQ(var(s, "#finished"), 1);
}

TEST_F(IhoHover, AnUnpickedItemOrAnotherActiveSceneIsNotHovered)
{
    VoSceneIho* s = hoverScene();
    VoInventoryIhoItem* vase = item(s, "vase");
    content->pointer = {32, 43};
    auto* other = new VoScene(content);
    other->setName("elsewhere");
    content->addScene(other);
    content->activeScene = other;
    // The pointer is on the icon and the vase is picked, so the active scene is all that can stop
    // the hover.
    bar(s, 3);
    EXPECT_EQ(content->hoveredItem, nullptr) << "a top-level scene of its own is active";
    // The parent link alone makes the scene count as a zoom zone of this one; its zoomZone field
    // is left untouched.
    other->parent = s;
    bar(s, 1);
    EXPECT_EQ(content->hoveredItem, vase) << "a zoom zone of the scene is active";
    content->hoveredItem = nullptr;
    // Its piece stays found, so this shows that hovering follows the picked value. The stale
    // hovered item was cleared first, or the null check would have nothing to prove.
    vase->picked.setNumber(0);
    bar(s, 1);
    EXPECT_EQ(content->hoveredItem, nullptr);
}

// Saves one scene and loads the bytes into a freshly built one, whose records may differ from
// those that were saved.
class IhoSave : public IhoScene {
protected:
    std::string logText() const
    {
        std::string text;
        for (const std::string& m : messages)
            text += m + "\n";
        return text;
    }
    // The vase's pieces come as a list parted by single spaces, so a test can change them alone;
    // the other three objects have one piece each.
    static std::string room(const char* vasePieces = "iho_vase_01 iho_vase_02")
    {
        std::string text = object("sil_vase") + object("sil_cup") + object("sil_jug") + object("sil_bowl");
        std::string names = vasePieces;
        for (size_t at = 0; at < names.size();) {
            // At the last name find() gives npos, which min() turns into the string's end. With
            // the default, the names end at 11 and 23, and the next start of 24 ends the loop.
            const size_t end = std::min(names.find(' ', at), names.size());
            text += object(names.substr(at, end - at));
            at = end + 1;
        }
        return text + object("iho_cup") + object("iho_jug") + object("iho_bowl");
    }
    // Returns a copy of the bytes, since the archive that holds them ends with this function.
    std::vector<uint8_t> save(VoSceneIho* s)
    {
        VoSaveArchive a(content);
        EXPECT_TRUE(a.openWrite());
        EXPECT_TRUE(s->serialize(&a));
        return std::vector<uint8_t>(a.bytes(), a.bytes() + a.size());
    }
    // Writing puts a tag byte and the scene's name ahead of the state, but serialize() does not
    // read them back, so they are taken off first. The name is not compared, which lets a save go
    // into a scene of another name. The first failing step ends the load.
    bool load(VoSceneIho* s, const std::vector<uint8_t>& bytes)
    {
        VoSaveArchive r(content);
        uint8_t tag = 0;
        const char* name = nullptr;
        return r.openReadBytes(bytes.data(), bytes.size()) && r.serializeByte(&tag) && r.serializeString(&name) &&
               s->serialize(&r);
    }
    // Half a search: one vase piece found, the cup used and gone, the jug
    // used and still shrinking, the bowl untouched.
    VoSceneIho* halfDone()
    {
        VoSceneIho* s = makeIho(room());
        bar(s, 1);
        item(s, "vase")->pieceFound("iho_vase_01");
        item(s, "cup")->pieceFound("iho_cup");
        item(s, "cup")->use();
        // Thirty ticks are enough for the cup's whole shrink; the five after the jug's use() are
        // not.
        bar(s, 30);
        item(s, "jug")->pieceFound("iho_jug");
        item(s, "jug")->use();
        bar(s, 5);
        return s;
    }
};

TEST_F(IhoSave, FoundPiecesAndUsedObjectsComeBack)
{
    VoSceneIho* s = halfDone();
    VoInventoryIhoItem* jug = item(s, "jug");
    ASSERT_TRUE(item(s, "cup")->isUsed());
    ASSERT_FALSE(jug->isUsed());
    // Saved during the jug's shrink: the bytes record it as used, while the live item keeps its
    // state.
    std::vector<uint8_t> bytes = save(s);
    EXPECT_FALSE(jug->isUsed()) << "the save leaves the live shrink alone";
    bar(s, 20);
    EXPECT_TRUE(jug->isUsed()) << "and it runs to its end";

    VoSceneIho* fresh = makeIho(room(), "iho_copy");
    ASSERT_TRUE(load(fresh, bytes)) << logText();
    // The count comes back along with which piece was found, so finding the second one below
    // completes the vase instead of starting over.
    VoInventoryIhoItem* vase = item(fresh, "vase");
    EXPECT_FLOAT_EQ(num(vase->count), 1);
    EXPECT_FALSE(vase->isPicked());
    EXPECT_TRUE(vase->pieces[0]->found);
    EXPECT_FALSE(vase->pieces[1]->found);
    EXPECT_TRUE(item(fresh, "cup")->isUsed());
    EXPECT_TRUE(item(fresh, "jug")->isUsed()) << "saved in mid-shrink: saved used";
    EXPECT_FALSE(item(fresh, "bowl")->isUsed());
    // The two left stand side by side at once, the used ones gone.
    bar(fresh, 1);
    EXPECT_FALSE(item(fresh, "cup")->inBar);
    EXPECT_FALSE(item(fresh, "jug")->inBar);
    EXPECT_TRUE(item(fresh, "bowl")->inBar);
    // The vase and the bowl were first and fourth, three cells apart. A single tick after the load
    // puts them one cell apart, without a slide.
    EXPECT_NEAR(num(item(fresh, "bowl")->x) - num(vase->x), fresh->cellWidth, 1e-3);
    // The other piece completes the vase.
    vase->pieceFound("iho_vase_02");
    EXPECT_TRUE(vase->isPicked());
}

TEST_F(IhoSave, ASaveThatNoLongerFitsTheSceneFailsTheLoad)
{
    // One save serves all three cases: four objects, with two pieces for the vase.
    std::vector<uint8_t> bytes = save(halfDone());
    struct Case {
        const char* what;
        std::string records;
    } cases[] = {
        {"a piece the scene lacks", room("iho_vase_01 iho_vase_03")},
        {"another piece count", room("iho_vase_01")},
        {"an object the scene lacks", room() + object("sil_lamp") + object("iho_lamp")},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "iho_other" + std::to_string(n++);
        VoSceneIho* fresh = makeIho(c.records, name.c_str());
        EXPECT_FALSE(load(fresh, bytes)) << c.what;
    }
    // Each message must appear exactly once, which ties every failed load to its own cause.
    EXPECT_EQ(logged("names a piece iho_vase_02 the scene lacks"), 1) << logText();
    EXPECT_EQ(logged("has 2 pieces, the scene 1"), 1) << logText();
    EXPECT_EQ(logged("has 4 objects, the scene 5"), 1) << logText();
}

// Drawn: the blue silhouette fills an 8 x 8 icon at (28..36, 39..47); the
// vase's left half (its first piece's "picked" partner) is green; the
// counter, centred 25 left of the icon's centre, is white.
TEST_F(IhoHover, TheBarDrawsTheSilhouetteItsFoundPiecesAndTheCounter)
{
    writeSolidPng("data/s/blue.png", 4, 4, {0, 0, 255, 255});
    // Its right half is transparent, so when stretched over the icon it covers x 28 to 32 and lets
    // the blue show from 32 to 36.
    writePng("data/s/left.png", 4, 4, [](int x, int) { return x < 2 ? vo_test::Rgba{0, 255, 0, 255} : vo_test::Rgba{0, 0, 0, 0}; });
    useConfig("hud.inventory_iho.w=40\nhud.inventory_iho.h=10\nhud.inventory_iho.padding=1\n"
              "hud.inventory_iho.visible_items=4\nhud.inventory.font=1\n");
    openWindow();
    installBlockFont();
    // The second piece has no "picked" partner but does have a picture of its own, so it counts as
    // a piece and the counter reads out of two.
    VoSceneIho* s = makeIho(picture("sil_vase", "blue.png", 5, 5, 4, 4) + object("iho_vase_01", 20, 20) +
                            picture("picked_vase_01", "left.png", 30, 5, 4, 4) + object("iho_vase_02", 40, 20));
    s->openResources();
    VoInventoryIhoItem* vase = item(s, "vase");
    content->activeScene = s;
    bar(s, 25);
    auto drawBar = [&] {
        newFrame();
        s->drawItems();
        grab();
    };
    drawBar();
    EXPECT_TRUE(near(at(29, 43), {0, 0, 255, 255})) << "the silhouette";
    EXPECT_TRUE(near(at(35, 43), {0, 0, 255, 255}));
    EXPECT_TRUE(isGrey(at(26, 43))) << "nothing beyond the icon";
    int white = 0;
    // The counter's centre is at x = 32 - 25 = 7, inside this window. White pixels are counted
    // because their number, not the exact glyph shape, is what matters.
    for (int y = 24; y < 32; y++)
        for (int x = 0; x < 16; x++)
            white += near(at(x, y), {255, 255, 255, 255}) ? 1 : 0;
    EXPECT_GT(white, 20) << "the counter 0/2";

    vase->pieceFound("iho_vase_01");
    drawBar();
    EXPECT_TRUE(near(at(29, 43), {0, 255, 0, 255})) << "the found half";
    EXPECT_TRUE(near(at(35, 43), {0, 0, 255, 255})) << "the half still missing";

    // Held on the pointer, the bar shows the silhouette alone.
    vase->held = true;
    content->heldItem = vase;
    drawBar();
    EXPECT_TRUE(near(at(29, 43), {0, 0, 255, 255}));
    // vase->held is still true here; drawing the bar notices that the content holds nothing and
    // resets it, as the last check shows.
    content->heldItem = nullptr;
    drawBar();
    EXPECT_TRUE(near(at(29, 43), {0, 255, 0, 255})) << "back in the bar";
    EXPECT_FALSE(vase->held);
}

// The sparkles: "iho_hover" follows each item in the bar and emits only
// while the item is hovered; "iho_start_pick" leaves with a piece's flight,
// which starts at the silhouette's size with the piece marked flying.
TEST_F(IhoHover, TheHoverSparkleFollowsTheItemAndAPieceFliesAtItsSilhouettesSize)
{
    writeFile("data/particles/sparkle.particles", "E 0\nC 1\nL 0.1\nQ 0 0 0.2\n");
    // Both scenes are in place before the item's bar runs: the hover effect is made from the
    // particle scene and lives in the HUD's scene, not in the room.
    content->particlesScene = loadScene("particles", picture("iho_hover:sparkle.particles", "red.png", 0, 0, 4, 4) +
                                                         picture("iho_start_pick:sparkle.particles", "red.png", 0, 0,
                                                                 4, 4));
    content->hudScene = loadScene("hud", "");
    VoSceneIho* s = hoverScene();
    VoInventoryIhoItem* vase = item(s, "vase");
    VoParticleSystemInstance* hover = vase->hoverEffect;
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->scene, content->hudScene);
    // The emitter sits at the icon's resting centre.
    EXPECT_FLOAT_EQ(hover->emitterOffsetX, 32);
    EXPECT_FLOAT_EQ(hover->emitterOffsetY, 43);
    EXPECT_EQ(hover->particles.count, 0) << "nothing emitted at rest";
    content->pointer = {32, 43};
    bar(s, 10);
    EXPECT_GT(hover->particles.count, 0) << "emitting while hovered";
    content->pointer = {0, 0};
    content->hoveredItem = content->clickableItem = nullptr;
    bar(s, 1);
    EXPECT_EQ(vase->hoverEffect, hover) << "one instance for the item's life";

    // A second object's piece leaves at its silhouette's 8 x 8.
    VoSceneIho* two = makeIho(object("sil_cup", 5, 5) + object("iho_cup", 20, 20), "iho_two");
    bar(two, 25);
    VoInventoryIhoItem* cup = item(two, "cup");
    NSceneElement* piece = two->findElement("iho_cup");
    content->startPickingAnimation(1, piece, cup, nullptr);
    ASSERT_EQ(content->pickings.count, 1);
    VoPickingAnimation* flight = content->pickings[0];
    EXPECT_FLOAT_EQ(flight->startW, 8);
    EXPECT_FLOAT_EQ(flight->startH, 8);
    EXPECT_NE(flight->startPickEffect, nullptr);
    // The flying mark lasts from the start to the landing, where found takes its place.
    EXPECT_TRUE(cup->pieces[0]->flying);
    EXPECT_EQ(cup->barIndex, -1) << "a silhouette never joins the inventory bar";
    // The bound keeps a flight that never lands from hanging the test; the checks after the loop
    // would then fail.
    for (int i = 0; i < 400 && content->pickings.count > 0; i++)
        content->updatePickingAnimations();
    EXPECT_TRUE(cup->pieces[0]->found);
    EXPECT_FALSE(cup->pieces[0]->flying);
    EXPECT_TRUE(cup->isPicked());
}
