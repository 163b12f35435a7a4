// The value effects from scripts: move, the turns, the orbit, the variable
// tween and the wobble, read after a number of ticks as the content runs
// them (scripts, the scenes' effects, then the elements' world transforms).

#include "ScriptRunFixture.h"
#include "VoEffect.h"

#include <cmath>
#include <string>

// Runs short effect scripts on one element and compares its position, angle, size and the script's
// variables with expected numbers after a given count of ticks. SetUp builds the element "e", 100
// by 100 at (100, 100), and makes it known to scripts as "$e". A test then calls load, whose init
// block makes the effect, frame to move it on, and value or num to read the result. The loops over
// cases call TearDown and SetUp themselves, so a case starts with fresh scenes and ids. A variable
// never set reads as -999, which is how a finish block that must not have run yet is checked.
class EffectMotionTest : public ScriptRunFixture {
protected:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        content->activeScene = office;
        // Ids go on counting across tests unless they are set back, and several scripts depend on
        // the first effect having id 0.
        VoEffect::resetIds(0);
        e = office->addElement("e");
        // Binds the script name "$e" to the element, without which the commands below could not
        // name it.
        office->script->findVariable("$e", &e->selfValue);
        place(100, 100);
        e->baseWidth = e->baseHeight = 100;
        e->sx.setNumber(1);
        e->sy.setNumber(1);
        e->angle.setNumber(0);
        e->baseAlpha.setNumber(1);
        e->updateWorldTransform();
    }

    // Sets the element's own position and brings its world transform into line at once, so that an
    // effect made before the first frame does not start beside an outdated transform.
    void place(float x, float y)
    {
        e->x.setNumber(x);
        e->y.setNumber(y);
        e->updateWorldTransform();
    }

    // Ticks one at a time, because tick(n) alone would run n script passes with no effect update
    // between them. An effect made by a script in some tick therefore gets its first update in
    // that same tick.
    void frame(int n)
    {
        for (int i = 0; i < n; i++) {
            tick(1);
            for (VoScene* s : {root, office, hall})
                s->updateEffects();
            for (NSceneElement* m : office->mainGroup.members)
                m->updateWorldTransform();
        }
    }

    // "#name" a variable, else a property of "e".
    float value(const char* what)
    {
        if (what[0] == '#')
            return num(what);
        const NValue* v = e->getNamedProperty(what);
        return v && v->isNumber() ? v->number : -999;
    }

    NSceneElement* e = nullptr;
};

// One second is 100 ticks. A move or a variable tween stands on its target in tick 100 and runs
// its block in tick 101, while a rotation needs 99 steps: 90 degrees over 1 s gives 90 / 99, about
// 0.909, after the first tick and 90 after tick 99. Angles are not wrapped, so turning from 350 up
// to 10 ends at 370. Turning down instead covers 340 degrees and stands near 178.3 after 50 steps.
TEST_F(EffectMotionTest, ValuesAfterTicks)
{
    // One value to read after the ticks. Entries a case leaves out are zero-initialized, so their
    // name is null and the loop skips them.
    struct Check {
        const char* what;
        float expected;
    };
    const struct {
        const char* name;
        float startX, startY, startAngle;
        const char* script;
        int ticks;
        Check checks[3];
        // Largest allowed difference; 0 asks for the exact target, as for a move that must end on
        // 300 and not beside it.
        float tolerance;
    } cases[] = {
        {"move: the bulge halfway", 100, 100, 0, "effect_move $e 300 100 50 1", 50, {{"x", 200}, {"y", 50}}, 0.01f},
        {"move: a negative offset bulges the other way", 100, 100, 0, "effect_move $e 300 100 -50 1", 50, {{"x", 200}, {"y", 150}}, 0.01f},
        {"move: offset 0 is the straight line", 100, 100, 0, "effect_move $e 300 100 0 1", 50, {{"x", 200}, {"y", 100}}, 0.01f},
        {"move: exactly the target", 100, 100, 0, "effect_move $e 300 100 50 1 { set #done 1 }", 100, {{"x", 300}, {"y", 100}, {"#done", -999}}, 0},
        {"move: the block in tick 101", 100, 100, 0, "effect_move $e 300 100 50 1 { set #done 1 }", 101, {{"#done", 1}, {"x", 300}}, 0},
        {"rotate: first step", 100, 100, 0, "effect_rotate $e 90 1", 1, {{"angle", 90.0f / 99}}, 0.001f},
        {"rotate: the target on the last step", 100, 100, 0, "effect_rotate $e 90 1", 99, {{"angle", 90}}, 0.001f},
        {"rotate: 0 s keeps the angle", 100, 100, 0, "effect_rotate $e 90 0 { set #done 1 }", 1, {{"angle", 0}, {"#done", -999}}, 0},
        {"rotate: 0 s reports after the first update", 100, 100, 0, "effect_rotate $e 90 0 { set #done 1 }", 2, {{"angle", 0}, {"#done", 1}}, 0},
        {"rotate_to 350 to 10 increasing", 100, 100, 350, "effect_rotate_to $e 10 0 1", 99, {{"angle", 370}}, 0.01f},
        {"rotate_to decreasing: halfway", 100, 100, 350, "effect_rotate_to $e 10 1 1", 50, {{"angle", 350 - 340 * 50 / 99.0f}}, 0.05f},
        {"rotate_to decreasing: the end", 100, 100, 350, "effect_rotate_to $e 10 1 1", 99, {{"angle", 10}}, 0.01f},
        {"rotate_to supersedes rotate", 100, 100, 0, "effect_rotate $e 90 1 { set #r 1 }\n effect_rotate_to $e 10 0 1", 1, {{"#r", 1}}, 0},
        {"orbit halfway", 200, 100, 0, "effect_rotate_around $e 100 100 90 1 1", 50, {{"x", 170.71f}, {"y", 170.71f}, {"angle", -45}}, 0.01f},
        {"orbit end", 200, 100, 0, "effect_rotate_around $e 100 100 90 1 1", 100, {{"x", 100}, {"y", 200}, {"angle", -90}}, 0.001f},
        {"orbit without self-turn", 200, 100, 0, "effect_rotate_around $e 100 100 90 0 1", 100, {{"x", 100}, {"y", 200}, {"angle", 0}}, 0.001f},
        {"orbit over 0 s: the end at once", 200, 100, 0, "effect_rotate_around $e 100 100 90 1 0", 1, {{"x", 100}, {"y", 200}, {"angle", -90}}, 0.001f},
        {"tick: first", 100, 100, 0, "set #v 0\n effect_tick #v 100 1 { set #done 1 }", 1, {{"#v", 1}}, 0.001f},
        {"tick: halfway", 100, 100, 0, "set #v 0\n effect_tick #v 100 1 { set #done 1 }", 50, {{"#v", 50}}, 0.01f},
        {"tick: the target", 100, 100, 0, "set #v 0\n effect_tick #v 100 1 { set #done 1 }", 100, {{"#v", 100}, {"#done", -999}}, 0},
        {"tick: the block in 101", 100, 100, 0, "set #v 0\n effect_tick #v 100 1 { set #done 1 }", 101, {{"#v", 100}, {"#done", 1}}, 0},
        {"tick: 0.001 s reaches the target at once", 100, 100, 0, "set #v 0\n effect_tick #v 100 0.001", 1, {{"#v", 100}}, 0},
        {"tick: 0 s is one step", 100, 100, 0, "set #v 0\n effect_tick #v 100 0", 1, {{"#v", 100}}, 0},
        {"tick: two variables", 100, 100, 0, "set #a 0\n set #b 0\n effect_tick #a 100 1\n effect_tick #b 10 1", 50, {{"#a", 50}, {"#b", 5}}, 0.01f},
    };
    for (const auto& c : cases) {
        // Rebuilds the fixture within one test. SetUp points "e" at the new element, so no pointer
        // taken before this may be used after it.
        TearDown();
        SetUp();
        place(c.startX, c.startY);
        e->angle.setNumber(c.startAngle);
        e->updateWorldTransform();
        // The start position and angle must be set before this, since loading runs the init block
        // and so makes the effect.
        load(("init {\n " + std::string(c.script) + "\n}").c_str());
        frame(c.ticks);
        for (const Check& k : c.checks) {
            if (!k.what)
                continue;
            const float got = value(k.what);
            EXPECT_FALSE(std::isnan(got)) << c.name << ": " << k.what;
            EXPECT_NEAR(got, k.expected, c.tolerance) << c.name << ": " << k.what;
        }
        EXPECT_TRUE(errors().empty()) << c.name << ": " << (errors().empty() ? "" : errors()[0]);
    }
}

TEST_F(EffectMotionTest, ASecondTickOnTheSameValueEndsTheFirst)
{
    // The line after init runs in each tick, so "#t" counts ticks and the second tween is made in
    // tick 50, when "#v" has reached 49.
    load("init {\n set #v 0\n effect_tick #v 100 1 { add #first 1 }\n}\nadd #t 1\n"
         "if #t == 50 {\n effect_tick #v 0 1 { add #second 1 }\n}");
    frame(49);
    EXPECT_NEAR(num("#v"), 49, 0.01f);
    frame(1);
    EXPECT_EQ(num("#first"), 1);  // ended when the second was made, reported in that tick's walk
    // The second tween had its first step in tick 50 and needs 100 steps and one more tick for its
    // block, so 110 further ticks are enough for both.
    frame(110);
    EXPECT_EQ(num("#v"), 0);
    EXPECT_EQ(num("#first"), 1);
    EXPECT_EQ(num("#second"), 1);
}

TEST_F(EffectMotionTest, ATickOnATextEndsAtOnceAndLeavesIt)
{
    // A text cannot be tweened towards a number. The effect is finished in its first update, which
    // still runs the block, and the string stays as it was.
    load("init {\n set #s hello\n effect_tick #s 100 1 { add #done 1 }\n}");
    frame(1);
    EXPECT_EQ(num("#done"), 1);
    ASSERT_TRUE(var("#s")->isString());
    EXPECT_STREQ(var("#s")->string, "hello");
    // More ticks show that the block is not run a second time.
    frame(5);
    EXPECT_EQ(num("#done"), 1);
}

// The cell's array grows under the effect every tick (run under ASan).
TEST_F(EffectMotionTest, AnArrayCellTickedWhileTheArrayGrows)
{
    // "#i" is 1 at the first write, so the script fills cells 1, 2, 3 and so on and never
    // overwrites cell 0, which belongs to the tween. The effect has to find its cell again even if
    // growth moves the array's storage.
    load("init {\n set #arr[0] 0\n effect_tick #arr[0] 100 1\n}\nadd #i 1\nset #arr[#i] #i");
    frame(100);
    EXPECT_EQ(num("#i"), 100);
    // Reads the cell through the script's own lookup, as the plain variable helpers take a name
    // and not an index.
    const NValue* cell = script->resolve(parse('x', "#arr[0]"), false);
    ASSERT_TRUE(cell && cell->isNumber());
    EXPECT_EQ(cell->number, 100);
}

TEST_F(EffectMotionTest, ATickInASceneWithoutElementsRunsWithoutOne)
{
    // A scene with no elements at all, so the effect has none to attach to: its element is null
    // and "#effect_element" is left without a value.
    VoScene* bare = addScene("bare");
    VoScript* empty = bare->script;
    load("init {\n set #v 0\n effect_tick #v 10 0.1 { set #done 1 }\n set #who #effect_element\n}", empty);
    ASSERT_EQ(bare->effects.count, 1);
    EXPECT_EQ(bare->effects[0]->element, nullptr);
    EXPECT_TRUE(var("#who", empty)->isNone());
    // frame walks only the root, the office and the hall, so this scene is updated directly: 0.1 s
    // is 10 steps, and the eleventh update runs the block.
    for (int i = 0; i < 11; i++)
        bare->updateEffects();
    EXPECT_EQ(num("#done", empty), 1);
    EXPECT_EQ(num("#v", empty), 10);
}

TEST_F(EffectMotionTest, WobbleGrowsWidthThenHeightAndShrinksBack)
{
    const struct {
        const char* name;
        const char* script;
        // Size in pixels the width and height must reach from a base of 100, so a range of 5 gives
        // 105 and the fallback range of 7 gives 107.
        float peak;
    } cases[] = {
        {"step 0 and range 5: 0.2 and 7", "effect_wobble $e 0 5", 107},
        {"a negative step is its magnitude", "effect_wobble $e -0.2 5", 105},
        {"a negative range too", "effect_wobble $e 0.2 -5", 105},
        {"range 0 is 7", "effect_wobble $e 0.5 0", 107},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        load(("init {\n " + std::string(c.script) + "\n}").c_str());
        float widest = 0, tallest = 0;
        bool heightBeforeWidthDone = false, back = false;
        // Runs until the wobble is back near its base size; 400 ticks is a limit so that one that
        // never returns fails instead of hanging.
        for (int i = 0; i < 400 && !back; i++) {
            const float before = value("w");
            frame(1);
            // The height may start to grow only when the width has stopped growing, so both
            // growing in one tick breaks the order.
            if (value("h") > 100.0001f && value("w") > before)
                heightBeforeWidthDone = true;
            widest = std::fmax(widest, value("w"));
            tallest = std::fmax(tallest, value("h"));
            // Both sizes are also near 100 before the wobble starts, so the height must first have
            // been above 101 for this to count as the return. The 100.21 leaves room for one step
            // of 0.2.
            back = tallest > 101 && value("w") < 100.21f && value("h") < 100.21f;
        }
        EXPECT_FALSE(heightBeforeWidthDone) << c.name;
        EXPECT_GE(widest, c.peak - 0.001f) << c.name;
        // The size may pass its peak by up to one step, and 0.5 is the largest step in the table.
        EXPECT_LE(widest, c.peak + 0.501f) << c.name;
        EXPECT_GE(tallest, c.peak - 0.001f) << c.name;
        EXPECT_TRUE(back) << c.name;
        EXPECT_GT(value("w"), 99.49f) << c.name;  // never through zero
    }
}

TEST_F(EffectMotionTest, WobbleStepsOfTwoTenthsAndPausesAtBaseAlphaZero)
{
    load("init {\n effect_wobble $e 0 5\n}");
    EXPECT_EQ(num("#effect_id"), -999);  // the wobble publishes no id
    // Ten steps of 0.2 take the width from 100 to 102, while the height waits for its turn.
    frame(10);
    EXPECT_NEAR(value("w"), 102, 0.001f);
    EXPECT_EQ(value("h"), 100);
    e->baseAlpha.setNumber(0);
    frame(10);
    EXPECT_NEAR(value("w"), 102, 0.001f);
    // Any visible alpha lets it go on from where it stopped: one step from 102 gives 102.2, with
    // nothing caught up for the ten paused ticks.
    e->baseAlpha.setNumber(0.5f);
    frame(1);
    EXPECT_NEAR(value("w"), 102.2f, 0.001f);
}

TEST_F(EffectMotionTest, EveryCommandSetsTheSaveFlag)
{
    const char* commands[] = {
        "effect_move $e 300 100 50 1", "effect_rotate $e 90 1", "effect_rotate_to $e 10 0 1",
        "effect_rotate_around $e 100 100 90 1 1", "effect_wobble $e 0 5",
    };
    for (const char* c : commands) {
        TearDown();
        SetUp();
        // Cleared after SetUp and checked without running a frame, so the flag can come only from
        // making the effect.
        e->saveFlag = 0;
        load(("init {\n " + std::string(c) + "\n}").c_str());
        EXPECT_EQ(e->saveFlag, 1) << c;
    }
}

// The drawing commands' failures, on elements without pictures.
TEST_F(EffectMotionTest, DrawingCommandsThatAreNotMade)
{
    NSceneElement* b = office->addElement("b");
    office->script->findVariable("$b", &b->selfValue);
    // The rotation publishes an id first; if the failed stretch published one too, "#after" would
    // differ from "#before".
    load("init {\n effect_rotate $e 0 1\n set #before #effect_id\n effect_stretch $e $b\n set #after #effect_id\n}");
    EXPECT_EQ(num("#after"), num("#before")) << "a stretch without a picture publishes no id";
    load("init {\n effect_brush $e $b { set #done 1 }\n}");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("effect_brush don't created"), std::string::npos) << errors()[0];
    load("init {\n effect_sand $e 1 4 4 { set #sand 1 }\n effect_blackhole $e 0 0 1 { set #hole 1 }\n}");
    frame(1);
    EXPECT_EQ(num("#sand"), 1) << "made finished: its block in the next pass";
    EXPECT_EQ(num("#hole"), 1);
}

TEST_F(EffectMotionTest, RopeIsMadeOnlyWithALengthAndThreeMasses)
{
    const struct {
        const char* command;
        int made;
    } cases[] = {
        {"effect_rope $e 0", 0}, {"effect_rope $e 40 2", 0}, {"effect_rope $e 40", 1}, {"effect_rope $e 40 3 0", 1},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        load(("init {\n " + std::string(c.command) + "\n}").c_str());
        // Counted right after loading, before any update could remove an effect. With the third
        // value left out the rope is made, with 2 it is not.
        EXPECT_EQ(office->effects.count, c.made) << c.command;
    }
}
