// Hidden-object pick-up with records the test attaches: a find and its
// flying partner, a second find, taking a second object, a placement, and
// the ways a taken object goes back (Escape, right click, a drop, a
// miss-click); and the drag modes of a pressed element with bounds.

#include "SceneTest.h"

#include "VoScriptRecords.h"
#include "VoSceneElementHoInfo.h"
#include "VoTexture.h"

#include <memory>

using namespace vo_scene_test;

namespace {

// "function:element" for every hidden-object function the scene ran, with
// the element "#ho_found_object" held at the call.
std::vector<std::string>& calls()
{
    // Native callbacks are plain functions without access to the fixture, so they share this one
    // log. SetUp empties it, and tests empty it again before a step whose calls they want to see
    // alone.
    static std::vector<std::string> c;
    return c;
}

// A callback pointer carries no data of its own, so the logged name is a template argument and
// each name gets a separate function.
template <const char* Name>
void record(VoScript* script, VoScriptCommand*)
{
    // The variable is looked up in the script that runs the function. The root's script holds no
    // element there, so a call through the root is logged with "-". The kind is checked before the
    // value is read as an element.
    NValue* v = script->findVariable("#ho_found_object")->value;
    NSceneElement* e = v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
    calls().push_back(std::string(Name) + ":" + (e && e->name ? e->name : "-"));
}

// A string literal cannot be a template argument, but a named array with static storage can, so
// the names are arrays here.
constexpr char kFound[] = "ho_found";
constexpr char kTake[] = "ho_take";
constexpr char kUntake[] = "ho_untake";
constexpr char kPlaced[] = "ho_placed";
constexpr char kUntakeElement[] = "on_untake_element";
constexpr char kPreMove[] = "pre_process_move";

// The service lambda in SetUp captures nothing and reaches the current test's content through this
// pointer, which SetUp sets anew for each test.
VoContent*& theContent()
{
    static VoContent* c = nullptr;
    return c;
}

// The room has two kinds of object. The key has a flying partner and no target, so picking it up
// is a find; the cup and the vase have a target, so picking them up takes them onto the pointer
// until they are placed or put back. The struct leaves its members public for the plain functions
// in the tests' tables, which get the fixture as a pointer.
struct PickUp : SceneTest {
    // The cases' functions reach the engine and the content.
    using SceneTest::content;
    using SceneTest::engine;
    VoScene* s = nullptr;
    // The scene "game" stands for the root: its on_untake_element is called when a taken element
    // without a record goes back.
    VoScene* root = nullptr;
    // The records point at these items. The key and its partner share keyItem, so both records see
    // the same enabled flag and found count.
    VoSceneHOItem keyItem, cupItem, vaseItem;
    // The elements hold bare pointers to these records. The fixture owns them, and as its members
    // outlive TearDown, the records are still there while the scenes are taken down.
    std::vector<std::unique_ptr<VoSceneElementHoInfo>> records;

    void SetUp() override
    {
        SceneTest::SetUp();
        calls().clear();
        theContent() = content;
        VoSceneServices::contentElement = [](VoContent*, int which) -> NSceneElement* {
            if (which == VoSceneServices::kTaken)
                return theContent()->takenElement;
            return which == VoSceneServices::kHovered ? hovered() : nullptr;
        };
        // The pictures are on disk before the scenes that name them are loaded. Separate files for
        // key, partner, cup and vase let refs tell which one is held.
        for (const char* p : {"key", "picked", "cup", "vase", "plain"})
            writeSolidPng(std::string("data/s/") + p + ".png", 4, 4, {255, 0, 0, 255});
        root = loadScene("game", "");
        root->script->findFunction("on_untake_element")->nativeCallback = &record<kUntakeElement>;
        // The last argument of picture is the depth. The partner's 3 is the value the find test
        // later expects in savedDepth.
        s = loadScene("ho_room", picture("top", "plain.png", 5, 5, 4, 4, 7) + picture("ho_key", "key.png", 10, 10, 4, 4) +
                                     picture("picked_ho_key", "picked.png", 10, 10, 4, 4, 3) +
                                     picture("ho_cup", "cup.png", 20, 10, 4, 4) +
                                     picture("target_ho_cup", "plain.png", 40, 10, 4, 4) +
                                     picture("ho_vase", "vase.png", 30, 10, 4, 4) +
                                     picture("target_ho_vase", "plain.png", 50, 10, 4, 4) +
                                     picture("plain", "plain.png", 30, 30, 4, 4));
        s->hiddenObject = 1;
        content->activeScene = content->mainScene = s;
        const struct {
            const char* name;
            VoScriptFunction::NativeCallback callback;
        } functions[] = {{"ho_found", &record<kFound>},
                         {"ho_take", &record<kTake>},
                         {"ho_untake", &record<kUntake>},
                         {"ho_placed", &record<kPlaced>}};
        // The recorder takes the place of the scene's own functions, so a test sees which ones the
        // engine calls and in what order.
        for (const auto& f : functions)
            s->script->findFunction(f.name)->nativeCallback = f.callback;
        // The result is not used: looking the variable up creates it, so that it exists before the
        // first pick-up.
        s->script->findVariable("#ho_found_object");

        // An item that is not enabled makes pickUp do nothing, so the tests need this as their
        // starting point.
        for (VoSceneHOItem* i : {&keyItem, &cupItem, &vaseItem})
            i->enabled = true;
        attach("ho_key", &keyItem, "picked_ho_key", nullptr);
        attach("picked_ho_key", &keyItem, nullptr, nullptr);
        attach("ho_cup", &cupItem, nullptr, "target_ho_cup");
        attach("ho_vase", &vaseItem, nullptr, "target_ho_vase");
        // The partner shares the key's place and stays hidden until a find sends it flying.
        element(s, "picked_ho_key")->visible = 0;
        s->openResources();
        s->update();
    }

    // The taken object and the hold on its picture are given up first, while the content and the
    // scenes still exist; a test may end with an object on the pointer.
    void TearDown() override
    {
        content->takenElement = nullptr;
        content->unlockTakenElementImage();
        SceneTest::TearDown();
    }

    void attach(const char* name, VoSceneHOItem* item, const char* partner, const char* target)
    {
        NSceneElement* e = element(s, name);
        // The vector may move its entries when it grows, but the records themselves stay where
        // they are, so the pointers given to earlier elements remain good.
        records.push_back(std::make_unique<VoSceneElementHoInfo>());
        VoSceneElementHoInfo* r = records.back().get();
        // The reset comes before the links are set and also passes the screen size, which later
        // shows up as the right and bottom of the partner's flight box.
        r->reset(e, screenWidth, screenHeight);
        r->item = item;
        if (partner)
            r->partner = element(s, partner);
        if (target)
            r->target = element(s, target);
        e->hoInfo = r;
    }

    NSceneElement* el(const char* name) { return element(s, name); }
    void ticks(int n)
    {
        // The elements are updated directly and not through the scene, so one round moves their
        // fades on by exactly one tick without the rest of the scene's work.
        for (int i = 0; i < n; i++)
            for (NSceneElement* e : s->mainGroup.members)
                e->update();
    }
    // Tests compare this with a count taken beforehand, because other holders of the same picture
    // make the absolute number meaningless. Reading it leaves the count as it was.
    int refs(const char* picture) { return engine->resources->getTexture(picture, true)->referenceCount; }
    // An alpha that is not a number gives -1, which no expected fade value can match.
    static float alpha(NSceneElement* e) { return e->alpha.isNumber() ? e->alpha.number : -1; }
};

}  // namespace

TEST_F(PickUp, FindStartsThePartnerAndASecondFindChangesNothing)
{
    NSceneElement* key = el("ho_key");
    NSceneElement* partner = el("picked_ho_key");
    // The count starts at 2 to show that a successful find forgives earlier clicks on nothing.
    content->overclickCount = 2;
    key->pickUp();
    EXPECT_EQ(content->overclickCount, 0);
    ASSERT_EQ(calls(), std::vector<std::string>{"ho_found:ho_key"});
    EXPECT_TRUE(key->hoInfo->found);
    EXPECT_TRUE(key->hoInfo->picked);
    EXPECT_EQ(key->hoInfo->foundOrder, 1);
    EXPECT_EQ(keyItem.foundCount, 1);
    EXPECT_EQ(key->saveFlag, 1);
    EXPECT_EQ(content->takenElement, nullptr) << "no target: found, not taken";

    // The partner flies above the topmost element, its depth saved.
    VoSceneElementHoInfo* flight = partner->hoInfo;
    EXPECT_TRUE(flight->flying);
    EXPECT_EQ(flight->animCounter, -70);
    EXPECT_EQ(flight->boxRight, screenWidth);
    EXPECT_EQ(flight->boxBottom, screenHeight);
    // The depth saved on the key is the partner's own, 3, since the partner is about to be lifted
    // by an override.
    EXPECT_EQ(key->savedDepth, 3);
    EXPECT_EQ(partner->depthOverride, 1);
    // A lower depth is nearer to the viewer, so one less than that of the first member puts the
    // partner in front.
    EXPECT_EQ(partner->overrideDepth, s->mainGroup.members[0]->worldDepth - 1);

    // It fades in over 20 ticks.
    ticks(10);
    // 10 of the 20 ticks give an alpha of 0.5.
    EXPECT_NEAR(alpha(partner), 0.5f, 1e-4);
    ticks(10);
    EXPECT_NEAR(alpha(partner), 1.0f, 1e-4);

    // Both ways into a find are tried. The found flag stops them before a second call, a higher
    // item count or a new place in the order.
    key->pickUp();
    key->markFound();
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(keyItem.foundCount, 1);
    EXPECT_EQ(key->hoInfo->foundOrder, 1);
}

TEST_F(PickUp, NothingHappensWithoutAnEnabledItem)
{
    // The cases build on each other and are not undone, so their order matters: the second reaches
    // the item through hoInfo, which the third sets to null.
    const struct {
        const char* what;
        void (*spoil)(PickUp*);
    } cases[] = {
        {"item disabled", [](PickUp* t) { t->keyItem.enabled = false; }},
        {"no item", [](PickUp* t) { t->el("ho_key")->hoInfo->item = nullptr; }},
        {"no record", [](PickUp* t) { t->el("ho_key")->hoInfo = nullptr; }},
    };
    for (const auto& c : cases) {
        c.spoil(this);
        content->overclickCount = 2;
        el("ho_key")->pickUp();
        EXPECT_TRUE(calls().empty()) << c.what;
        // The count keeps its 2, so a refused pick-up does not clear it as a find or a take would.
        EXPECT_EQ(content->overclickCount, 2) << c.what;
        EXPECT_EQ(keyItem.foundCount, 0) << c.what;
    }
}

TEST_F(PickUp, TakingASecondObjectPutsTheFirstBack)
{
    NSceneElement* cup = el("ho_cup");
    NSceneElement* vase = el("ho_vase");
    // The counts are read before anything is taken. A taken object's picture gets one extra
    // reference, which keeps it loaded for drawing on the pointer after the element has faded out.
    const int cupRefs = refs("data/s/cup.png"), vaseRefs = refs("data/s/vase.png");
    cup->pickUp();
    EXPECT_EQ(content->takenElement, cup);
    EXPECT_EQ(refs("data/s/cup.png"), cupRefs + 1) << "the taken object's picture is held";
    EXPECT_EQ(calls(), std::vector<std::string>{"ho_take:ho_cup"});
    EXPECT_FALSE(cup->hoInfo->found);
    ticks(5);
    EXPECT_EQ(cup->visible, 0) << "faded out over 5 ticks";

    // The first object is put back before the second is taken, as the order of the log shows, and
    // the extra reference moves from the cup's picture to the vase's.
    vase->pickUp();
    EXPECT_EQ(content->takenElement, vase);
    EXPECT_EQ(calls(), (std::vector<std::string>{"ho_take:ho_cup", "ho_untake:ho_cup", "ho_take:ho_vase"}));
    EXPECT_EQ(refs("data/s/cup.png"), cupRefs);
    EXPECT_EQ(refs("data/s/vase.png"), vaseRefs + 1);
    EXPECT_EQ(cup->visible, 1);
    // Fading back starts from 0, so 2 of 5 ticks give 0.4.
    ticks(2);
    EXPECT_NEAR(alpha(cup), 0.4f, 1e-4);
    ticks(3);
    EXPECT_NEAR(alpha(cup), 1.0f, 1e-4) << "back over 5 ticks";

    // Taking the same object again keeps it on the pointer, faded out.
    calls().clear();
    // Taking the object that is already held calls ho_take again but no ho_untake, and its picture
    // must not get a second reference, which a single release would leave behind.
    vase->pickUp();
    EXPECT_EQ(content->takenElement, vase);
    EXPECT_EQ(calls(), std::vector<std::string>{"ho_take:ho_vase"});
    EXPECT_EQ(refs("data/s/vase.png"), vaseRefs + 1);
}

TEST_F(PickUp, PlacementOnItsTargetPlacesWithoutAFind)
{
    NSceneElement* vase = el("ho_vase");
    const int vaseRefs = refs("data/s/vase.png");
    // The vase is on the pointer when markFound is called, and its target is visible, so the call
    // counts as a placement: it clears takenElement, releases the picture and hides the vase.
    vase->pickUp();
    calls().clear();
    content->slots.useHandled = false;
    vase->markFound();
    EXPECT_EQ(calls(), std::vector<std::string>{"ho_placed:ho_vase"});
    // This tells the rest of the input handling that the click has been used.
    EXPECT_TRUE(content->slots.useHandled);
    EXPECT_EQ(content->takenElement, nullptr);
    EXPECT_EQ(refs("data/s/vase.png"), vaseRefs);
    EXPECT_EQ(vase->visible, 0);
    EXPECT_FALSE(vase->hoInfo->found);
    // A placement leaves the item's found count at 0; found and placed are separate results.
    EXPECT_EQ(vaseItem.foundCount, 0);

    // A hidden target does not take it: the object is found instead.
    NSceneElement* cup = el("ho_cup");
    // The same markFound call takes the other branch here because of the target's visibility
    // alone, and now the item's count goes up.
    el("target_ho_cup")->visible = 0;
    calls().clear();
    cup->markFound();
    EXPECT_EQ(calls(), std::vector<std::string>{"ho_found:ho_cup"});
    EXPECT_TRUE(cup->hoInfo->found);
    EXPECT_EQ(cupItem.foundCount, 1);
}

TEST_F(PickUp, TakenObjectGoesBack)
{
    // Each act makes one event happen and returns whether the object is expected to go back. Where
    // the handler's own result is returned, as with the right click under #no_hud_input, that
    // result is checked along with the state.
    const struct {
        const char* what;
        bool (*act)(PickUp*);  // false: the taken object stays
    } cases[] = {
        {"Escape", [](PickUp* t) { t->engine->keyPressed[24] = 1; t->content->handleEscape(); return true; }},
        {"Escape while busy is ignored",
         [](PickUp* t) {
             // While busy the key press is left unhandled, so the case clears it by hand;
             // otherwise it would still be pending in the cases that follow.
             t->content->busy = true;
             t->engine->keyPressed[24] = 1;
             t->content->handleEscape();
             t->content->busy = false;
             t->engine->keyPressed[24] = 0;
             return false;
         }},
        {"right click", [](PickUp* t) { t->engine->buttonPressed[1] = 1; t->content->handleHudInput(); return true; }},
        {"right click under #no_hud_input",
         [](PickUp* t) {
             // The scene's variable turns the right click off for the HUD. The button is cleared
             // by hand afterwards, since the handler has not used it.
             t->s->noHudInput->setNumber(1);
             t->engine->buttonPressed[1] = 1;
             const bool consumed = t->content->handleHudInput();
             t->s->noHudInput->clear();
             t->engine->buttonPressed[1] = 0;
             return consumed;
         }},
        {"a click nothing took, in its scene",
         [](PickUp* t) {
             // The drop uses up the click, so nothing handled later in the tick sees it.
             t->content->clicked = true;
             EXPECT_TRUE(t->content->dropTakenElement(t->s));
             EXPECT_FALSE(t->content->clicked);
             return true;
         }},
        {"a click nothing took, in another scene",
         [](PickUp* t) {
             // A true result does not mean that the object went back. For a scene other than the
             // object's own, the click and the taken object both stay, and so the case returns
             // false.
             t->content->clicked = true;
             EXPECT_TRUE(t->content->dropTakenElement(t->root));
             EXPECT_TRUE(t->content->clicked);
             t->content->clicked = false;
             return false;
         }},
        {"no click", [](PickUp* t) { return t->content->dropTakenElement(t->s); }},
        {"a miss-click",
         [](PickUp* t) {
             t->content->missClickPending = true;
             t->content->handleMissClick();
             return true;
         }},
    };
    NSceneElement* cup = el("ho_cup");
    const int cupRefs = refs("data/s/cup.png");
    // Each round takes the cup afresh and has to end with nothing taken and the picture count back
    // at cupRefs, or the next round would start with a different log and count.
    for (const auto& c : cases) {
        calls().clear();
        cup->pickUp();
        ASSERT_EQ(content->takenElement, cup) << c.what;
        const bool back = c.act(this);
        if (back) {
            EXPECT_EQ(content->takenElement, nullptr) << c.what;
            EXPECT_EQ(calls(), (std::vector<std::string>{"ho_take:ho_cup", "ho_untake:ho_cup"})) << c.what;
            EXPECT_EQ(refs("data/s/cup.png"), cupRefs) << c.what;
        } else {
            EXPECT_EQ(content->takenElement, cup) << c.what;
            EXPECT_EQ(calls(), std::vector<std::string>{"ho_take:ho_cup"}) << c.what;
            // The events that left the object on the pointer need this explicit return before the
            // next case.
            content->putBackTakenElement();
        }
    }
}

TEST_F(PickUp, ElementWithoutARecordGoesBackThroughTheRoot)
{
    NSceneElement* plain = el("plain");
    // The element is set by hand because pickUp does nothing without a record. With no record
    // there is no ho_untake for it, and the call goes to the root's function.
    content->takenElement = plain;
    content->lockTakenElementImage();
    content->putBackTakenElement();
    EXPECT_EQ(calls(), std::vector<std::string>{"on_untake_element:-"});
    EXPECT_EQ(content->takenElement, nullptr);
    // A second unlock releases nothing more.
    const int before = refs("data/s/plain.png");
    // The picture was already released when the element went back, so a repeated unlock must leave
    // the count alone. TearDown relies on this, as it unlocks after every test.
    content->unlockTakenElementImage();
    EXPECT_EQ(refs("data/s/plain.png"), before);
}

// The partner's picture is held in a hidden-object scene, the object's own
// elsewhere.
TEST_F(PickUp, TakenPictureIsThePartnersInAHiddenObjectScene)
{
    NSceneElement* key = el("ho_key");
    // With 1 the partner's picture gains a reference and the key's own does not; with 0 it is the
    // other way round. Both counts are read again in each round, before the lock.
    for (const uint8_t ho : {uint8_t(1), uint8_t(0)}) {
        s->hiddenObject = ho;
        const int partnerRefs = refs("data/s/picked.png"), ownRefs = refs("data/s/key.png");
        content->takenElement = key;
        content->lockTakenElementImage();
        EXPECT_EQ(refs("data/s/picked.png"), partnerRefs + (ho ? 1 : 0)) << int(ho);
        EXPECT_EQ(refs("data/s/key.png"), ownRefs + (ho ? 0 : 1)) << int(ho);
        content->unlockTakenElementImage();
        content->takenElement = nullptr;
        EXPECT_EQ(refs("data/s/picked.png"), partnerRefs);
        EXPECT_EQ(refs("data/s/key.png"), ownRefs);
    }
}

TEST_F(PickUp, TheSearchsDeltaOffsetsTheTakenObjectOnThePointer)
{
    // The variable's name is built from the element's: ho_key reads #ho_key_delta. The value is
    // looked up at each call and not remembered, so the first answer of 0 does not hide the 7 set
    // afterwards.
    NSceneElement* key = el("ho_key");
    EXPECT_EQ(content->takenElementDelta(key), 0.0f) << "the scene has no such variable yet";
    // Set after the object was first drawn, as a script may.
    s->script->findVariable("#ho_key_delta")->value->setNumber(7);
    EXPECT_EQ(content->takenElementDelta(key), 7.0f);
    EXPECT_EQ(content->takenElementDelta(el("ho_cup")), 0.0f) << "each object its own";
    // A string in the variable counts as no offset and gives 0.
    s->script->findVariable("#ho_key_delta")->value->setString(engine->intern("far"));
    EXPECT_EQ(content->takenElementDelta(key), 0.0f) << "only a number counts";
    s->script->findVariable("#ho_key_delta")->value->setNumber(7);
    // The variable still holds 7 here, so the 0 comes from the scene's kind alone.
    s->hiddenObject = 0;
    EXPECT_EQ(content->takenElementDelta(key), 0.0f) << "only a hidden-object scene's";
    s->hiddenObject = 1;
}

// A 40 x 20 rail centred on (32, 24) bounds x to 12..52 and y to 14..34.
TEST_F(PickUp, DragModesOfAPressedElement)
{
    VoScene* d = loadScene("drag", picture("rail", "plain.png", 32, 24, 40, 20) +
                                       picture("knob", "plain.png", 30, 24, 4, 4));
    d->script->findFunction("pre_process_move")->nativeCallback = &record<kPreMove>;
    d->update();
    // The knob is dragged and the rail only supplies the limits, from its own position and size.
    NSceneElement* knob = element(d, "knob");
    knob->dragBounds = element(d, "rail");
    // Mode 0 follows both axes within the bounds, 1 moves x alone and keeps y at 24, 3 moves y
    // alone and keeps x at 30, and 2 ignores the bounds. In the first case the pointer (60, 10) is
    // clamped to (52, 14).
    const struct {
        uint8_t mode;
        float px, py;
        float x, y;
    } cases[] = {
        {0, 60, 10, 52, 14}, {0, 20, 40, 20, 34}, {0, 30, 20, 30, 20},
        {1, 40, 5, 40, 24},  {1, 0, 30, 12, 24},
        {3, 60, 30, 30, 30}, {3, 5, 0, 30, 14},
        {2, 60, 5, 60, 5},
    };
    for (const auto& c : cases) {
        calls().clear();
        knob->dragMode = c.mode;
        // The press is set up by hand as if it had just begun at the knob's place. With a grab
        // offset of 0 the knob's position is the pointer's, so the expected values can be read
        // straight from the case.
        content->pressedElement = knob;
        content->pressX = 30;
        content->pressY = 24;
        content->grabX = content->grabY = 0;
        content->dragStarted = false;
        content->pressTicks = 0;
        engine->buttonCurrent[0] = 1;
        content->pointer = KVector2{c.px, c.py};
        // Fresh slots make sure that the elements found after the call were put there by this
        // call.
        content->slots = VoContent::InputSlots();
        content->handleDrag();
        EXPECT_EQ(content->slots.dragStartElement, knob);
        EXPECT_EQ(content->slots.dragElement, knob);
        EXPECT_NEAR(num(knob->x), c.x, 1e-4) << int(c.mode) << " " << c.px << "," << c.py;
        EXPECT_NEAR(num(knob->y), c.y, 1e-4) << int(c.mode) << " " << c.px << "," << c.py;
        // The dragged position holds through the element's next update.
        knob->updateWorldTransform();
        EXPECT_NEAR(knob->world.x, c.x, 1e-4) << int(c.mode);
        EXPECT_NEAR(knob->world.y, c.y, 1e-4) << int(c.mode);
        // Mode 2 also hands the pointer's position to the script as forced_x and forced_y and
        // calls pre_process_move once; the bounded modes call nothing.
        if (c.mode == 2) {
            EXPECT_EQ(num(*knob->getProperty("forced_x", false)), c.px);
            EXPECT_EQ(num(*knob->getProperty("forced_y", false)), c.py);
            EXPECT_EQ(calls().size(), 1u);
        } else {
            EXPECT_TRUE(calls().empty());
        }
        // The drag starts once per press.
        content->slots = VoContent::InputSlots();
        // dragStarted is now set from the first call, so this one reports no new start although
        // the button is still down.
        content->handleDrag();
        EXPECT_EQ(content->slots.dragStartElement, nullptr);
        // The override has to go first, since it makes the dragged position win over x and y.
        // After that the knob is back at (30, 24) for the next case.
        knob->positionOverride = 0;
        knob->x.setNumber(30);
        knob->y.setNumber(24);
    }

    // Moved only beyond 10 units; the release ends the press.
    const struct {
        // The distance is taken on each axis by itself from the press at (30, 24). (40, 24) is
        // exactly 10 away and does not count, (41, 24) is 11 away and does. (20, 34) is about 14
        // away diagonally but 10 on both axes, so it has not moved.
        float px, py;
        bool moved;
    } moves[] = {{40, 24, false}, {41, 24, true}, {30, 13, true}, {20, 34, false}};
    for (const auto& m : moves) {
        content->pressedElement = knob;
        // The flag is cleared for each case, or one true result would carry over into the next.
        content->pressMoved = false;
        content->pointer = KVector2{m.px, m.py};
        content->handleDrag();
        EXPECT_EQ(content->pressMoved, m.moved) << m.px << "," << m.py;
    }
    // With the button up, the same handler reports the knob as released and forgets the press.
    engine->buttonCurrent[0] = 0;
    content->slots = VoContent::InputSlots();
    content->handleDrag();
    EXPECT_EQ(content->slots.releasedElement, knob);
    EXPECT_EQ(content->pressedElement, nullptr);
    knob->positionOverride = 0;
}

// Clicks on nothing five ticks apart with a limit of 3: the fourth is
// swallowed and starts the pause; a click on a target clears the count.
TEST_F(PickUp, OverclickSwallowsTheClickThatReachesTheLimit)
{
    // The content reads the limit through this cell, so a variable made up for the test can take
    // the place of the usual one.
    content->overclickLimitCell = s->script->findVariable("##limit_for_test")->value;
    content->overclickLimitCell->setNumber(3);
    // A hidden-object scene counts such clicks even with has_overclick unset. Elsewhere the
    // variable has to be a number other than 0, and 0.5 is enough. A click on a target is not
    // punished even where counting is on.
    const struct {
        uint8_t hiddenObject;
        float hasOverclick;  // < 0: unset
        bool target;         // a look target under the pointer
        bool punished;
    } cases[] = {
        {1, -1, false, true},
        {0, 1, false, true},
        {0, 0.5f, false, true},
        {0, 0, false, false},
        {0, -1, false, false},
        {1, -1, true, false},
    };
    for (const auto& c : cases) {
        s->hiddenObject = c.hiddenObject;
        // Unset and 0 are different states, so a negative number in the table stands for clearing
        // the variable.
        if (c.hasOverclick < 0)
            s->hasOverclick->clear();
        else
            s->hasOverclick->setNumber(c.hasOverclick);
        // The window, the count and the pause are reset together, because a pause left from a
        // punished case would affect the next one.
        content->overclickWindow = content->overclickCount = content->overclickPause = 0;
        content->busyCount = 0;
        content->pointer = KVector2{10, 10};
        bool swallowed = false;
        for (int click = 0; click < 4; click++) {
            for (int t = 0; t < 5; t++) {
                content->slots = VoContent::InputSlots();
                content->slots.lookTarget = c.target ? el("plain") : nullptr;
                // The click lasts one tick, and the four ticks after it let the window run on
                // between clicks. The slots are new in each tick, so the target has to be put in
                // again before the handler looks.
                content->clicked = t == 0;
                content->handleOverclick();
                // A click that is gone after the handler was swallowed. The flag becomes true only
                // for the fourth; losing an earlier one sets it to false.
                if (t == 0 && !content->clicked)
                    swallowed = click == 3;
            }
        }
        const std::string what = "ho " + std::to_string(c.hiddenObject) + " has_overclick " +
                                 std::to_string(c.hasOverclick) + (c.target ? " on a target" : "");
        EXPECT_EQ(swallowed, c.punished) << what;
        EXPECT_EQ(content->overclickPause > 0, c.punished) << what;
        // The count ends at 0 for different reasons: the punishment resets it, a target clears it,
        // and a scene without the rule does not count.
        EXPECT_EQ(content->overclickCount, 0) << what;
    }
    s->hiddenObject = 1;
}
