// The untangle puzzle's rules in one scene: the crossing and angle tests on
// their own, the check that reports a solved puzzle once (held back by the
// block variable, started again by "clear_untangle_strings"), the two
// messages of a puzzle that cannot be played, and the strings saved and
// read back into a scene whose init made them already.

#include "SceneTest.h"

#include "VoSaveArchive.h"
#include "VoSceneUntangle.h"
#include "VoScriptCommandTable.h"
#include "VoScriptRecords.h"

#include <cmath>
#include <utility>

using namespace vo_scene_test;

namespace {

using Untangle = VoSceneUntangle;

// One pin of a puzzle under test. puzzle() writes it as a 4 x 4 picture under this name and binds
// the script variable "$" + name to it, so the init text must spell the names the same way.
struct Pin {
    const char* name;
    float x, y;
};

class UntangleTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VoScriptCommandTable::setParameterCounts();
        writeSolidPng("data/s/red.png", 8, 4, {255, 0, 0, 255});
        writeSolidPng("data/s/blue.png", 8, 4, {0, 0, 255, 255});
        writeSolidPng("data/s/pin.png", 4, 4, {255, 255, 0, 255});
    }

    // The puzzle with its pins, both templates (unless withTangled is off)
    // and the script: "init" makes the strings, solving adds 1 to #solved.
    Untangle* puzzle(const std::vector<Pin>& pins, const std::string& init, const std::string& more = "",
                     bool withTangled = true)
    {
        // The two template pictures are placed at (-50, -50), away from the pins. The strings of a
        // puzzle come from "new_untangle_string" in the init text, not from this file.
        std::string file = picture("untangle_string", "red.png", -50, -50, 8, 4, 10);
        if (withTangled)
            file += picture("untangle_string_tangled", "blue.png", -50, -50, 8, 4, 10);
        for (const Pin& p : pins)
            file += picture(p.name, "pin.png", p.x, p.y, 4, 4, 5);
        // The counter keeps several puzzles in one test apart. The first is file "u0" and scene
        // "untangle_0", and the increment waits until the scene is named, so both carry the same
        // number.
        const std::string fileName = "u" + std::to_string(made);
        writeFile("data/s/" + fileName + ".scene", file);
        Untangle* s = new Untangle(content);
        s->setName(("untangle_" + std::to_string(made++)).c_str());
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern(fileName.c_str());
        content->addScene(s);
        s->load();
        s->init();
        // The pins must be bound before the init block runs, because its "new_untangle_string"
        // lines refer to them as "$untangle_pin_01" and so on. A pin left out of the list stays
        // unbound, which is how a test gets an invalid parameter.
        for (const Pin& p : pins)
            s->script->findVariable(("$" + std::string(p.name)).c_str(), &s->findElement(p.name)->selfValue);
        // The closing brace follows the init text directly, so a non-empty init has to end with a
        // line break.
        const std::string text = "init {\n" + init + "}\nfun on_untangle_game_over {\n add #solved 1\n}\n" + more;
        s->script->parseText(text.c_str(), &s->script->topBlock, s->name, false);
        s->script->linkAndDeclare();
        // The init blocks run before onStartup(), which reads the "#UNTANGLE_..." settings. With
        // the two swapped, start-up would look at variables the init had not set yet.
        s->script->runInitBlocks();
        s->onStartup();
        return s;
    }

    static float solved(Untangle* s)
    {
        // A missing variable, one without a value and one holding no number all read as 0, so a
        // puzzle that was never reported needs no variable of its own.
        VoScriptVariable* v = s->script->findVariable("#solved");
        return v && v->value && v->value->isNumber() ? v->value->number : 0;
    }
    static void ticks(Untangle* s, int n)
    {
        for (int i = 0; i < n; i++)
            s->update();
    }
    static void moveTo(Untangle* s, const char* pin, float x, float y)
    {
        NSceneElement* e = s->findElement(pin);
        // The assertion returns from this helper alone. The test that called it goes on, marked as
        // failed.
        ASSERT_NE(e, nullptr);
        e->positionOverride = 1;
        e->overrideX = x;
        e->overrideY = y;
    }
    static void call(Untangle* s, const char* function)
    {
        // The function must be part of the text given to puzzle(), since the result of the lookup
        // is used as it is.
        s->script->findFunction(function)->call(true, nullptr);
    }

    int made = 0;
};

// Strings 01-02 and 03-04 are the two diagonals of a square and cross at (200, 200). Tests solve
// the puzzle by moving pin 04 and tangle it again by putting it back at (300, 100).
const std::vector<Pin> kCrossed = {{"untangle_pin_01", 100, 100},
                                   {"untangle_pin_02", 300, 300},
                                   {"untangle_pin_03", 100, 300},
                                   {"untangle_pin_04", 300, 100}};
// The order matters to the tests: strings[0] joins pins 01 and 02, strings[1] joins pins 03 and
// 04.
const char* kTwoStrings =
    " new_untangle_string $untangle_pin_01 $untangle_pin_02\n new_untangle_string $untangle_pin_03 $untangle_pin_04\n";

// ---- the geometry ----

bool tangles(std::initializer_list<float> a, std::initializer_list<float> b, const void* const ids[4],
             float lowAngle = 10)
{
    // Both ends of the first string, then both of the second, each as x, y. The lists must hold
    // four values each to fill the array, and ids names the pins at those four ends in the same
    // order.
    float xy[8];
    int i = 0;
    for (float v : a)
        xy[i++] = v;
    for (float v : b)
        xy[i++] = v;
    return Untangle::pairTangles(xy, ids, lowAngle);
}

TEST(UntangleGeometry, CrossingOnShortenedSegments)
{
    // The values in p are never read. Their addresses stand in for pins, and two ends share a pin
    // when their addresses are equal.
    int p[5];
    const void* apart[4] = {&p[0], &p[1], &p[2], &p[3]};
    const void* sharedFirst[4] = {&p[0], &p[1], &p[0], &p[2]};
    const void* endToEnd[4] = {&p[0], &p[1], &p[1], &p[2]};
    // Strings on one line count as tangled even with a space between them, as with 200 to 300 in
    // "collinear apart", unless they meet end to end at a shared pin. In the last row the second
    // string would cross the first at (200, 200) but ends at (195, 205), about 7 units before it.
    struct Case {
        const char* what;
        std::initializer_list<float> a, b;
        const void* const* ids;
        bool tangled;
    } cases[] = {
        {"an X", {100, 100, 300, 300}, {100, 300, 300, 100}, apart, true},
        {"a T at a shared pin", {100, 100, 300, 100}, {100, 100, 100, 300}, sharedFirst, false},
        {"parallel", {100, 100, 300, 100}, {100, 200, 300, 200}, apart, false},
        {"collinear overlapping", {100, 100, 300, 100}, {200, 100, 400, 100}, apart, true},
        {"collinear apart", {100, 100, 200, 100}, {300, 100, 400, 100}, apart, true},
        {"collinear end to end at a shared pin", {100, 100, 200, 100}, {200, 100, 400, 100}, endToEnd, false},
        {"an end stopping short of the other string", {100, 100, 300, 300}, {100, 300, 195, 205}, apart, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tangles(c.a, c.b, c.ids), c.tangled) << c.what;

    // This 200-unit string loses one unit at each end, 100 to 101 and 300 to 299, while its
    // direction stays level.
    const Untangle::Segment s = Untangle::shortenedSegment(100, 100, 300, 100);
    EXPECT_FLOAT_EQ(s.x1, 101);
    EXPECT_FLOAT_EQ(s.x2, 299);
    EXPECT_NEAR(s.y1, 100, 1e-4);
}

TEST(UntangleGeometry, AngleAtASharedPin)
{
    int p[4];
    const void* ids[4] = {&p[0], &p[1], &p[0], &p[2]};  // S-F and S-G
    // S is (200, 200) and F lies 200 units to its right. G is also 200 units from S in the first
    // three rows: for 9 degrees, 200 + 200 cos 9 = 397.54 and 200 - 200 sin 9 = 168.71. The third
    // row repeats that G with a lower limit, so the limit alone changes the answer.
    struct Case {
        const char* what;
        float gx, gy, lowAngle;
        bool tangled;
    } cases[] = {
        {"9 degrees", 397.54f, 168.71f, 10, true},
        {"11 degrees", 396.33f, 161.84f, 10, false},
        {"9 degrees with a low angle of 5", 397.54f, 168.71f, 5, false},
        {"180 degrees", 0, 200, 10, false},
        {"0 degrees, on the line", 300, 200, 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tangles({200, 200, 400, 200}, {200, 200, c.gx, c.gy}, ids, c.lowAngle), c.tangled) << c.what;

    // Nearly overlapping: the cosine rounds to just above 1.
    const float xy[8] = {346, 107, 72, 391, 346, 107, 154, 306};
    // The sides run (-274, 284) and (-192, 199) from the shared pin, about a thousandth of a
    // degree apart. An arc cosine of a value above 1 is NaN, and NaN fails every less-than test,
    // so such a pair would pass as untangled.
    const float angle = Untangle::angleAtSharedPin(xy, ids);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_EQ(angle, 0);
    EXPECT_TRUE(Untangle::pairTangles(xy, ids, 10));

    // Two pins on one point leave a side without length: no angle.
    const float onePoint[8] = {200, 200, 200, 200, 200, 200, 300, 300};
    // 1000 is larger than any real angle between two strings, which ends at 180, so "no angle"
    // cannot fall below a low angle such as 10.
    EXPECT_EQ(Untangle::angleAtSharedPin(onePoint, ids), 1000);
    // No shared pin: no angle either.
    const void* none[4] = {&p[0], &p[1], &p[2], &p[3]};
    // xy still has (346, 107) as the first end of both strings, yet the ids differ. A shared pin
    // is therefore recognised by its identity and not by equal coordinates.
    EXPECT_EQ(Untangle::angleAtSharedPin(xy, none), 1000);
    // Two strings between the same two pins lie on each other.
    const void* same[4] = {&p[0], &p[1], &p[1], &p[0]};
    // The second string names the same pins in reverse order, and its coordinates are reversed to
    // match. Seen from either pin the two sides point the same way.
    const float twin[8] = {100, 100, 300, 100, 300, 100, 100, 100};
    EXPECT_TRUE(Untangle::pairTangles(twin, same, 10));
}

// ---- the check in a scene ----

TEST_F(UntangleTest, ReportedOnceWhenNoStringCrosses)
{
    Untangle* s = puzzle(kCrossed, kTwoStrings);
    ASSERT_EQ(s->strings.count, 2);
    EXPECT_TRUE(s->active);
    // While the strings cross, ticks neither report the puzzle nor switch the check off.
    ticks(s, 5);
    EXPECT_EQ(solved(s), 0);
    EXPECT_TRUE(s->strings[0]->tangled && s->strings[1]->tangled);
    // String 03-04 now runs from (100, 300) to (300, 400), that is y = 300 + (x - 100) / 2. It
    // would meet y = x at x = 500, beyond the ends of both strings.
    moveTo(s, "untangle_pin_04", 300, 400);
    ticks(s, 1);
    EXPECT_EQ(solved(s), 1);
    // The report clears active, and the 50 ticks that follow must add nothing to #solved although
    // the strings stay uncrossed.
    EXPECT_FALSE(s->active);
    ticks(s, 50);
    EXPECT_EQ(solved(s), 1) << "reported once";
}

TEST_F(UntangleTest, TheBlockVariableHoldsTheReportBack)
{
    Untangle* s = puzzle(kCrossed, kTwoStrings + std::string(" set #UNTANGLE_BLOCK_CHECK 1\n"),
                         "fun release {\n set #UNTANGLE_BLOCK_CHECK 0\n}\n");
    // The strings are uncrossed from the first tick on, so the block variable is what keeps
    // #solved at 0.
    moveTo(s, "untangle_pin_04", 300, 400);
    ticks(s, 29);
    EXPECT_EQ(solved(s), 0);
    // Releasing the block does not need another move of a pin: the next tick finds the puzzle
    // solved and reports it.
    call(s, "release");
    ticks(s, 1);
    EXPECT_EQ(solved(s), 1);
}

TEST_F(UntangleTest, SettingsAreReadAtStartUpAndOnlyAsNumbers)
{
    Untangle* s = puzzle(kCrossed,
                         " set #UNTANGLE_LOW_ANGLE 5\n set #UNTANGLE_KEEP_STRINGS 1\n set #UNTANGLE_STRETCH_STRINGS 1\n" +
                             std::string(kTwoStrings));
    // The init makes its strings before onStartup() reads the settings, so start-up also has to
    // pass the stretch setting on to strings that exist already.
    EXPECT_EQ(s->lowAngle, 5);
    EXPECT_TRUE(s->keepStrings);
    EXPECT_TRUE(s->stretchStrings);
    EXPECT_TRUE(s->strings[0]->stretch) << "a string the init made before the settings were read stretches too";
    // "wide" is no number, so the low angle keeps its default of 10. 2 is a number but does not
    // switch keepStrings on, as 1 does above.
    Untangle* t = puzzle(kCrossed, " set #UNTANGLE_LOW_ANGLE wide\n set #UNTANGLE_KEEP_STRINGS 2\n");
    EXPECT_EQ(t->lowAngle, 10);
    EXPECT_FALSE(t->keepStrings);
}

TEST_F(UntangleTest, ClearingStartsThePuzzleAgain)
{
    Untangle* s = puzzle(kCrossed, kTwoStrings,
                         "fun again {\n clear_untangle_strings\n" + std::string(kTwoStrings) + "}\n");
    moveTo(s, "untangle_pin_04", 300, 400);
    ticks(s, 2);
    ASSERT_EQ(solved(s), 1);
    // The pin goes back before "again" makes new strings. Otherwise these would be uncrossed from
    // the start and the next tick would report the puzzle a second time too early.
    moveTo(s, "untangle_pin_04", 300, 100);
    call(s, "again");
    EXPECT_EQ(s->strings.count, 2) << "the old strings are gone";
    EXPECT_EQ(s->pins.count, 4) << "the pins collected once, not twice";
    EXPECT_TRUE(s->active);
    ticks(s, 3);
    // Still the count of the first round: the new strings cross, so the restarted check has
    // nothing to report until the pin moves again.
    EXPECT_EQ(solved(s), 1);
    moveTo(s, "untangle_pin_04", 300, 400);
    ticks(s, 1);
    EXPECT_EQ(solved(s), 2);
}

TEST_F(UntangleTest, APuzzleThatCannotBePlayedSaysWhyOnceAndIsNeverSolved)
{
    Untangle* noPins = puzzle({}, "");
    ticks(noPins, 10);
    EXPECT_FALSE(noPins->active);
    // Ten ticks have passed, so a count of 1 shows that the message is not repeated with each
    // tick.
    EXPECT_EQ(logged("This scene is Untangle mini game but has no pins. Player can't play it."), 1);
    EXPECT_EQ(solved(noPins), 0);

    // The last argument leaves "untangle_string_tangled" out of the scene file. One missing
    // template is enough for the command to make no string.
    Untangle* noTemplate =
        puzzle(kCrossed, " new_untangle_string $untangle_pin_01 $untangle_pin_02\n", "", false);
    ticks(noTemplate, 10);
    EXPECT_EQ(noTemplate->strings.count, 0);
    EXPECT_EQ(logged("new_untangle_string() called but cannot find base elements in scene."), 1);
    EXPECT_EQ(solved(noTemplate), 0) << "no strings is never solved";

    // Pin 09 is not in kCrossed, so its variable was never bound to an element. The templates are
    // there this time, and the other message must appear.
    Untangle* missingPin = puzzle(kCrossed, " new_untangle_string $untangle_pin_01 $untangle_pin_09\n");
    EXPECT_EQ(missingPin->strings.count, 0);
    EXPECT_EQ(logged("new_untangle_string() called with invalid params."), 1);
}

// ---- saving ----

class UntangleSaveTest : public UntangleTest {
protected:
    // The bytes are copied out because the archive ends with this function. The checks are EXPECT
    // and not ASSERT, which googletest allows in functions returning void alone.
    std::vector<uint8_t> saved(Untangle* s)
    {
        VoSaveArchive a(content);
        EXPECT_TRUE(a.openWrite());
        a.version = 37;
        EXPECT_TRUE(s->serialize(&a));
        return std::vector<uint8_t>(a.bytes(), a.bytes() + a.size());
    }
    // Reads in the order the scene wrote: the tag 'S', the scene's name, then the rest. The caller
    // takes the first two, and serialize() continues behind them when reading. The first step that
    // fails ends the chain with false.
    static bool read(Untangle* s, const std::vector<uint8_t>& bytes, VoContent* c)
    {
        VoSaveArchive r(c);
        if (!r.openReadBytes(bytes.data(), bytes.size()))
            return false;
        uint8_t tag = 0;
        const char* name = nullptr;
        return r.serializeByte(&tag) && tag == 'S' && r.serializeString(&name) && s->serialize(&r);
    }
};

TEST_F(UntangleSaveTest, ReadingReplacesTheStringsTheInitMade)
{
    Untangle* first = puzzle(kCrossed, kTwoStrings);
    ticks(first, 2);
    const std::vector<uint8_t> bytes = saved(first);

    // This puzzle's init has made two strings of its own, so reading must drop them first. Adding
    // the saved ones would give four.
    Untangle* again = puzzle(kCrossed, kTwoStrings);
    ASSERT_TRUE(read(again, bytes, content));
    ASSERT_EQ(again->strings.count, 2) << "each string once, not on its twin";
    // The pins have to be the elements of the scene that reads, looked up by name, not those of
    // the scene that saved.
    EXPECT_EQ(again->strings[0]->firstPin, again->findElement("untangle_pin_01"));
    EXPECT_EQ(again->strings[1]->secondPin, again->findElement("untangle_pin_04"));
    ticks(again, 5);
    EXPECT_EQ(solved(again), 0);
    EXPECT_TRUE(again->strings[0]->tangled);
    moveTo(again, "untangle_pin_04", 300, 400);
    ticks(again, 1);
    // Solving after reading shows that the check is still running and uses the restored strings.
    EXPECT_EQ(solved(again), 1);
}

TEST_F(UntangleSaveTest, APinTheSceneLostLeavesItsStringOutOfPlay)
{
    std::vector<Pin> five = kCrossed;
    five.push_back({"untangle_pin_05", 200, 50});
    Untangle* first = puzzle(five, std::string(kTwoStrings) + " new_untangle_string $untangle_pin_05 $untangle_pin_02\n");
    const std::vector<uint8_t> bytes = saved(first);

    // Neither pin 05 nor any string exists here before reading, so the three strings below come
    // from the saved bytes.
    Untangle* without = puzzle(kCrossed, "");
    ASSERT_TRUE(read(without, bytes, content));
    // The string without its pin keeps its place in the list with a null firstPin, so code that
    // walks the strings has to expect a null end.
    ASSERT_EQ(without->strings.count, 3);
    EXPECT_EQ(without->strings[2]->firstPin, nullptr);
    EXPECT_EQ(logged("no pin untangle_pin_05"), 1);
    // The first two strings still cross, so the puzzle stays unsolved. Once they are apart, the
    // incomplete string must not hold the report back.
    ticks(without, 3);
    EXPECT_EQ(solved(without), 0);
    moveTo(without, "untangle_pin_04", 300, 400);
    ticks(without, 1);
    EXPECT_EQ(solved(without), 1) << "the rest plays";

    // With the last three bytes gone, serialize() runs out of data and must return false rather
    // than accept a partial scene.
    std::vector<uint8_t> damaged = bytes;
    damaged.resize(damaged.size() - 3);
    Untangle* cut = puzzle(kCrossed, "");
    EXPECT_FALSE(read(cut, damaged, content));
}

}  // namespace
