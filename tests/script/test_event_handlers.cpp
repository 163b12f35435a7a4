// The event handlers by pass against the small test content: what one hint
// pass offers and queues, an element made takeable before any registration,
// and an item's use targets through a scene's input pass.

#include "ScriptRunFixture.h"

#include "VoGame.h"
#include "VoInventoryItem.h"

#include <algorithm>

namespace {

// Drives the passes of a scene's script by hand and looks at what the event handlers leave behind:
// offers and queues in the content's hints, marks on elements, and input slots. A test makes
// elements with element, loads tasks or actions that name them, and sets the tasks' state to 2,
// the enabled state, before a pass. Then it sets the content's flags and slots for one kind of
// pass, runs it and reads the result. Those flags and slots are shared by the whole content, so a
// test sets them back before the next pass relies on them.
class EventHandlerTest : public ScriptRunFixture {
protected:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        content->activeScene = office;
    }

    void TearDown() override
    {
        // Queue entries hold pointers to scenes and elements, so they are cleared while the base
        // fixture still has these.
        content->clearHintQueues();
        ScriptRunFixture::TearDown();
    }

    // Adds an element to the office and binds it to "$" and its name, so it must be called before
    // a script using that name is loaded.
    NSceneElement* element(const char* name)
    {
        NSceneElement* e = office->addElement(name);
        script->findVariable((std::string("$") + name).c_str(), &e->selfValue);
        return e;
    }

    // One run of the office's top block in the hint pass, every task enabled.
    void hintPass(bool force = false)
    {
        for (VoScriptTask* t : script->tasks)
            t->state = 2;
        content->hints.force = force;
        content->hintPass = true;
        script->runTopBlock();
        content->hintPass = false;
        content->hints.force = false;
    }

    // Compares pointers, so it finds this very element and not one of the same name.
    bool offered(const NSceneElement* e) const
    {
        const auto& list = content->hints.elements;
        return std::find(list.begin(), list.end(), e) != list.end();
    }
};

}  // namespace

TEST_F(EventHandlerTest, HintPassOffersByHandlerAndMarks)
{
    // "offered" is the result of a plain hint pass and "forced" that of a forced one. The no-hint
    // mark stops looks and clicks in a plain pass but not a pick. Forcing overrides that mark, but
    // neither hiding nor the difference between a task and an action.
    const struct {
        const char* name;
        const char* kind;
        const char* handler;
        bool noHint, hidden;
        bool offered, forced;
    } cases[] = {
        {"pick_nh", "task", "on_pick", true, false, true, true},
        {"look_nh", "task", "on_look", true, false, false, true},
        {"click_nh", "task", "on_click", true, false, false, true},
        {"look", "task", "on_look", false, false, true, true},
        {"click", "task", "on_click", false, false, true, true},
        {"click_action", "action", "on_click", false, false, false, false},
        {"look_action", "action", "on_look", false, false, false, false},
        {"pick_action", "action", "on_pick", false, false, false, false},
        {"pick_hidden", "task", "on_pick", false, true, false, false},
        {"dummy", "task", "on_dummy_use", false, false, false, false},
    };
    std::string text;
    for (const auto& c : cases) {
        NSceneElement* e = element(c.name);
        e->noHint.setNumber(c.noHint ? 1 : 0);
        e->visible = c.hidden ? 0 : 1;
        // Gives each element a task or action of its own, for example "task t_look $look" with an
        // "on_look" block that would set "#ran" if it were run.
        text += std::string(c.kind) + " t_" + c.name + " $" + c.name + " {\n " + c.handler + " {\n  set #ran 1\n }\n}\n";
    }
    load(text.c_str());
    for (bool force : {false, true}) {
        // Emptied before each pass, or the forced one could pass on elements left by the plain
        // one.
        content->hints.elements.count = 0;
        hintPass(force);
        for (const auto& c : cases)
            EXPECT_EQ(offered(office->findElement(c.name)), force ? c.forced : c.offered)
                << c.name << (force ? " forced" : "");
    }
    EXPECT_TRUE(var("#ran")->isNone()) << "the hint pass runs no handler's block";
    EXPECT_EQ(content->hints.tasks.count, 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(EventHandlerTest, HintPassQueuesPortalsZoomZonesAndTasks)
{
    NSceneElement* portal = element("portal");
    NSceneElement* zoomer = element("zoomer");
    NSceneElement* direct = element("direct");
    portal->portalScene = hall;
    zoomer->zoomZoneScene = hall;
    // This element leads to the hall as well but has no "on_goto" handler, so the single location
    // found below shows that the handler, not the portal scene alone, puts a portal in the queue.
    direct->portalScene = hall;
    load("task t_portal $portal {\n on_goto {\n }\n}\n"
         "task t_zoomer $zoomer {\n on_goto {\n }\n}\n"
         "task t_ask $door {\n on_hint {\n }\n}\n");
    hintPass();
    ASSERT_EQ(content->hints.locations.count, 1);
    EXPECT_EQ(content->hints.locations[0]->portal, portal);
    EXPECT_EQ(content->hints.locations[0]->scene, hall);
    ASSERT_EQ(content->hints.zoomZones.count, 1);
    EXPECT_EQ(content->hints.zoomZones[0]->portal, zoomer);
    EXPECT_EQ(content->hints.zoomZones[0]->scene, hall);
    ASSERT_EQ(content->hints.tasks.count, 1) << "in the active scene a task's own hint is the task";
    EXPECT_EQ(content->hints.tasks[0], script->findTask("t_ask"));
    EXPECT_EQ(content->hints.elements.count, 0);

    // A scene the search has reached is not queued again; forced, no portal
    // is queued at all.
    content->clearHintQueues();
    // Marks the hall as reached by putting it in the visited queue, with no portal belonging to
    // it.
    content->queueHintPortal(content->hints.visited, nullptr, hall);
    hintPass();
    EXPECT_EQ(content->hints.locations.count, 0);
    content->clearHintQueues();
    hintPass(true);
    EXPECT_EQ(content->hints.locations.count, 0);
}

TEST_F(EventHandlerTest, HintPassOffersAnItemUseWhenTheItemIsReady)
{
    // A plain pass offers the use when the item is picked, not used up, and its count has reached
    // the total: 2 of 2 is offered, 1 of 2 is not. A forced pass offers it even with none of these
    // met.
    const struct {
        float picked, used, count, total;
        bool force, offered;
    } cases[] = {
        {1, 0, 2, 2, false, true},  {0, 0, 2, 2, false, false}, {1, 1, 2, 2, false, false},
        {1, 0, 1, 2, false, false}, {0, 1, 1, 2, true, true},
    };
    load("task t_use $door {\n on_use ^key {\n }\n}\n");
    for (const auto& c : cases) {
        key->picked.setNumber(c.picked);
        key->used.setNumber(c.used);
        key->count.setNumber(c.count);
        key->totalCount.setNumber(c.total);
        // Both lists are emptied, so an offer of the door or the key must come from this case's
        // pass.
        content->hints.elements.count = content->hints.items.count = 0;
        hintPass(c.force);
        EXPECT_EQ(offered(door), c.offered) << c.picked << c.used << c.count << c.total << c.force;
        if (c.offered && content->hints.items.count == 1)
            EXPECT_EQ(content->hints.items[0], key);
    }
}

TEST_F(EventHandlerTest, AnElementToUseIsTakeableBeforeAnyRegistration)
{
    NSceneElement* rod = element("rod");
    load("task t_lock $door {\n on_use $rod {\n }\n}\n");
    // The rod is a scene element, named with "$", and not an inventory item like "^key". Its marks
    // are 0 after loading, so it is the first tick of the enabled task that makes it takeable and
    // gives it the door as its target.
    script->findTask("t_lock")->state = 2;
    EXPECT_EQ(rod->takeableMark, 0);
    tick(1);
    EXPECT_EQ(rod->takeableMark, 1);
    EXPECT_EQ(rod->clickMark, 1);
    EXPECT_EQ(rod->takeTarget, door);
}

TEST_F(EventHandlerTest, AnItemsUseTargetsThroughTheInputPass)
{
    // The screen size is global and outlives the fixture, so it is kept here and put back at the
    // end.
    const float savedWidth = screenWidth, savedHeight = screenHeight;
    screenWidth = 64;
    screenHeight = 48;
    door->world.x = door->world.y = 10;
    door->world.w = door->world.h = 10;
    load("action t_use $door {\n on_use ^key {\n  add #used 1\n }\n}\n");
    script->findTask("t_use")->state = 2;
    // Puts the pointer at the door's own world position, so the input pass finds the door under
    // it.
    content->pointer = {10, 10};
    // "target" expects the door in the input slots, which needs a held item and the office as
    // active scene. "match" needs the item held or picked, in whichever scene is active. The
    // use-target mark and the link from key to door are expected in each case.
    const struct {
        VoScene* active;
        bool held, picked;
        bool target, match;
        const char* what;
    } cases[] = {
        {office, true, true, true, true, "held, in the active scene"},
        {hall, true, true, false, true, "held, the scene neither active nor the HUD"},
        {office, false, false, false, false, "not held: the use-target mark only"},
        {office, false, true, false, true, "not held, in the inventory: matched"},
    };
    for (const auto& c : cases) {
        content->activeScene = c.active;
        content->heldItem = c.held ? key : nullptr;
        key->picked.setNumber(c.picked ? 1 : 0);
        // Slots and targets from the previous case would hide a pass that sets nothing, and the
        // key's link to the door would not be known to come from this one.
        content->slots = VoContent::InputSlots();
        content->clearItemUseTargets();
        content->clicked = true;
        office->runScripts();
        EXPECT_EQ(content->slots.itemTarget == door, c.target) << c.what;
        EXPECT_EQ(content->slots.itemClick == door, c.target) << c.what;
        EXPECT_EQ(door->useTargetMark, 1) << c.what;
        EXPECT_EQ(door->useMatch, c.match ? 1 : 0) << c.what;
        ASSERT_EQ(key->linkedElements.count, 1) << c.what;
        EXPECT_EQ(key->linkedElements[0], door);
    }
    // The click the active scene found runs the handler in the tick's pass.
    content->activeScene = office;
    content->heldItem = key;
    content->slots = VoContent::InputSlots();
    content->clearItemUseTargets();
    // Order matters: this input pass puts the door in the slots, and the pass after it reads them
    // and runs the "on_use" block, once in total.
    office->runScripts();
    script->runTopBlock();
    EXPECT_EQ(num("#used"), 1);
    EXPECT_TRUE(content->slots.useHandled);
    content->clicked = false;
    content->heldItem = nullptr;
    screenWidth = savedWidth;
    screenHeight = savedHeight;
}

TEST_F(EventHandlerTest, DummyUseModesAndTheEndOfADragOutsideOne)
{
    load("fun &on_unique_dummy {\n add ##unique 1\n}\n", root->script);
    load("action t_lock $door {\n on_dummy_use {\n  add #dummy 1\n }\n on_end_move {\n  add #ended 1\n }\n}\n");
    VoScriptTask* lock = script->findTask("t_lock");
    lock->state = 2;
    const struct {
        const char* mode;  // "##unique_dummy"
        // How often the root's "&on_unique_dummy" must run: with the mode missing, 0 or 2 it runs
        // once, with 1 not at all. The element's own "on_dummy_use" block runs in each mode.
        float unique;
    } cases[] = {{nullptr, 1}, {"0", 1}, {"1", 0}, {"2", 1}};
    // The case without a mode has to come first, because the later ones set "##unique_dummy" and
    // nothing clears it between them.
    for (const auto& c : cases) {
        // Both counters start empty, so a value of 1 means one call in this pass. The root's is
        // read with 0 as the value for unset, which is what mode 1 expects.
        var("##unique", root->script)->clear();
        var("#dummy")->clear();
        if (c.mode)
            var("##unique_dummy", root->script)->setNumber(std::strtof(c.mode, nullptr));
        content->slots.useClick = door;
        script->runTopBlock();
        content->slots.useClick = nullptr;
        EXPECT_EQ(num("#dummy"), 1) << (c.mode ? c.mode : "missing");
        EXPECT_EQ(script_test::numberOf(var("##unique", root->script), 0), c.unique) << (c.mode ? c.mode : "missing");
        EXPECT_FALSE(content->uniqueDummy);
    }
    // A held item: no dummy use.
    var("#dummy")->clear();
    // The same click as above but with the key in hand, so the missing "#dummy" is due to the held
    // item alone.
    content->heldItem = key;
    content->slots.useClick = door;
    script->runTopBlock();
    content->slots.useClick = nullptr;
    content->heldItem = nullptr;
    EXPECT_TRUE(var("#dummy")->isNone());

    // Outside a drag (a save, a zoom zone opening) the element's end-of-drag
    // handlers run once, for this element only.
    NSceneElement* other = element("other");
    // No task belongs to this element, so the call must not reach the door's handler.
    other->runEndMoveHandlers();
    EXPECT_TRUE(var("#ended")->isNone());
    door->runEndMoveHandlers();
    EXPECT_EQ(num("#ended"), 1);
    // The call must leave neither a released element nor a current task behind for the next pass
    // to pick up.
    EXPECT_EQ(content->slots.releasedElement, nullptr);
    EXPECT_EQ(content->currentTask, nullptr);
}
