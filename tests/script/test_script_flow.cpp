// The language's own statements as small scripts and the values they leave:
// conditions and logic chains, loops with their restored variables and the
// runaway cap, the arithmetic commands with their defaults, "math", the
// seeded "set_random" and "group_add" / "group_remove".

#include "KRandomSource.h"
#include "ScriptRunFixture.h"

#include <atomic>
#include <cmath>
#include <set>

// The sanitizer runtime calls these on every allocation and release; absent
// (a build without sanitizers) the allocation check is skipped.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*)) __attribute__((weak));

namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<int> gAllocations{0};

void countMalloc(const volatile void*, size_t)
{
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void ignoreFree(const volatile void*) {}

struct ValueCase {
    const char* script;  // the body of an init block
    float expected;      // the number left in #r
};

class ScriptFlowTest : public ScriptRunFixture {
protected:
    // A fresh scene whose script is text: parsed, linked, its init blocks
    // run. Each case gets its own, so no case sees another's variables.
    VoScript* run(const std::string& text)
    {
        const std::string name = "case_" + std::to_string(++sceneCount);
        VoScene* s = addScene(name.c_str());
        s->script->parseText(text.c_str(), &s->script->topBlock, s->name, false);
        s->script->linkAndDeclare();
        s->script->runInitBlocks();
        return s->script;
    }
    NValue* valueIn(VoScript* s, const char* name) { return s->findVariable(name)->value; }
    // Runs each case in a scene of its own and checks what it left in #r.
    void expectValues(const ValueCase* table, size_t count, float tolerance = 0.0001f)
    {
        for (size_t i = 0; i < count; i++) {
            const ValueCase& c = table[i];
            VoScript* s = run(std::string("init {\n") + c.script + "\n}");
            NValue* r = s->findVariable("#r")->value;
            ASSERT_TRUE(r->isNumber()) << c.script;
            EXPECT_NEAR(r->number, c.expected, tolerance) << c.script;
        }
    }

    int sceneCount = 0;
};

// Each condition runs "{ set #r 1 } else { set #r 2 }": 1 is the then-block,
// 2 the else-block, none that neither ran.
TEST_F(ScriptFlowTest, ConditionsChooseTheirBlock)
{
    const struct {
        const char* condition;
        int block;
    } cases[] = {
        {"if 1 <= 1.00005", 1},
        {"if 1 < 1.00005", 2},
        {"if e'office:door = door", 2},  // the text side wins, the element is the empty text
        {"if #unset = #unset2", 1},
        {"if #unset <> e'office:door", 1},
        {"if2 1 = 1 | 1 = 2", 1},  // a true first comparison with "|" runs the then-block
        {"if2 1 = 2 | 1 = 1", 1},
        {"if2 1 = 2 | 1 = 3", 2},
        {"if2 1 = 1 & 1 = 2", 2},
        {"if2 1 = 1 && 2 = 2", 1},  // only the first character counts
        {"if3 1 = 2 & 1 = 1 | 2 = 2", 1},
        // Left to right with the early end: true "|" ends the chain before the
        // false "&" could undo it.
        {"if3 1 = 1 | 1 = 2 & 1 = 2", 1},
        {"if3 1 = 2 | 1 = 1 & 1 = 2", 2},
        {"if4 1 = 1 & 2 = 2 & 3 = 3 & 4 = 4", 1},
        {"if4 1 = 1 & 2 = 2 & 3 = 3 & 4 = 5", 2},
        {"if4 1 = 2 | 1 = 3 | 1 = 4 | 1 = 1", 1},
        {"if2 1 = 1 xor 1 = 2", 1},  // an unknown word leaves the result as it was
        {"if2 1 = 2 xor 1 = 1", 2},
        {"if2 1 = 1", 0},  // the blocks take the next block slots: the logic word is missing
    };
    for (const auto& c : cases) {
        messages.clear();
        VoScript* s = run(std::string("init {\n ") + c.condition + " { set #r 1 } else { set #r 2 }\n}");
        NValue* r = valueIn(s, "#r");
        if (c.block == 0)
            EXPECT_TRUE(r->isNone()) << c.condition;
        else
            EXPECT_EQ(script_test::numberOf(r, 0), c.block) << c.condition;
    }
}

TEST_F(ScriptFlowTest, BadLogicWordsAreReported)
{
    const struct {
        const char* condition;
        const char* error;
    } cases[] = {
        {"if2 1 = 1 xor 1 = 2", "Error: Unknown logic operand \"xor\""},
        {"if2 1 = 1", "Error: Missing logic operand"},
        {"if3 1 = 1 & 2 = 2", "Error: Missing logic operand"},
    };
    for (const auto& c : cases) {
        messages.clear();
        content->errorFlag = false;
        run(std::string("init {\n ") + c.condition + " { set #r 1 } else { set #r 2 }\n}");
        EXPECT_EQ(errors(), std::vector<std::string>{c.error}) << c.condition;
        EXPECT_TRUE(content->errorFlag);
    }
}

TEST_F(ScriptFlowTest, DoRunsItsBlockWithFreshLocals)
{
    VoScript* s = run("fun &twice {\n do {\n  add %n 1\n  set #seen %n\n }\n}\ninit {\n call &twice\n call &twice\n}");
    EXPECT_EQ(script_test::numberOf(valueIn(s, "#seen"), 0), 1) << "the local is none again at each run";
}

TEST_F(ScriptFlowTest, ForCountsAndRestoresItsVariable)
{
    const ValueCase cases[] = {
        // The digits of the values the variable took, in order.
        {"set #r 0\n for #i 5 1 -2 {\n  mul #r 10\n  add #r #i\n }", 531},
        {"set #r 0\n for #i 1 3 {\n  mul #r 10\n  add #r #i\n }", 123},
        {"set #r 0\n for #i 1.5 3.4 {\n  mul #r 10\n  add #r #i\n }", 23},  // bounds round half away from zero
        {"set #r 0\n for #i {\n  add #r 1\n }", 0},                         // 1 to 0: nothing runs
        {"set #r 0\n for #i 1 5 0 {\n  add #r 1\n }", 0},                    // step 0: nothing runs
        {"set #r 0\n for #i 3 1 {\n  add #r 1\n }", 0},
        {"set #r 0\n for #i x y z {\n  add #r 1\n }", 0},                    // non-numbers take 1, 0, 1
        // Near the int limit the counter must not wrap: 2^31 - 128 up to the
        // limit (2^31 clamps to 2^31 - 1) in steps of 50 is 3 rounds. The
        // bounds are made exactly with "mul".
        {"set #r 0\n set #s 16777215\n mul #s 128\n set #e 16777216\n mul #e 128\n"
         " for #i #s #e 50 {\n  add #r 1\n }", 3},
        {"set #r 0\n set #s -16777215\n mul #s 128\n set #e -16777216\n mul #e 128\n"
         " for #i #s #e -50 {\n  add #r 1\n }", 3},
    };
    expectValues(cases, sizeof(cases) / sizeof(cases[0]));

    VoScript* s = run("init {\n set #i kept\n for #i 1 3 {\n  set #last #i\n }\n}");
    EXPECT_EQ(script_test::numberOf(valueIn(s, "#last"), 0), 3);
    ASSERT_TRUE(valueIn(s, "#i")->isString());
    EXPECT_STREQ(valueIn(s, "#i")->string, "kept");
}

TEST_F(ScriptFlowTest, ForEachWalksGroupsAndArrays)
{
    NSceneGroup* g = office->addGroup("numbered");
    for (const char* n : {"m_01", "m_02", "m_03"})
        g->members.append(office->addElement(n));
    load("init {\n set #e kept\n set #r 0\n for_each #e $$numbered {\n  mul #r 10\n  add #r #e.index\n }\n"
         " set #arr[0] 4\n set #arr[2] 6\n set #sum 0\n for_each #x #arr {\n"
         "  if #x = #unset { add #holes 1 } else { add #sum #x }\n }\n}");
    EXPECT_EQ(num("#r"), 123) << "members in member order";
    EXPECT_STREQ(var("#e")->string, "kept");
    EXPECT_EQ(num("#sum"), 10);
    EXPECT_EQ(num("#holes"), 1) << "a hole is none";
    EXPECT_TRUE(var("#x")->isNone()) << "restored";
}

TEST_F(ScriptFlowTest, ForEachOverAShrinkingGroupStopsAtItsEnd)
{
    NSceneGroup* g = office->addGroup("shrinking");
    NSceneElement* last = nullptr;
    for (const char* n : {"s_01", "s_02", "s_03"})
        g->members.append(last = office->addElement(n));
    load("init {\n for_each #e $$shrinking {\n  group_remove #e $$shrinking\n  add #rounds 1\n }\n}");
    // s_01 goes and s_03 fills its place; s_02 goes; the count is then 1.
    EXPECT_EQ(num("#rounds"), 2);
    ASSERT_EQ(g->members.count, 1);
    EXPECT_EQ(g->members[0], last);
}

TEST_F(ScriptFlowTest, RunawayLoopsStopWithOneReportAndTheGameGoesOn)
{
    const struct {
        const char* loop;
        float rounds;
        const char* line;  // of the loop that hit the cap
    } cases[] = {
        {"while 1 = 1 {\n  add #n 1\n }", 10000000, "line 2"},
        {"for #i 1 2147483647 {\n  add #n 1\n }", 10000000, "line 2"},
        // The inner loop hits the cap; the outer one ends with it instead of
        // starting the inner one again.
        {"while 1 = 1 {\n  while 1 = 1 {\n   add #n 1\n  }\n  add #outer 1\n }", 10000000, "line 3"},
    };
    for (const auto& c : cases) {
        messages.clear();
        VoScript* s = run(std::string("init {\n ") + c.loop + "\n set #after 1\n}");
        EXPECT_EQ(script_test::numberOf(valueIn(s, "#n"), 0), c.rounds) << c.loop;
        EXPECT_EQ(script_test::numberOf(valueIn(s, "#after"), 0), 1) << c.loop;
        EXPECT_LE(script_test::numberOf(valueIn(s, "#outer"), 0), 1) << c.loop;
        ASSERT_EQ(errors().size(), 1u) << c.loop;
        EXPECT_NE(errors()[0].find(c.line), std::string::npos) << errors()[0];
        EXPECT_NE(errors()[0].find("10000000"), std::string::npos) << errors()[0];
    }
    // The next run of a loop starts afresh.
    VoScript* s = run("init {\n while #k < 3 {\n  add #k 1\n }\n}");
    EXPECT_EQ(script_test::numberOf(valueIn(s, "#k"), 0), 3);
}

TEST_F(ScriptFlowTest, LoopsAndComparisonsAllocateNothing)
{
    if (!__sanitizer_install_malloc_and_free_hooks)
        GTEST_SKIP() << "no sanitizer runtime to count allocations";
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&countMalloc, &ignoreFree) != 0;
    ASSERT_TRUE(installed);
    // The counter itself must see an allocation, or the check says nothing.
    gAllocations = 0;
    gCountAllocations = true;
    delete[] new volatile char[64];
    gCountAllocations = false;
    ASSERT_GE(gAllocations.load(), 1);

    VoScript* s = run("fun &loop {\n set %i 0\n while %i < 1000 {\n  add %i 1\n  if %i > 500 { add #hi 1 }\n"
                      "  if2 %i >= 10 & %i <> text { add #both 1 }\n  math #m %i * 2 + 1\n }\n"
                      " for_each #e $$office:grp {\n  set #seen #e\n }\n}");
    VoScriptFunction* loop = s->findFunction("loop");
    loop->call(true, nullptr);  // the first run may make what later runs reuse
    gAllocations = 0;
    gCountAllocations = true;
    loop->call(true, nullptr);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(script_test::numberOf(valueIn(s, "#hi"), 0), 1000);
    EXPECT_EQ(script_test::numberOf(valueIn(s, "#m"), 0), 2001);
}

TEST_F(ScriptFlowTest, ArithmeticAndItsDefaults)
{
    const ValueCase cases[] = {
        {"set #r 7\n div #r 0", 0},
        {"set #r abc\n div #r", 0},  // without divisor a text becomes 0
        {"set #r 9\n div #r", 9},
        {"set #r 9\n div #r x", 9},
        {"set #r 9\n div #r 2", 4.5f},
        {"set #r abc\n add #r 2", 2},
        {"set #r 5\n sub #r 7", -2},
        {"sub #r 1", -1},
        {"set #r 3\n mul #r x", 0},
        {"set #r 3\n mul #r -2", -6},
        {"abs #r -2.5", 2.5f},
        {"abs #r x", 0},
        {"sqrt #r 16", 4},
        {"sqrt #r x", 0},
        {"sin #r 90", 1},
        {"sin #r 30", 0.5f},
        {"sin #r x", 0},
        {"cos #r 180", -1},
        {"cos #r x", std::cos(3.14159265f / 180.0f)},  // a non-number counts as 1 degree
        {"atan #r 1 1", 45},
        {"atan #r 1", 45},  // x defaults to 1
        {"atan #r", 0},
        {"atan #r -1 0", -90},
        {"floor #r -1.5", -2},
        {"floor #r 2.9", 2},
        {"floor #r x", 1},
        {"set_int #r 2.5", 3},
        {"set_int #r -2.5", -3},
        {"set_int #r 2.49", 2},
        {"set_int #r x", 0},
    };
    expectValues(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ScriptFlowTest, MathBindsProductsTighterAndWritesOnlyWholeExpressions)
{
    const ValueCase cases[] = {
        {"math #r 2 + 3 * 4", 14},
        {"math #r 10 - 6 / 2", 7},
        {"math #r 8 / 2 * 2", 8},
        {"math #r 7 % 3", 1},
        {"math #r -7 % 3", -1},  // the sign of the dividend
        {"math #r 2 - 3 * 4", -10},
        {"math #r 1 - 2 - 3", -4},
        {"math #r 5 / 0 + 1", 1},  // a division by 0 gives 0
        {"math #r 5 % 0", 0},
        {"math #r 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10", 55},
        {"set #a 3\n math #r #a * #a", 9},
        {"set #r 99\n math #r 1 +", 99},
        {"set #r 99\n math #r 5", 99},
        {"set #r 99\n math #r 1 + x", 99},
        {"set #r 99\n math #r x + 1", 99},
        {"set #r 99\n math #r 1 x 2", 99},
    };
    expectValues(cases, sizeof(cases) / sizeof(cases[0]));

    messages.clear();
    run("init {\n math #r 1 x 2\n}");
    EXPECT_EQ(errors(), std::vector<std::string>{"Error: Invalid math operand \"x\""});
}

TEST_F(ScriptFlowTest, SetRandomStaysInsideItsRangeUnderAFixedSeed)
{
    const struct {
        int low;
        int high;
    } ranges[] = {{1, 3}, {-3, -1}, {-1, 1}, {4, 4}};
    for (const auto& range : ranges) {
        KRandomSource::seed(2026);
        const std::string text = "set_random #r " + std::to_string(range.low) + " " + std::to_string(range.high);
        VoScript* s = run(text);
        std::set<int> seen;
        std::vector<float> draws;
        for (int i = 0; i < 300; i++) {
            s->topBlock.run(s);
            const NValue* r = valueIn(s, "#r");
            ASSERT_TRUE(r->isNumber());
            draws.push_back(r->number);
            EXPECT_EQ(r->number, std::floor(r->number));
            seen.insert(static_cast<int>(r->number));
        }
        EXPECT_EQ(*seen.begin(), range.low) << text;
        EXPECT_EQ(*seen.rbegin(), range.high) << text;
        EXPECT_EQ(static_cast<int>(seen.size()), range.high - range.low + 1) << text;

        // The same seed replays the same draws.
        KRandomSource::seed(2026);
        for (int i = 0; i < 300; i++) {
            s->topBlock.run(s);
            ASSERT_EQ(valueIn(s, "#r")->number, draws[i]) << text << " draw " << i;
        }
    }
}

TEST_F(ScriptFlowTest, GroupMembershipMarksTheGroupChanged)
{
    NSceneElement* lamp = office->addElement("lamp");
    NSceneGroup* g = office->addGroup("things");
    run("init {\n group_add office:lamp $$office:things\n group_add office:lamp $$office:things\n"
        " group_add office:door $$office:things\n}");
    ASSERT_EQ(g->members.count, 2) << "an element is a member once";
    EXPECT_EQ(g->members[0], lamp);
    EXPECT_EQ(g->changed, 1);
    EXPECT_EQ(lamp->clipElement, nullptr) << "not a crop group";

    g->changed = 0;
    run("init {\n group_remove office:lamp $$office:things\n}");
    ASSERT_EQ(g->members.count, 1);
    EXPECT_EQ(g->members[0], door);
    EXPECT_EQ(g->changed, 1);

    g->changed = 0;
    run("init {\n group_remove office:lamp $$office:things\n group_add office:nothing $$office:things\n}");
    EXPECT_EQ(g->changed, 1) << "removing a non-member still marks the group";
    EXPECT_EQ(g->members.count, 1);
}

TEST_F(ScriptFlowTest, CropGroupsClipAndUnclipTheirMembers)
{
    NSceneElement* frame = office->addElement("crop_frame");
    NSceneElement* lamp = office->addElement("lamp");
    office->addGroup("crop_frame");
    office->addGroup("crop_nowhere");
    run("init {\n group_add office:lamp $$office:crop_frame\n}");
    EXPECT_EQ(lamp->clipElement, frame);
    run("init {\n group_add office:lamp $$office:crop_nowhere\n}");
    EXPECT_EQ(lamp->clipElement, frame) << "no element bears that group's name: the clip stays";
    run("init {\n group_remove office:lamp $$office:crop_frame\n}");
    EXPECT_EQ(lamp->clipElement, nullptr);
}

}  // namespace
