// The hint searches against small fixture contents built on the test
// content: what a hint request publishes in the hud's cells, the glitter
// request's choice, the journal's location check, and the bar's scroll native.

#include "ScriptRunFixture.h"

#include "KRandomSource.h"
#include "VoSceneElementHoInfo.h"
#include "VoSceneHo.h"

namespace {

// Each test builds a small world around office in a fixed order: scenes and elements first, then
// one loadAll, then the script variables that steer the search. Results are read back from
// variables of the hud's script, so the tests check what a script would see as well as the
// content's own state.
class HintSearchTest : public ScriptRunFixture {
protected:
    // Office is both the active and the main scene, so a search starts there unless a test moves
    // it. The hud is a scene of its own because the hint results are read from its script.
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        hud = addScene("hud");
        content->hudScene = hud;
        content->activeScene = office;
        content->mainScene = office;
        content->bindContentNatives();
    }

    void TearDown() override
    {
        for (VoSceneHOItem* item : hoItems)
            delete item;
        ScriptRunFixture::TearDown();
    }

    // A zoom zone is given its location as parent; a location of its own has none.
    VoScene* scene(const char* name, VoScene* parent = nullptr, bool zoomZone = false)
    {
        VoScene* s = addScene(name);
        s->parent = parent;
        s->zoomZone = zoomZone ? 1 : 0;
        return s;
    }

    // Binding "$name" to the element's own value is what lets a task text naming $name find this
    // element, so elements have to be made before loadAll.
    NSceneElement* element(VoScene* s, const char* name)
    {
        NSceneElement* e = s->addElement(name);
        s->script->findVariable((std::string("$") + name).c_str(), &e->selfValue);
        return e;
    }

    // A task on element name of scene s with one handler.
    static std::string task(const char* name, const char* handler)
    {
        // The handler's body stays empty because the search depends on which handler a task has.
        // For example, task("pen", "on_pick") gives "task t_pen $pen" with one empty on_pick
        // block.
        return std::string("task t_") + name + " $" + name + " {\n " + handler + " {\n }\n}\n";
    }

    // Scripts are loaded last; every task is then enabled.
    void loadAll(const std::vector<std::pair<VoScene*, std::string>>& scripts)
    {
        for (const auto& s : scripts)
            load(s.second.c_str(), s.first->script);
        // The walk covers the content's scenes and not the list passed in, and it comes after the
        // last load, so no task loaded here is left out. State 2 is the enabled state.
        for (VoScene* s : content->scenes)
            for (VoScriptTask* t : s->script->tasks)
                t->state = 2;
    }

    NValue* hudVar(const char* name) { return hud->script->findVariable(name)->value; }
    // The fallback -1 matches none of the expected values, so a cell without a number fails the
    // comparison instead of passing as a result.
    float shown() { return script_test::numberOf(hudVar("#hint_shown"), -1); }
    void* pointerOf(const char* name)
    {
        const NValue* v = hudVar(name);
        // The pointer is read just for kinds that carry one. Nothing, a number or a text gives
        // null, so an unset cell compares equal to nullptr.
        return v->kind == NVALUE_NONE || v->kind == NVALUE_NUMBER || v->kind == NVALUE_STRING ? nullptr
                                                                                            : v->pointer;
    }

    VoScene* hud = nullptr;
    // Items appended to a hidden-object scene are also kept here, because TearDown is what deletes
    // them.
    std::vector<VoSceneHOItem*> hoItems;
};

}  // namespace

// As the rows show, "#hint_shown" is 1 when the next step lies in the current location, 2 when it
// leads to another scene and 3 when all there is to offer is a task. The element published is the
// first step from where the player stands, not the final goal.
TEST_F(HintSearchTest, RequestPublishesWhereTheNextThingLies)
{
    enum Fixture { PORTAL_TO_SHOP, ZOOM_ZONE, ONLY_A_TASK, FORCED_SCENE, SKIPPABLE_MINI_GAME, ZOOM_ZONES_LOOP };
    const struct {
        Fixture fixture;
        const char* label;
        float shown;
        const char* element;  // scene:element expected in "#hint_element"
        // Null means that the row does not check "#hint_scene", not that the cell must be empty.
        const char* hintScene;
    } cases[] = {
        {PORTAL_TO_SHOP, "a portal to a shop with a pickable element", 2, "office:to_shop", "shop"},
        {ZOOM_ZONE, "a pickable element in a zoom zone of the location", 1, "office:zoomer", nullptr},
        {ONLY_A_TASK, "only an on_hint task", 3, nullptr, nullptr},
        {FORCED_SCENE, "a forced scene no portal reaches", 2, "hud:cellar", "cellar"},
        {SKIPPABLE_MINI_GAME, "a mini-game behind a portal that can be skipped", 2, "office:to_mg", "mg"},
        {ZOOM_ZONES_LOOP, "two zoom zones opening each other (one itself)", 1, "office:zoomer", nullptr},
    };
    // Each row needs a world without the previous row's scenes, so the fixture is torn down and
    // set up again. The framework's own SetUp is undone by the first TearDown here, and its final
    // TearDown matches the last row's SetUp.
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        switch (c.fixture) {
        // Office has nothing to pick up itself, so the search must pass the portal to reach the
        // coin. The hint is then the portal element to_shop, with the shop as hint scene.
        case PORTAL_TO_SHOP: {
            VoScene* shop = scene("shop");
            element(office, "to_shop")->portalScene = shop;
            element(shop, "coin");
            loadAll({{office, task("to_shop", "on_goto")}, {shop, task("coin", "on_pick")}});
            break;
        }
        // The pen lies in the zoom zone, but the player has to open that first, so zoomer is
        // expected and not pen. The value is 1 because a zoom zone still belongs to its location.
        case ZOOM_ZONE: {
            VoScene* desk = scene("desk", office, true);
            element(office, "zoomer")->zoomZoneScene = desk;
            element(desk, "pen");
            loadAll({{office, task("zoomer", "on_goto")}, {desk, task("pen", "on_pick")}});
            break;
        }
        // The task has no handler for picking or going, so no element can be offered and
        // "#hint_element" points at the task itself.
        case ONLY_A_TASK:
            loadAll({{office, "task t_ask $door {\n on_hint {\n }\n}\n"}});
            break;
        // No element has the cellar as its portal scene. The flag in the cellar's own script makes
        // it a target, and the element published is the hud's one with the same name as the scene.
        case FORCED_SCENE: {
            VoScene* cellar = scene("cellar");
            element(hud, "cellar");
            element(cellar, "crate");
            loadAll({{cellar, task("crate", "on_pick")}});
            cellar->script->findVariable("#is_forced_to_hint_scene")->value->setNumber(1);
            break;
        }
        // The piece has no task, so nothing in the mini-game can be picked. It is "#skip_enabled"
        // that makes the scene worth a hint, and the portal to it is the element shown.
        case SKIPPABLE_MINI_GAME: {
            VoScene* mg = scene("mg");
            mg->miniGame = 1;
            element(office, "to_mg")->portalScene = mg;
            element(mg, "piece");
            loadAll({{office, task("to_mg", "on_goto")}});
            mg->script->findVariable("#skip_enabled")->value->setNumber(1);
            break;
        }
        // Zone za leads to zb and to itself, and zb leads back to za, while the pen lies in zb. A
        // search that did not remember the zones it had seen would go round for ever; the expected
        // answer is still zoomer, the first step from office.
        case ZOOM_ZONES_LOOP: {
            VoScene* a = scene("za", office, true);
            VoScene* b = scene("zb", office, true);
            element(office, "zoomer")->zoomZoneScene = a;
            element(a, "to_b")->zoomZoneScene = b;
            element(a, "to_a")->zoomZoneScene = a;
            element(b, "back")->zoomZoneScene = a;
            element(b, "pen");
            loadAll({{office, task("zoomer", "on_goto")},
                     {a, task("to_b", "on_goto") + task("to_a", "on_goto")},
                     {b, task("back", "on_goto") + task("pen", "on_pick")}});
            break;
        }
        }
        content->requestHint();
        EXPECT_EQ(shown(), c.shown) << c.label;
        if (c.element) {
            const std::string where = c.element;
            // For "office:to_shop" the colon is at 6, so the scene is "office" and the element
            // name starts at 7. The scene's name is interned before the lookup.
            const size_t colon = where.find(':');
            VoScene* s = content->findScene(theEngine->intern(where.substr(0, colon).c_str()));
            ASSERT_NE(s, nullptr) << c.label;
            EXPECT_EQ(pointerOf("#hint_element"), s->findElement(where.substr(colon + 1).c_str())) << c.label;
        }
        if (c.fixture == ONLY_A_TASK) {
            EXPECT_EQ(pointerOf("#hint_element"), script->findTask("t_ask")) << c.label;
        }
        if (c.hintScene) {
            EXPECT_EQ(pointerOf("#hint_scene"), content->findScene(theEngine->intern(c.hintScene))) << c.label;
        }
        EXPECT_EQ(content->hints.visited.count + content->hints.zoomZones.count + content->hints.locations.count, 0)
            << c.label << ": the queues end empty";
        // The flag must be down again after the request: a sweep made while it is up offers
        // elements instead of running their handlers.
        EXPECT_FALSE(content->hintPass) << c.label;
    }
}

// Three items lie in the scene: one already found, one disabled and one still to be found. The
// exit has a working on_goto task as well, so the test also shows that the portal is not taken as
// the hint.
TEST_F(HintSearchTest, AHiddenObjectLocationPointsAtItsFirstLiveItem)
{
    // The scene is created directly because the test needs the items and records of VoSceneHo,
    // which the scene() helper's plain VoScene pointer does not offer.
    VoSceneHo* ho = new VoSceneHo(content);
    ho->setName("ho_room");
    content->addScene(ho);
    VoScene* shop = scene("shop");
    content->activeScene = content->mainScene = ho;
    NSceneElement* found = ho->addElement("found_cup");
    NSceneElement* blocked = ho->addElement("blocked_cup");
    NSceneElement* live = ho->addElement("spoon");
    NSceneElement* exit = ho->addElement("exit");
    ho->script->findVariable("$exit", &exit->selfValue);
    exit->portalScene = shop;
    // The expected element comes last on purpose: a search that ignored either flag would stop at
    // one of the two rows before it.
    struct Row {
        NSceneElement* e;
        bool found, enabled;
    } rows[] = {{found, true, true}, {blocked, false, false}, {live, false, true}};
    for (const Row& r : rows) {
        VoSceneHOItem* item = new VoSceneHOItem();
        hoItems.push_back(item);
        item->enabled = r.enabled;
        ho->items.append(item);
        // The record ties an element to its item. Whether it was found is kept in the record,
        // whether it can be found in the item, so both have to be filled in.
        VoSceneElementHoInfo* record = ho->recordFor(r.e);
        record->item = item;
        record->found = r.found;
    }
    loadAll({{ho, task("exit", "on_goto")}});
    content->requestHint();
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(pointerOf("#hint_element"), live);
    EXPECT_EQ(pointerOf("#hint_scene"), nullptr) << "the search never leaves the location";
    ho->items.count = 0;  // the fixture owns the items
}

// With two candidates, no repeats means that the choice must alternate between cup and saucer for
// all twenty requests.
TEST_F(HintSearchTest, GlitterNeverRepeatsWhenThereIsAChoice)
{
    element(office, "cup");
    element(office, "saucer");
    loadAll({{office, task("cup", "on_pick") + task("saucer", "on_pick")}});
    // A fixed seed gives the same sequence of choices on each run, so a failure can be repeated.
    KRandomSource::seed(7);
    // Null cannot count as a repeat in the first round, because the choice is asserted to be
    // non-null before it is compared.
    void* last = nullptr;
    int repeats = 0;
    for (int i = 0; i < 20; i++) {
        content->requestGlitterHint();
        void* now = pointerOf("#hint_glitter_element");
        ASSERT_NE(now, nullptr);
        repeats += now == last;
        last = now;
    }
    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(script_test::numberOf(hudVar("#hint_for_glitter"), 0), 1);

    // With one candidate it is chosen every time.
    TearDown();
    // A new fixture drops the saucer, leaving the cup as the single candidate; here the repeat is
    // wanted, since refusing it would leave no glitter at all.
    SetUp();
    NSceneElement* cup = element(office, "cup");
    loadAll({{office, task("cup", "on_pick")}});
    for (int i = 0; i < 3; i++) {
        content->requestGlitterHint();
        EXPECT_EQ(pointerOf("#hint_glitter_element"), cup);
    }
}

// The attic gives 0 because its zoom zone chest holds a doll to pick. The cellar gives -1: the
// coin lies behind a portal, and the check does not follow it. A name that belongs to no scene
// gives -1 too.
TEST_F(HintSearchTest, LocationCheckSearchesOnlyWhatLiesWithin)
{
    VoScene* attic = scene("attic");
    VoScene* chest = scene("chest", attic, true);
    VoScene* cellar = scene("cellar");
    VoScene* shop = scene("shop");
    element(attic, "lid")->zoomZoneScene = chest;
    element(chest, "doll");
    element(cellar, "to_shop")->portalScene = shop;
    element(shop, "coin");
    loadAll({{attic, task("lid", "on_goto")},
             {chest, task("doll", "on_pick")},
             {cellar, task("to_shop", "on_goto")},
             {shop, task("coin", "on_pick")}});
    const struct {
        const char* location;
        float state;
    } cases[] = {{"attic", 0}, {"cellar", -1}, {"nowhere", -1}};
    for (const auto& c : cases) {
        // The check takes its input from one root variable and leaves its answer in another, so
        // the name has to be set before the call.
        root->script->findVariable("##check_location_name")->value->setString(theEngine->intern(c.location));
        content->checkLocationTasks();
        EXPECT_EQ(num("##location_tasks_state", root->script), c.state) << c.location;
    }
}

TEST_F(HintSearchTest, ScrollInventoryCutsTheTargetAndPacesTheScroll)
{
    // The first call moves the target to 2, as 2.9 loses its fraction. The second then has four
    // slots to cover, and 4 times 0.025 gives the step of 0.1.
    load("init {\n call &&scroll_inventory 2.9\n call &&scroll_inventory 6\n}\n");
    EXPECT_EQ(content->scrollIndex, 6);
    EXPECT_FLOAT_EQ(content->scrollStep, 0.1f) << "0.025 a slot, from 2 to 6";
    // Called by the engine, without a statement, it reads no argument.
    root->script->findFunction("scroll_inventory")->call(true, nullptr);
    EXPECT_EQ(content->scrollIndex, 6);
}
