// Inventory items on a bare content: the list's line forms and the kinds
// they make, the counters of take and use, the bar's slots with their fades
// and scroll, the hover functions, and the message box's fades.

#include "VoConfiguration.h"
#include "VoInventoryItem.h"
#include "VoParticleSystemInstance.h"
#include "VoPickingAnimation.h"
#include "VoPlusInventoryItem.h"
#include "VoScriptCommandTable.h"
#include "scenes/SceneTest.h"

#include <string>
#include <vector>

namespace {

// Runs the inventory against a root scene named "game", whose script holds the variables and
// functions that the items report to. Tests call the update functions themselves, one call for
// each tick.
class Inventory : public vo_scene_test::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        root = loadScene("game", "");
    }
    void TearDown() override
    {
        // The engine points at this fixture's own config member, so the pointer is dropped before
        // that member is destroyed.
        engine->gameConfig = nullptr;
        SceneTest::TearDown();
    }

    // Makes the text current for the engine; tests then call readInventorySettings() to bring the
    // values into the content.
    void useConfig(const std::string& text)
    {
        config.loadFromText(text.c_str());
        engine->gameConfig = &config;
    }
    // The root script's functions, then the bar's set-up finds them.
    void rootScript(const std::string& text)
    {
        root->script->parseText(text.c_str(), &root->script->topBlock, "game", false);
        root->script->linkAndDeclare();
        root->script->runInitBlocks();
        content->initInventoryBar();
    }
    void writeList(const std::string& lines) { writeFile("data/main/data/inventory/inventory.cfg", lines); }
    VoInventoryItem* item(const char* name) { return content->findInventoryItem(name); }
    // The odd fallback stands for a missing or non-number value, so it cannot pass for a real
    // count. The variable itself must be known to the script.
    float rootNumber(const char* name)
    {
        NValue* v = root->script->findVariable(name)->value;
        return v && v->isNumber() ? v->number : -12345.0f;
    }
    // A variable that is unset, or that holds another kind of value, gives nullptr, so tests can
    // check that a list line left its variable empty.
    VoInventoryItem* rootItem(const char* name)
    {
        NValue* v = root->script->findVariable(name)->value;
        return v && v->kind == NVALUE_ITEM ? v->as<VoInventoryItem>() : nullptr;
    }
    // A plain item added straight to the content.
    VoInventoryItem* addPlain(const char* name)
    {
        // Skips the list file, so the item has kind 0 and gets no entry from a list line.
        return content->addItem(new VoInventoryItem(content, name, 0));
    }

    VoScene* root = nullptr;
    VoConfiguration config;
};

TEST_F(Inventory, ListLinesMakeTheirKindsAndRootVariables)
{
    // Ten lines that make four items: the comment, the name of 101 characters and both box lines
    // make none, and the three map lines join into one.
    writeList("key\namulet:group\nlamp:x\n;comment\nmap_s01\nmap_s02\nmap_s03\n" + std::string(101, 'z') +
              "\nbox_s01\nbox_s02\n");
    writeFile("data/main/data/inventory/map/map.scene", "");
    // The box's scene file exists but the content has no scene "box".
    writeFile("data/main/data/inventory/box/box.scene", "");
    // Now the map has both its file and a scene in the content, while the box has just the file.
    // That difference decides which of them becomes an item.
    makeScene("map", "");
    content->loadInventoryItems();
    struct Row {
        const char* name;
        int kind;
        const char* variable;
    };
    // The joined item drops the suffix from its own name, but its root variable keeps that of the
    // first state line.
    const Row rows[] = {{"key", 0, "#^key"}, {"amulet", 4, "#^amulet"}, {"lamp", 1, "#^lamp"}, {"map", 3, "#^map_s01"}};
    ASSERT_EQ(content->items.count, 4);
    for (int i = 0; i < 4; i++) {
        VoInventoryItem* it = content->items[i];
        EXPECT_STREQ(it->name, rows[i].name);
        EXPECT_EQ(it->kind, rows[i].kind) << rows[i].name;
        EXPECT_EQ(rootItem(rows[i].variable), it) << rows[i].variable;
    }
    EXPECT_EQ(rootItem("#^map_s02"), nullptr);
    // The cast relies on kind 3 being the plus item. Its states are the numbers of the suffixes,
    // so "_s01" to "_s03" give 1 to 3.
    auto* map = static_cast<VoPlusInventoryItem*>(item("map"));
    ASSERT_EQ(map->states.count, 3);
    EXPECT_EQ(map->states[0], 1);
    EXPECT_EQ(map->states[2], 3);
    EXPECT_EQ(logged("longer than 100"), 1);
    EXPECT_EQ(item("box"), nullptr);
    EXPECT_EQ(rootItem("#^box_s01"), nullptr);
    // Two box lines, yet one message, and neither falls back to a plain item.
    EXPECT_EQ(logged("Inventory plus item box has no scene; line skipped"), 1);
}

// With no map scene file at all, the suffix means nothing: each line makes its own item under its
// full name.
TEST_F(Inventory, StateLinesWithoutTheirSceneArePlainItems)
{
    writeList("map_s01\nmap_s02\nmap_s03\n");
    content->loadInventoryItems();
    ASSERT_EQ(content->items.count, 3);
    for (VoInventoryItem* it : content->items)
        EXPECT_EQ(it->kind, 0);
    EXPECT_STREQ(content->items[1]->name, "map_s02");
}

// A missing list file is a valid state, and setting the bar up afterwards has to cope with having
// no items.
TEST_F(Inventory, NoListGivesAnEmptyBar)
{
    content->loadInventoryItems();
    rootScript("");
    EXPECT_EQ(content->items.count, 0);
    EXPECT_EQ(content->barItems.count, 0);
}

TEST_F(Inventory, TakeCountsUpToMaxCountAndJoinsTheBarOnce)
{
    VoInventoryItem* a = addPlain("a");
    a->take(1, 0);
    // The second take changes nothing: the count is already at its limit of one, and the item is
    // in the bar.
    a->take(1, 0);
    EXPECT_EQ(num(a->count), 1);
    EXPECT_EQ(content->barItems.count, 1);
    VoInventoryItem* b = addPlain("b");
    b->maxCount.setNumber(3);
    b->totalCount.setNumber(3);
    std::vector<float> seen;
    for (int i = 0; i < 4; i++) {
        b->take(1, 0);
        seen.push_back(num(b->count));
    }
    // The fourth take is ignored at the limit of three. Repeated takes add no further slot either,
    // so the item stays right behind the first.
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 3}));
    EXPECT_EQ(b->barIndex, 1);
}

TEST_F(Inventory, UsingTheHeldItemClearsItAndReportsTheBarCount)
{
    // The function is handed the number of items left in the bar, so using one of two reports 1.
    rootScript("fun &on_use_inventory %n {\n set ##left %n\n}\n");
    VoInventoryItem* a = addPlain("a");
    VoInventoryItem* b = addPlain("b");
    a->take(1, 0);
    b->take(1, 0);
    content->heldItem = a;
    a->use();
    EXPECT_EQ(content->heldItem, nullptr);
    EXPECT_EQ(rootNumber("##left"), 1);
    // An index of -1 means not in the bar; the item behind moves up from slot 1 to slot 0.
    EXPECT_EQ(a->barIndex, -1);
    EXPECT_EQ(b->barIndex, 0);
    // Untaken, the item leaves the bar but is not used up.
    content->heldItem = b;
    b->untake();
    EXPECT_EQ(content->heldItem, nullptr);
    EXPECT_EQ(content->barItems.count, 0);
    EXPECT_FALSE(b->isUsed());
}

TEST_F(Inventory, BarEndsFadeOverHalfASlot)
{
    VoInventoryItem* a = addPlain("a");
    // The slot against the bar's scroll position: p = slot - scroll.
    struct Row {
        int slot;
        float scroll;
        float alpha;
    };
    // Slots 0 and 7 are the ends of an eight-slot bar. An item loses twice the distance it lies
    // outside: at -0.25 or 7.25 it has 1 - 2 * 0.25 = 0.5 left, and at 0.6 beyond the end the
    // result would be negative and is held at 0.
    const Row rows[] = {{0, 0, 1}, {0, 0.25f, 0.5f}, {0, 0.6f, 0}, {7, 0, 1}, {7, -0.25f, 0.5f}, {7, -0.6f, 0}};
    for (const Row& r : rows) {
        // Index and position are set by hand, so the layout is tested without a take and without
        // waiting for the item to slide to its slot.
        a->barIndex = r.slot;
        a->barPosition = static_cast<float>(r.slot);
        content->scrollPosition = r.scroll;
        a->layoutInBar();
        EXPECT_NEAR(a->alphaFactor, r.alpha, 1e-4) << r.slot << " at " << r.scroll;
    }
}

TEST_F(Inventory, TenthPickOfEightScrollsToTwoAtAFortiethStep)
{
    rootScript("");
    for (int i = 0; i < 10; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "i%d", i);
        VoInventoryItem* it = addPlain(name);
        it->take(1, 0);
        // The scroll aims at this item, which the test has to name itself.
        content->lastPickedItem = it;
    }
    content->updateInventoryScroll();
    // The tenth item has index 9 and must fit the last of eight slots, so the bar starts at 9 - 7
    // = 2. The distance of 2 is split into forty steps of 0.05.
    EXPECT_EQ(content->scrollIndex, 2);
    EXPECT_NEAR(content->scrollPosition, 0.05f, 1e-5);
    content->updateInventoryScroll();
    EXPECT_NEAR(content->scrollPosition, 0.10f, 1e-5);
    // Thirty-eight steps are left and sixty are run. The position must stop at exactly 2 with its
    // step cleared, not run past it.
    for (int i = 0; i < 60; i++)
        content->updateInventoryScroll();
    EXPECT_EQ(content->scrollPosition, 2.0f);
    EXPECT_EQ(content->scrollStep, 0.0f);
}

TEST_F(Inventory, HoverCallsOnHoverOnceThenOnHoveringThenMouseOut)
{
    rootScript("fun &h1 %i {\n add ##hover 1\n}\nfun &h2 %i {\n add ##hovering 1\n}\n"
               "fun &h3 %i {\n add ##out 1\n}\n");
    VoInventoryItem* a = addPlain("a");
    a->onHover.setPointer(NVALUE_FUNCTION, root->script->findFunction("h1"));
    a->onHovering.setPointer(NVALUE_FUNCTION, root->script->findFunction("h2"));
    a->onMouseOut.setPointer(NVALUE_FUNCTION, root->script->findFunction("h3"));
    // The hovered item is set again on every round, as a frame's hit test would do. Five rounds
    // make one hover call and four hovering calls.
    for (int i = 0; i < 5; i++) {
        content->hoveredItem = a;
        a->updateHover();
    }
    content->hoveredItem = nullptr;
    a->updateHover();
    // The second call without a hover must not report the mouse leaving again.
    a->updateHover();
    EXPECT_EQ(rootNumber("##hover"), 1);
    EXPECT_EQ(rootNumber("##hovering"), 4);
    EXPECT_EQ(rootNumber("##out"), 1);
}

TEST_F(Inventory, MessageFadesInAndOutAndKeepsItsBrightness)
{
    useConfig("hud.msg.fade_time=0.5\n");
    content->readInventorySettings();
    // Advances the message and returns its brightness; a run of 0 reads it without moving time.
    auto run = [&](int ticks) {
        for (int i = 0; i < ticks; i++)
            content->updateMessage();
        return content->message.alpha;
    };
    content->showMessage("hello", 100, false);
    // Half a second is fifty ticks, so each tick adds 0.02. The fade-out is part of the hundred
    // ticks asked for, not added to them: the message is full at tick 50 and gone at tick 100.
    EXPECT_NEAR(run(25), 0.5f, 1e-4);
    EXPECT_NEAR(run(25), 1.0f, 1e-4);
    EXPECT_NEAR(run(50), 0.0f, 1e-4);
    EXPECT_FALSE(content->message.shown);
    // A second message half-way into the first's fade-in starts as bright.
    content->showMessage("one", 100, false);
    run(25);
    content->showMessage("two", 200, false);
    EXPECT_NEAR(run(0), 0.5f, 1e-4);
    // The new text goes on from 0.5 by one normal step, so replacing a message causes no flash or
    // drop to black.
    EXPECT_NEAR(run(1), 0.52f, 1e-4);
    // Without a fade the box shows whole for its ticks.
    useConfig("hud.msg.fade_time=0\n");
    content->readInventorySettings();
    content->showMessage("flat", 10, false);
    EXPECT_EQ(run(1), 1.0f);
    // One tick and nine more make the ten asked for, and the box disappears without a fade.
    EXPECT_EQ(run(9), 0.0f);
}

TEST_F(Inventory, ZeroLengthFlightDeliversAtOnce)
{
    useConfig("hud.inventory.picking_anim_time=0\n");
    content->readInventorySettings();
    VoInventoryItem* a = addPlain("a");
    content->startPickingAnimation(4, nullptr, a, nullptr);
    // Starting makes the record and delivers nothing yet; even with no duration, the delivery
    // waits for the next update.
    EXPECT_EQ(content->pickings.count, 1);
    content->updatePickingAnimations();
    EXPECT_EQ(content->pickings.count, 0);
    EXPECT_EQ(a->flightCount, 0);
}

}  // namespace

namespace {

TEST_F(Inventory, AHiddenObjectMainSceneShowsTheBarAndTakesNoBarInput)
{
    rootScript("");
    VoScene* ho = loadScene("ho_room", "");
    ho->hiddenObject = 1;
    // The scene is both main and active, as it would be while its own search is being played.
    content->mainScene = content->activeScene = ho;
    VoInventoryItem* a = addPlain("a");
    a->take(1, 0);
    // The pointer is just inside the item's slot and the click is set below, so the hidden-object
    // flag alone must keep the item from being hovered or held.
    content->pointer = {a->rect[0] + 1, a->rect[1] + 1};
    content->updateInventorySlide();
    // Without a bar background the bar is shown at once.
    EXPECT_EQ(content->inventorySlideState, 2);
    content->clicked = true;
    content->handleBarItemInput();
    EXPECT_EQ(content->hoveredItem, nullptr);
    EXPECT_EQ(content->heldItem, nullptr);
    content->clicked = false;
}

}  // namespace

namespace {

// A "goto_clean" may free the picked element while its object flies: the
// record keeps the part number the delivery needs from the start.
TEST_F(Inventory, AFlightKeepsTheSourcePartNumberFromItsStart)
{
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    VoScene* room = loadScene("room", picture("shard_02", "red.png", 10, 10, 4, 4));
    NSceneElement* shard = element(room, "shard_02");
    VoInventoryItem* a = addPlain("a");
    content->startPickingAnimation(1, shard, a, nullptr);
    ASSERT_EQ(content->pickings.count, 1);
    // The number comes from the "_02" at the end of the element's name and is stored when the
    // flight starts.
    EXPECT_EQ(content->pickings[0]->sourcePart, 2);
    // The slot is taken at the start, so the item has a place to fly to, while the count waits for
    // the landing.
    EXPECT_EQ(content->barItems.count, 1);
    EXPECT_EQ(num(a->count), 0);
    shard->name = engine->intern("rebuilt");
    // The renamed element no longer carries a number. Clearing the effects lands the flight at
    // once, so the count goes up without a single update.
    content->clearTransientEffects();
    EXPECT_EQ(num(a->count), 1);
    EXPECT_EQ(a->flightCount, 0);
    EXPECT_EQ(content->pickings.count, 0);
}

}  // namespace

namespace {

// The flight's sparkles start at the object in the HUD's space, follow the
// arc, stop emitting five ticks before it lands; the record stays listed
// until "object_found" has died out, and the landed item's glow loops at its
// slot among the content's running effects.
TEST_F(Inventory, AFlightCarriesItsSparklesAndTheLandedItemGlows)
{
    // A flight of 0.2 seconds is twenty ticks, the measure for the counts below.
    useConfig("hud.inventory.picking_anim_time=0.2\n");
    content->readInventorySettings();
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    writeFile("data/particles/found.particles", "E 0\nC 1\nL 0.1\nQ 0 0 2\n");
    // The second sparkle has no entry here, so its pointer stays null while the flight goes on as
    // usual.
    content->particlesScene = loadScene("particles", picture("object_found:found.particles", "red.png", 0, 0, 4, 4) +
                                                         picture("item_in_inventory:found.particles", "red.png", 0, 0, 4, 4));
    content->hudScene = loadScene("hud", "");
    VoScene* room = loadScene("room", picture("shard", "red.png", 10, 10, 4, 4));
    VoInventoryItem* a = addPlain("a");
    content->startPickingAnimation(1, element(room, "shard"), a, nullptr);
    ASSERT_EQ(content->pickings.count, 1);
    VoPickingAnimation* r = content->pickings[0];
    ASSERT_NE(r->objectFound, nullptr);
    EXPECT_EQ(r->objectFound2, nullptr) << "a missing system starts nothing";
    EXPECT_EQ(r->objectFound->scene, content->hudScene);
    EXPECT_EQ(r->objectFound->emitterOffsetX, r->startX);
    EXPECT_EQ(content->particles.runningEffects.count, 0) << "the record holds its own";
    // Ten of twenty ticks bring the flight to the middle of its path, where the arc is highest; a
    // smaller y is higher up.
    for (int i = 0; i < 10; i++)
        content->updatePickingAnimations();
    // Half-way the arc's top: 100 units above the straight path.
    EXPECT_FLOAT_EQ(r->objectFound->emitterOffsetY, (r->startY + r->targetY) / 2 - 100);
    for (int i = 0; i < 4; i++)
        content->updatePickingAnimations();
    EXPECT_EQ(r->emission, 2);
    // Fourteen ticks have passed and emission is still on; the fifteenth leaves five to go and
    // switches it.
    content->updatePickingAnimations();
    EXPECT_EQ(r->emission, 1) << "five ticks before the end";
    for (int i = 0; i < 5; i++)
        content->updatePickingAnimations();
    EXPECT_EQ(num(a->count), 1);
    ASSERT_EQ(content->particles.runningEffects.count, 1);
    VoParticleSystemInstance* glow = content->particles.runningEffects[0];
    EXPECT_TRUE(glow->loop);
    // The glow is centred on the slot where the item rests, taken from its home rectangle and not
    // from where the flight is.
    EXPECT_EQ(glow->startOffsetX, a->homeRect[0] + a->rect[2] * 0.5f);
    // The landing glow ends at tick 99; the sparkles last two seconds.
    for (int i = 0; i < 90; i++)
        content->updatePickingAnimations();
    ASSERT_EQ(content->pickings.count, 1);
    // At tick 110 the record has type 0: it has delivered and stays listed for its fading
    // sparkles, so hasFlightTo() must pass over it.
    EXPECT_EQ(r->type, 0);
    bool backToBar = false;
    EXPECT_FALSE(content->hasFlightTo(a, &backToBar)) << "a finished record is no flight";
    // These bring the total to 260 ticks, past the two seconds of the sparkles, so the record can
    // leave the list.
    for (int i = 0; i < 150; i++)
        content->updatePickingAnimations();
    EXPECT_EQ(content->pickings.count, 0);
    EXPECT_EQ(r->objectFound, nullptr);
}

}  // namespace
