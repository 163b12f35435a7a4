// The script commands that change and query elements, run as script lines in
// small scenes: placement overrides and colour after a tick, parenting that
// keeps or drops the world pose, shown images and clones in the frame, names
// gathered, rectangle and point tests, joined texts, dictionaries, time
// stamps, and the rows whose parts are not there yet.

#include "SceneTest.h"

#include "VoSceneUntangle.h"
#include "VoScriptCommandTable.h"
#include "VoScriptCommands.h"

#include <cmath>
#include <cstring>
#include <set>
#include <thread>

using namespace vo_scene_test;

namespace {

class ElementCommandTest : public SceneTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first. The parameter counts must be in the command table before
        // any test parses a line.
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
    }

    // One or more statements parsed, linked and run in the scene's script.
    void run(VoScene* s, const std::string& text)
    {
        // Parse, link and run have to come in this order, since linking works on the parsed
        // statements. The block comes from the scene's script and is not freed here.
        VoScriptBlock* block = s->script->newBlock(false);
        s->script->parseText(text.c_str(), block, s->name, false);
        block->link(s->script);
        block->run(s->script);
    }
    VoScene* fresh(const std::string& records = "")
    {
        // The counter gives each scene a name of its own, s1, s2 and so on, so one test can hold
        // several at once without their files or names colliding.
        return loadScene("s" + std::to_string(++scenes), records);
    }
    // An element without tracks, its values set here.
    static std::string box(const std::string& name, float w, float h)
    {
        // Only name and size are written. Position, angle and scale are left to place(), and as
        // there are no tracks, no tick replaces those values.
        return "O " + name + "\nW " + std::to_string(w) + "\nH " + std::to_string(h) + "\n";
    }
    static void place(NSceneElement* e, float x, float y, float angle = 0, float sx = 1, float sy = 1)
    {
        e->x.setNumber(x);
        e->y.setNumber(y);
        e->angle.setNumber(angle);
        e->sx.setNumber(sx);
        e->sy.setNumber(sy);
    }
    // Tests also use this for names that no script has mentioned yet, so it relies on
    // findVariable() giving a variable for those too.
    NValue* var(VoScene* s, const char* name) { return s->script->findVariable(name)->value; }
    float varNumber(VoScene* s, const char* name)
    {
        const NValue* v = var(s, name);
        // -999 stands for "not a number" and is a value that no test expects, so a wrong type
        // fails the comparison instead of passing as 0.
        return v && v->isNumber() ? v->number : -999;
    }
    std::string varText(VoScene* s, const char* name)
    {
        const NValue* v = var(s, name);
        if (!v || !v->isString())
            return "<not a string>";
        // A string value may hold a null pointer, which counts as the empty text. Values of
        // another kind get a text of their own to tell them apart.
        return v->string ? v->string : "";
    }

    int scenes = 0;
};

// ---- placement and appearance ----

TEST_F(ElementCommandTest, PlacementCommandsSetTheirOverrideAndTheValueAfterATick)
{
    struct Check {
        const char* what;
        float (*read)(NSceneElement* e);
        float expected;
    };
    // These readers capture nothing, so they convert to the plain function pointer in Check and
    // the table can name any value by its reader.
    auto x = [](NSceneElement* e) { return num(e->x); };
    auto y = [](NSceneElement* e) { return num(e->y); };
    auto z = [](NSceneElement* e) { return num(e->z); };
    auto angle = [](NSceneElement* e) { return num(e->angle); };
    auto red = [](NSceneElement* e) { return num(e->red); };
    auto green = [](NSceneElement* e) { return num(e->green); };
    auto blue = [](NSceneElement* e) { return num(e->blue); };
    auto base = [](NSceneElement* e) { return num(e->baseAlpha); };
    auto alpha = [](NSceneElement* e) { return num(e->alpha); };
    auto shown = [](NSceneElement* e) { return float(e->visible); };
    auto blend = [](NSceneElement* e) { return e->blend; };
    auto inherit = [](NSceneElement* e) { return float(e->transformFlags[2]); };
    // Green and blue start at different values, and red at 200 / 255, so a channel that was kept
    // can be told from one that was reset or mixed up.
    const float g = 128 / 255.0f, b = 64 / 255.0f;
    // In rgba a channel runs from 0 to 255, so 128 becomes about 0.502, while -1, a word or a
    // missing value keeps what was there. In move, set_z and rotate a missing value becomes 0.
    // Where the first word is no element, nothing changes and the save flag stays 0.
    const struct {
        const char* script;
        bool changes;  // the save flag is set
        std::vector<Check> checks;
    } cases[] = {
        {"move a 10 20", true, {{"x", x, 10}, {"y", y, 20}}},
        {"move a word 5", true, {{"a word is 0", x, 0}, {"y", y, 5}}},
        {"move a", true, {{"missing is 0", x, 0}, {"y", y, 0}}},
        {"set_z a 7", true, {{"z", z, 7}}},
        {"set_z a", true, {{"z defaults to 0", z, 0}}},
        {"rotate a 30", true, {{"angle", angle, 30}}},
        {"rotate a", true, {{"angle defaults to 0", angle, 0}}},
        {"rgba a 255 -1 -1 128", true,
         {{"red", red, 1}, {"green kept", green, g}, {"blue kept", blue, b}, {"base alpha", base, 128 / 255.0f}}},
        {"rgba a", true, {{"red kept", red, 1 / 255.0f * 200}, {"green kept", green, g}, {"alpha kept", base, 1}}},
        {"rgba a 0 word -1", true, {{"red", red, 0}, {"a word keeps green", green, g}, {"blue", blue, b}}},
        {"rgba a 255 -1 -1 -1\nrgba a -1 0 -1 -1", true,
         {{"the first call's red stays", red, 1}, {"green", green, 0}}},
        {"blend a 0.5", true, {{"blend", blend, 0.5f}}},
        {"blend a", true, {{"blend defaults to 1", blend, 1}}},
        {"hide a", true, {{"hidden", shown, 0}, {"alpha", alpha, 0}}},
        {"hide a\nshow a", true, {{"shown", shown, 1}, {"alpha", alpha, 1}}},
        {"force_inherit_z a", true, {{"inherit z", inherit, 1}}},
        {"move 5 6 7", false, {{"x untouched", x, 3}}},
        {"rgba $nothing 1 2 3 4", false, {{"red untouched", red, 200 / 255.0f}}},
    };
    for (const auto& c : cases) {
        // Each case gets a new scene, because overrides and the save flag would carry over to the
        // next one.
        VoScene* s = fresh(box("a", 8, 8));
        NSceneElement* e = element(s, "a");
        // Starting at (3, 4) makes a result of 0 meaningful: it shows that the command wrote it.
        place(e, 3, 4);
        e->red.setNumber(200 / 255.0f);
        e->green.setNumber(g);
        e->blue.setNumber(b);
        // Cleared so that force_inherit_z has something to change.
        e->transformFlags[2] = 0;
        run(s, c.script);
        // Checked before the first tick, so the flag must come from the command itself.
        EXPECT_EQ(e->saveFlag, c.changes ? 1 : 0) << c.script;
        s->update();
        // A second tick: the override is copied again, tracks or not.
        s->update();
        // The tolerance is smaller than one colour step of 1 / 255, about 0.0039, so a channel
        // that is off by one still fails.
        for (const Check& k : c.checks)
            EXPECT_NEAR(k.read(e), k.expected, 0.002f) << c.script << ": " << k.what;
    }
}

TEST_F(ElementCommandTest, ShowAfterAFinishedFadeOutIsVisibleAtOnce)
{
    VoScene* s = fresh(box("a", 8, 8));
    NSceneElement* e = element(s, "a");
    // A fade-out of five steps. The loop runs six updates so that it is certainly over and has
    // hidden the element.
    e->startFade(false, 5, true, nullptr);
    for (int i = 0; i < 6; i++)
        s->update();
    ASSERT_EQ(e->visible, 0) << "the fade-out ended";
    run(s, "show a");
    EXPECT_EQ(e->visible, 1);
    // Read without an update in between: the command has to restore the alpha itself, or the
    // element would stay unseen until the next tick.
    EXPECT_FLOAT_EQ(num(e->alpha), 1);
    s->update();
    EXPECT_FLOAT_EQ(num(e->alpha), 1);

    // During a running fade "show" leaves the fade to set the alpha.
    e->startFade(false, 10, true, nullptr);
    s->update();
    s->update();
    run(s, "show a");
    s->update();
    EXPECT_NEAR(num(e->alpha), 0.7f, 0.001f);
}

// ---- parenting ----

struct Pose {
    float x, y, sx, sy, angle;
};

Pose worldPose(const NSceneElement* e)
{
    // A copy of the numbers, not a reference, so a pose taken earlier survives later updates and
    // can be compared with them.
    return {e->world.x, e->world.y, e->world.sx, e->world.sy, e->world.angle};
}

void expectSamePose(const Pose& got, const Pose& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.sx, want.sx, 0.01f) << what;
    EXPECT_NEAR(got.sy, want.sy, 0.01f) << what;
    // Angles are compared as plain numbers, so 370 would not pass for 10. The link has to keep the
    // same turn, not just the same direction.
    EXPECT_NEAR(got.angle, want.angle, 0.01f) << what;
}

TEST_F(ElementCommandTest, LinkAndUnlinkKeepTheWorldPose)
{
    // The child comes first in the file, so it also tests a parent that
    // updates after its child.
    const struct {
        const char* what;
        const char* overrides;
    } cases[] = {
        {"plain values", ""},
        {"with script position and angle", "move c 150 80\nrotate c 10\n"},
    };
    for (const auto& c : cases) {
        VoScene* s = fresh(box("c", 10, 10) + box("p", 20, 20));
        NSceneElement* child = element(s, "c");
        NSceneElement* parent = element(s, "p");
        // The parent is turned and scaled, so the child's local values really have to change. Its
        // scales of 1 and 1.5 become 0.5 and 0.75 under the parent's 2.
        place(parent, 100, 100, 30, 2, 2);
        place(child, 150, 80, 10, 1, 1.5f);
        run(s, c.overrides);
        s->update();
        const Pose before = worldPose(child);

        run(s, "link_element c p");
        EXPECT_EQ(child->parent, parent) << c.what;
        EXPECT_EQ(child->saveFlag, 1);
        // The child updates before its parent here, so a second tick is needed before the child
        // has surely seen the parent's current pose.
        s->update();
        s->update();
        expectSamePose(worldPose(child), before, c.what);

        // The parent turns: the child goes round with it.
        parent->angle.setNumber(120);
        s->update();
        s->update();
        // Makes sure the turn moved the child. Without it, a link that ignored the parent would
        // pass the checks after unlinking as well.
        EXPECT_GT(std::fabs(child->world.x - before.x) + std::fabs(child->world.y - before.y), 10) << c.what;
        const Pose turned = worldPose(child);

        run(s, "unlink_element c");
        EXPECT_EQ(child->parent, nullptr);
        // One tick is enough here, as there is no parent left whose pose could arrive late.
        s->update();
        expectSamePose(worldPose(child), turned, c.what);
    }
}

TEST_F(ElementCommandTest, LinkingUnderAZeroScaleParentGivesZeroNotInfinity)
{
    VoScene* s = fresh(box("c", 10, 10) + box("p", 20, 20));
    NSceneElement* child = element(s, "c");
    // With both scales at 0, turning the child's offset of 50 into a local one would divide by
    // zero. The link has to give 0 for such values.
    place(element(s, "p"), 100, 100, 0, 0, 0);
    place(child, 150, 80);
    s->update();
    run(s, "link_element c p");
    // Read straight after the link, before a tick could replace the values.
    EXPECT_FLOAT_EQ(num(child->x), 0);
    EXPECT_FLOAT_EQ(num(child->sx), 0);
    EXPECT_TRUE(std::isfinite(num(child->y)));
}

TEST_F(ElementCommandTest, SetParentKeepsLocalValuesSoTheChildJumps)
{
    VoScene* s = fresh(box("c", 10, 10) + box("p", 20, 20) + box("q", 20, 20));
    NSceneElement* child = element(s, "c");
    NSceneElement* parent = element(s, "p");
    place(parent, 100, 100);
    place(child, 10, 20);
    run(s, "set_parent c p");
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(parent->saveFlag, 1) << "both get the save flag";
    // The child updates before the parent it got: the second tick sees the
    // parent's pose.
    s->update();
    s->update();
    // The parent is at (100, 100) and the child's local place is (10, 20), so x is 100 + 10 = 110
    // and y is 100 - 20 = 80.
    EXPECT_FLOAT_EQ(child->world.x, 110);
    EXPECT_FLOAT_EQ(child->world.y, 80) << "local y points up";
    EXPECT_FLOAT_EQ(num(child->x), 10) << "local values unchanged";

    run(s, "set_parent c 5");
    EXPECT_EQ(child->parent, nullptr) << "a number detaches";
    s->update();
    EXPECT_FLOAT_EQ(child->world.x, 10) << "and the child jumps back to its local place";
    EXPECT_FLOAT_EQ(num(child->x), 10);

    // A loop of parents is refused, whichever command would close it.
    run(s, "set_parent c p\nset_parent p c\nlink_element p c\nset_parent c c");
    EXPECT_EQ(parent->parent, nullptr);
    EXPECT_EQ(child->parent, parent);
}

TEST_F(ElementCommandTest, InheritedDepthsBecomeRelativeOnLinkAndWorldOnUnlink)
{
    // The parent's depth is 5. A plain child depth of 8 becomes 8 - 5 = 3 and a script depth of 9
    // becomes 9 - 5 = 4. Without inheritance the 8 stays, because the parent does not add to it.
    const struct {
        const char* what;
        const char* setup;
        bool inherit;
        float childLocal;  // "z" or the script z after linking
        bool scriptZ;
    } cases[] = {
        {"plain z values", "", true, 3, false},
        {"the child's script z", "set_z c 9", true, 4, true},
        {"without inherited depth nothing changes", "", false, 8, false},
    };
    for (const auto& c : cases) {
        VoScene* s = fresh(box("c", 10, 10) + box("p", 20, 20));
        NSceneElement* child = element(s, "c");
        NSceneElement* parent = element(s, "p");
        place(parent, 100, 100);
        place(child, 120, 100);
        parent->z.setNumber(5);
        child->z.setNumber(8);
        child->transformFlags[2] = c.inherit ? 1 : 0;
        run(s, c.setup);
        s->update();
        run(s, "link_element c p");
        // A script depth lives in overrideDepth and a plain one in z, so each case reads the field
        // that its set-up made effective.
        const float local = c.scriptZ ? child->overrideDepth : num(child->z);
        EXPECT_FLOAT_EQ(local, c.childLocal) << c.what;
        s->update();
        // Taken while still linked: after the unlink the child's own depth must equal this value,
        // so that it does not jump in the drawing order.
        const float worldDepth = child->worldDepth;
        run(s, "unlink_element c");
        if (c.inherit) {
            EXPECT_FLOAT_EQ(c.scriptZ ? child->overrideDepth : num(child->z), worldDepth) << c.what;
        }
    }
}

// ---- images ----

TEST_F(ElementCommandTest, SetImageShowsTheOtherPictureAndHoldsTheTransition)
{
    openWindow();
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    writeSolidPng("data/s/green.png", 4, 4, {0, 255, 0, 255});
    writeSolidPng("data/s/blue.png", 4, 4, {0, 0, 255, 255});
    VoScene* s = fresh(picture("a", "red.png", 16, 24, 12, 12) + picture("b", "green.png", 48, 24, 12, 12) +
                       picture("c", "blue.png", 48, 40, 4, 4));
    s->openResources();
    s->update();
    drawAndGrab(s);
    ASSERT_TRUE(near(at(16, 24), {255, 0, 0, 255}));
    NSceneElement* a = element(s, "a");
    // Remembered to check later that borrowing other pictures does not lose the element's own.
    VoRenderable* own = a->content;

    run(s, "set_image a b");
    // Read before the next update, which would count the hold down.
    EXPECT_EQ(content->holdCount, 1) << "a running transition waits one tick";
    EXPECT_EQ(a->saveFlag, 1);
    EXPECT_EQ(a->contentSource, element(s, "b"));
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(16, 24), {0, 255, 0, 255})) << "a shows b's picture";
    EXPECT_TRUE(near(at(48, 24), {0, 255, 0, 255})) << "b still shows it too";

    // The second change starts while a already shows a borrowed picture. Setting aside whatever is
    // shown at that moment would replace the element's own picture with b's.
    run(s, "set_image a c");
    EXPECT_EQ(a->ownContent, own) << "the element's own picture stays set aside";
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(16, 24), {0, 0, 255, 255}));

    // 3 names no element, and a is the element itself. Both leave the picture borrowed from c in
    // place.
    run(s, "set_image a 3\nset_image a a");
    EXPECT_EQ(a->contentSource, element(s, "c")) << "no element, or itself, changes nothing";
    s->releaseResources();
}

TEST_F(ElementCommandTest, ACloneMovesOnItsOwn)
{
    openWindow();
    writeSolidPng("data/s/red.png", 4, 4, {255, 0, 0, 255});
    VoScene* s = fresh(picture("a", "red.png", 16, 24, 8, 8));
    s->openResources();
    // Cloned after the resources are open and with no second openResources(), so the copy has to
    // be drawable from the start.
    run(s, "clone_element a a_copy");
    NSceneElement* copy = element(s, "a_copy");
    ASSERT_NE(copy, nullptr);
    run(s, "move a_copy 48 40");
    s->update();
    drawAndGrab(s);
    EXPECT_TRUE(near(at(16, 24), {255, 0, 0, 255})) << "the original stays";
    EXPECT_TRUE(near(at(48, 40), {255, 0, 0, 255})) << "the clone moved";
    // Checks the value as well as the pixel: a position shared by the two would have moved to 48
    // with the copy.
    EXPECT_FLOAT_EQ(num(element(s, "a")->x), 16);

    // A name of 300 letters is cut to 255. The clone is looked up as the last member of the group,
    // where it was appended, since its full name would not find it.
    const std::string longName(300, 'n');
    run(s, "clone_element a " + longName);
    EXPECT_EQ(std::strlen(s->mainGroup.members[s->mainGroup.members.count - 1]->name), 255u);
    s->releaseResources();
}

// ---- names, points and rectangles ----

TEST_F(ElementCommandTest, ElementsByNameMatchesNumberedNamesOrAPrefixAndAppends)
{
    // Near misses around "pin": one digit, three digits, no underscore, and a name with nothing in
    // common.
    VoScene* s = fresh(box("pin", 1, 1) + box("pin_01", 1, 1) + box("pin_02", 1, 1) + box("pin_1", 1, 1) +
                       box("pin_123", 1, 1) + box("pinx", 1, 1) + box("other", 1, 1));
    auto names = [&](const char* variable) {
        std::vector<std::string> out;
        const NValue* v = var(s, variable);
        // A variable that holds no array gives an empty list, so cases that match nothing need no
        // special handling.
        if (v->kind != NVALUE_ARRAY)
            return out;
        for (NValue* cell : *v->as<NValueArray>())
            out.push_back(cell && cell->kind == NVALUE_ELEMENT ? cell->as<NSceneElement>()->name : "?");
        return out;
    };
    // Without a count, the name itself matches, and so does the name with an underscore and
    // exactly two digits. That leaves out pin_1, pin_123 and pinx.
    run(s, "elements_by_name #a pin");
    EXPECT_EQ(names("#a"), (std::vector<std::string>{"pin", "pin_01", "pin_02"}));
    // With a count of 3 only the first three letters are compared. Everything but "other" matches,
    // which is six names, and they are added to the three already there: 9.
    run(s, "elements_by_name #a pin 3");
    EXPECT_EQ(names("#a").size(), 9u) << "the second call appends all six";

    // The last number says how many characters to compare. "pin_0" with 5 takes pin_01 and pin_02,
    // a count of 0 matches nothing, and a number in place of a name finds nothing either.
    const struct {
        const char* script;
        std::vector<std::string> expected;
    } cases[] = {
        {"elements_by_name #b pin_0 5", {"pin_01", "pin_02"}},
        {"elements_by_name #b pin 40", {"pin"}},  // a count past both ends compares them whole
        {"elements_by_name #b pin_ 0", {}},
        {"elements_by_name #b nothing", {}},
        {"elements_by_name #b 5", {}},
    };
    for (const auto& c : cases) {
        // The command appends, so the names found by the previous case have to be removed first.
        var(s, "#b")->clear();
        run(s, c.script);
        EXPECT_EQ(names("#b"), c.expected) << c.script;
    }
}

TEST_F(ElementCommandTest, InElementRunsTheBlockOfItsHitTest)
{
    VoScene* s = fresh(box("a", 10, 10));
    // The box is 10 by 10 around (32, 24), so it reaches from 27 to 37 across and from 19 to 29
    // down. (36, 28) is near a corner but inside.
    place(element(s, "a"), 32, 24);
    s->update();
    // A point outside runs the else-block. A coordinate that is a word or is missing runs neither
    // block, so a bad point does not count as a miss.
    const struct {
        const char* point;
        float expected;  // 1 then-block, 2 else-block, 0 neither
    } cases[] = {
        {"32 24", 1}, {"36 28", 1}, {"0 0", 2}, {"word 24", 0}, {"32", 0},
    };
    for (const auto& c : cases) {
        // Set to 0, which neither block writes, so that running no block can be seen.
        var(s, "#r")->setNumber(0);
        run(s, std::string("in_element a ") + c.point + " { set #r 1 } else { set #r 2 }");
        EXPECT_FLOAT_EQ(varNumber(s, "#r"), c.expected) << c.point;
    }
    var(s, "#r")->setNumber(0);
    run(s, "in_element 4 32 24 { set #r 1 } else { set #r 2 }");
    EXPECT_FLOAT_EQ(varNumber(s, "#r"), 0) << "no element, no block";
}

TEST_F(ElementCommandTest, IsCollidedDoesNotDependOnTheOrder)
{
    struct Box {
        float x, y, w, h, angle;
    };
    // x and y are centres. In the 45 degree case the large box becomes a diamond reaching 70.7
    // from (100, 100). The small box's nearest corner, (140, 60), is 40 + 40 = 80 away along the
    // axes, so they no longer meet. In the last case the edges are at 60 and 62, a gap of 2.
    const struct {
        const char* what;
        Box a, b;
        bool collide;
    } cases[] = {
        {"overlapping", {50, 50, 20, 20, 0}, {60, 60, 20, 20, 0}, true},
        {"apart", {50, 50, 20, 20, 0}, {100, 100, 20, 20, 0}, false},
        {"small inside large", {50, 50, 100, 100, 0}, {50, 50, 10, 10, 0}, true},
        {"crossing edges, no corner inside", {50, 50, 60, 10, 0}, {50, 50, 10, 60, 0}, true},
        {"touching the corner region", {145, 55, 10, 10, 0}, {100, 100, 100, 100, 0}, true},
        {"the same box turned 45 degrees", {145, 55, 10, 10, 0}, {100, 100, 100, 100, 45}, false},
        {"a turned box reaching in", {150, 100, 10, 10, 0}, {100, 100, 100, 100, 45}, true},
        {"near but past the quick rejection", {50, 50, 20, 20, 0}, {72, 50, 20, 20, 0}, false},
    };
    for (const auto& c : cases) {
        VoScene* s = fresh(box("a", c.a.w, c.a.h) + box("b", c.b.w, c.b.h));
        place(element(s, "a"), c.a.x, c.a.y, c.a.angle);
        place(element(s, "b"), c.b.x, c.b.y, c.b.angle);
        s->update();
        // Each pair is tested both ways, since a test that only looked for corners of the first
        // box inside the second would miss the small box in the large one in one of the orders.
        for (const char* order : {"a b", "b a"}) {
            var(s, "#r")->setNumber(0);
            run(s, std::string("is_collided ") + order + " { set #r 1 } else { set #r 2 }");
            EXPECT_FLOAT_EQ(varNumber(s, "#r"), c.collide ? 1 : 2) << c.what << " (" << order << ")";
        }
    }
}

// ---- texts, dictionaries and time ----

TEST_F(ElementCommandTest, SetTextJoinsWithoutSeparators)
{
    // The scene has to exist for c'office to name it. In the joined text it still appears as it
    // was written.
    makeScene("office", "");
    VoScene* s = fresh(box("a", 1, 1));
    // A number with a fraction is written with two decimals, so 1.5 becomes 1.50, while whole
    // numbers have none. No parts at all give the empty text.
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"set_text #t a 1.5 c'office", "a1.50c'office"},
        {"set_text #t", ""},
        {"set_text #t x y z 1 2 3 4 5", "xyz12345"},
    };
    // All cases write the same variable, so the empty one also shows that the text before it is
    // replaced and not extended.
    for (const auto& c : cases) {
        run(s, c.script);
        EXPECT_EQ(varText(s, "#t"), c.expected) << c.script;
    }
    run(s, "set_text #t a 1.5 c'office");
    const char* first = var(s, "#t")->string;
    run(s, "set_text #u a 1.5 c'office");
    // Both sides are char pointers, so this compares addresses and not letters.
    EXPECT_EQ(var(s, "#u")->string, first) << "the text is interned: one text, one pointer";
}

TEST_F(ElementCommandTest, SetTooltipKeepsAStringKeyOnly)
{
    VoScene* s = fresh(box("a", 1, 1));
    NSceneElement* e = element(s, "a");
    run(s, "set_tooltip a door_open");
    ASSERT_NE(e->tooltipKey, nullptr);
    EXPECT_STREQ(e->tooltipKey, "door_open");
    EXPECT_EQ(e->saveFlag, 1);
    run(s, "set_tooltip a 5");
    // The key is a null pointer here, not an empty string, so readers of tooltipKey have to allow
    // for null.
    EXPECT_EQ(e->tooltipKey, nullptr) << "a number gives the empty text";
}

TEST_F(ElementCommandTest, HashGivesADictionaryThatTheSaveLeavesOut)
{
    VoScene* s = fresh();
    // Both dictionaries get the same key with different values. If the two variables shared one
    // dictionary, #r would read 7 instead of 5.
    run(s, "hash #h\nhash #g\nset #h.colour 5\nset #g.colour 7\nset #r #h.colour\nset #q #g.colour");
    EXPECT_FLOAT_EQ(varNumber(s, "#r"), 5);
    EXPECT_FLOAT_EQ(varNumber(s, "#q"), 7) << "each call makes its own dictionary";
    const NValue* h = var(s, "#h");
    ASSERT_EQ(h->kind, NVALUE_FUNCTION);
    // Only the first 8 characters, the length of the prefix, are compared, because the rest of the
    // name differs for each dictionary.
    EXPECT_EQ(std::strncmp(h->as<VoScriptFunction>()->name, "__hash__", 8), 0);
    EXPECT_TRUE(isHashDictionary(h));
    // Also a function value, but without the prefix. The kind of a value alone therefore does not
    // make it a dictionary.
    run(s, "set #f &plain");
    EXPECT_FALSE(isHashDictionary(var(s, "#f"))) << "an ordinary function value is saved";
    EXPECT_FALSE(isHashDictionary(var(s, "#r")));
}

TEST_F(ElementCommandTest, HashNamesAreUniqueAcrossThreads)
{
    // Init blocks run on the loader thread while the main thread runs
    // scripts: two scripts make dictionaries at once.
    VoScene* one = fresh();
    // Both scenes are loaded before the threads start, so the threads compete only in making
    // dictionaries.
    VoScene* two = fresh();
    const int rounds = 300;
    std::vector<std::string> names[2];
    // Each thread works on its own scene, block and list. What they can still collide on is the
    // source of the dictionary names.
    auto work = [&](VoScene* s, std::vector<std::string>* out) {
        VoScriptBlock* block = s->script->newBlock(false);
        s->script->parseText("hash #h", block, s->name, false);
        block->link(s->script);
        for (int i = 0; i < rounds; i++) {
            block->run(s->script);
            // The name is copied into a string at once, because the next run gives #h a new value.
            out->push_back(s->script->findVariable("#h")->value->as<VoScriptFunction>()->name);
        }
    };
    std::thread a(work, one, &names[0]);
    std::thread b(work, two, &names[1]);
    a.join();
    b.join();
    // A set drops duplicates, so 2 * 300 = 600 entries mean that no name came up twice, within one
    // thread or across both.
    std::set<std::string> all(names[0].begin(), names[0].end());
    all.insert(names[1].begin(), names[1].end());
    EXPECT_EQ(all.size(), size_t(2 * rounds));
}

TEST_F(ElementCommandTest, TimeStampsAndElapsedSeconds)
{
    VoScene* s = fresh();
    // Stamp and difference are made in one run, yet the clock may pass to the next second between
    // them, so both 0 and 1 are accepted.
    run(s, "get_timestamp #s\nget_time_sec #d #s");
    const std::string stamp = varText(s, "#s");
    ASSERT_FALSE(stamp.empty());
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
    const float d = varNumber(s, "#d");
    EXPECT_TRUE(d == 0 || d == 1) << d;

    // A stamp must be a text of digits. A word, a number or nothing at all leaves the target
    // variable as it was.
    const char* unchanged[] = {"get_time_sec #e word", "get_time_sec #e 0", "get_time_sec #e 1234", "get_time_sec #e"};
    for (const char* line : unchanged) {
        // 42 is put back before each line, so a value written by an earlier one cannot hide a
        // change.
        var(s, "#e")->setNumber(42);
        run(s, line);
        EXPECT_FLOAT_EQ(varNumber(s, "#e"), 42) << line;
    }
    // An hour ago.
    // (Set from here: a number word in a script would be read as a float.)
    const std::string earlier = std::to_string(std::stoull(stamp) - 3600);
    var(s, "#old")->setString(engine->intern(earlier.c_str()));
    run(s, "get_time_sec #e #old");
    EXPECT_NEAR(varNumber(s, "#e"), 3600, 1);
}

// ---- the rows whose parts come later ----

TEST_F(ElementCommandTest, CommandsOnMissingPartsOnlyMarkTheElement)
{
    const char* lines[] = {
        "particles a b",   "particles a b 3", "emit a b 1 2", "pre_emit a",
        "draw_init a",     "draw_eraser a 1 2 3 0.5 1",       "draw_restore a",   "draw_total_alpha #v a",
    };
    for (const char* line : lines) {
        // Each command gets a new scene, or the save flag set by the one before would make the
        // check pass.
        VoScene* s = fresh(box("a", 8, 8) + box("b", 8, 8));
        NSceneElement* e = element(s, "a");
        VoRenderable* before = e->content;
        var(s, "#v")->setNumber(42);
        run(s, line);
        EXPECT_EQ(e->saveFlag, 1) << line;
        // The same picture object must still be attached: the command may mark the element but not
        // replace what it shows.
        EXPECT_EQ(e->content, before) << line;
        EXPECT_FLOAT_EQ(varNumber(s, "#v"), 42) << line;
    }
}

TEST_F(ElementCommandTest, UntangleCommandsReportOnlyInTheUntanglePuzzle)
{
    writeFile("data/s/puzzle.scene", box("untangle_pin_01", 4, 4));
    // Built by hand because the test needs this scene class. Name, folder and file name have to be
    // set before load(), which finds the file through them, and init() comes last.
    VoSceneUntangle* puzzle = new VoSceneUntangle(content);
    puzzle->setName("puzzle");
    puzzle->folder = engine->intern("data/s");
    puzzle->fileName = engine->intern("puzzle");
    content->addScene(puzzle);
    puzzle->load();
    puzzle->init();
    // This scene has an element of the same name, so the kind of scene is the only difference
    // between the two.
    VoScene* plain = fresh(box("untangle_pin_01", 4, 4));

    const char* message = "new_untangle_string() called with invalid params.";
    run(plain, "new_untangle_string untangle_pin_01 5\nclear_untangle_strings");
    EXPECT_EQ(logged(message), 0) << "another scene kind does nothing";
    // 5 is no pin, so the call is reported once. The line matches the one given to the plain
    // scene, which stayed silent.
    run(puzzle, "new_untangle_string untangle_pin_01 5");
    EXPECT_EQ(logged(message), 1);
    run(puzzle, "new_untangle_string untangle_pin_01 untangle_pin_01\nclear_untangle_strings");
    // The count covers the whole log, so staying at 1 means that nothing new was reported. Naming
    // the same pin twice is accepted here.
    EXPECT_EQ(logged(message), 1) << "two pins: no report";
}

}  // namespace
