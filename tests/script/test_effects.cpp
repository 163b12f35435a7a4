// Timed effects from scripts: the shared set-up (callback forms, ids,
// supersede, the scene they join), the per-tick walk with its finish and
// step callbacks, "effect_finish" / "effect_remove", and callbacks that
// remove effects or drop the list under the walk.

#include "ScriptRunFixture.h"
#include "VoEffect.h"

// Checks when timed effects call back, which effects end each other, and how the list of a scene
// behaves when a callback changes it. Most scripts use a rotation by 0 degrees, which leaves the
// door as it is and serves purely as a timer. load runs the init block that makes the effects, and
// frame then runs the scripts before the effects, so a command given by a script acts on the list
// before that tick's walk. Effects join the scene of their element, while finishing and removing
// by id look in the active scene, which SetUp makes the office.
class EffectScriptTest : public ScriptRunFixture {
protected:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        content->activeScene = office;
        VoEffect::resetIds(0);
    }

    // A tick as the content runs it: the scripts, then the scenes' effects.
    void frame(int n)
    {
        for (int i = 0; i < n; i++) {
            tick(1);
            for (VoScene* s : {root, office, hall})
                s->updateEffects();
        }
    }
};

// A time of 0.05 s is 5 ticks: the step function runs in the first 4 and not in the last, so a
// total of 1 has no step call at all. With two functions the first is the step and the second the
// finish; with a function and a block the block is the finish; a function alone is the finish.
TEST_F(EffectScriptTest, LifecycleOfTheCallbackForms)
{
    const struct {
        const char* name;
        const char* script;
        int ticks;
        const char* variable;
        // The value of the variable after the ticks, where -999 means that nothing has set it.
        float expected;
    } cases[] = {
        {"block in tick 101", "init {\n effect_rotate $door 0 1 { add #done 1 }\n}", 100, "#done", -999},
        {"block in tick 101", "init {\n effect_rotate $door 0 1 { add #done 1 }\n}", 101, "#done", 1},
        {"total 1: no step call", "fun &step { add #steps 1 }\nfun &fin { add #done 1 }\ninit {\n effect_rotate $door 0 0.01 &step &fin\n}", 5,
         "#steps", -999},
        {"total 1: finish once", "fun &step { add #steps 1 }\nfun &fin { add #done 1 }\ninit {\n effect_rotate $door 0 0.01 &step &fin\n}", 5,
         "#done", 1},
        {"4 steps over total 5", "fun &step { add #steps 1 }\nfun &fin { add #done 1 }\ninit {\n effect_rotate $door 0 0.05 &step &fin\n}", 10,
         "#steps", 4},
        {"F then block", "fun &step { add #steps 1 }\ninit {\n effect_rotate $door 0 0.03 &step { add #done 5 }\n}", 10, "#done", 5},
        {"F then block: steps", "fun &step { add #steps 1 }\ninit {\n effect_rotate $door 0 0.03 &step { add #done 5 }\n}", 10, "#steps", 2},
        {"-2 s ends at the first update", "init {\n effect_rotate $door 0 -2 { add #done 1 }\n}", 2, "#done", 1},
        {"1 s is 100 steps", "init {\n effect_rotate $door 0 1 { add #done 1 }\n}", 100, "#done", -999},
        {"F alone is the finish", "fun &fin { add #done 1 }\ninit {\n effect_rotate $door 0 0.03 &fin\n}", 10, "#done", 1},
        {"a finish function gets the formals too", "fun &fin %e %i { set #id %i }\ninit {\n effect_rotate $door 0 0.03 &fin 0\n}", 10, "#id", 0},
    };
    for (const auto& c : cases) {
        // Each case needs new variables as well as new effects, since "add" would otherwise go on
        // from the previous case's count.
        TearDown();
        SetUp();
        load(c.script);
        frame(c.ticks);
        EXPECT_EQ(num(c.variable), c.expected) << c.name;
        EXPECT_TRUE(errors().empty()) << c.name << ": " << (errors().empty() ? "" : errors()[0]);
    }
}

TEST_F(EffectScriptTest, AStepFunctionWithTwoFormalsGetsTheElementAndTheId)
{
    // Both effects rotate the door, so making the second ends the first, and "&nothing" is called
    // as its finish. It declares no formals and is still called without an error. The second
    // effect has id 1, which is what the step function must receive.
    load("fun &step %e %i {\n set #el %e\n set #id %i\n}\nfun &nothing { set #plain 1 }\ninit {\n effect_rotate $door 0 0.03 &nothing 0\n"
         " effect_rotate $door 0 0.03 &step { set #end 1 }\n}");
    // Two of the three ticks, so the step function has run and the second effect is still going.
    frame(2);
    EXPECT_EQ(var("#el")->kind, NVALUE_ELEMENT);
    EXPECT_EQ(var("#el")->pointer, door);
    EXPECT_EQ(num("#id"), 1);
    EXPECT_EQ(num("#plain"), 1);
}

TEST_F(EffectScriptTest, IdsCountFromZeroAndReachTheFinishBlock)
{
    load("init {\n effect_rotate $door 0 0.02 { set #seen #effect_id }\n set #first #effect_id\n"
         " effect_move $door 0 0 0 0.02 0\n set #second #effect_id\n set #who #effect_element\n}");
    EXPECT_EQ(num("#first"), 0);
    EXPECT_EQ(num("#second"), 1);
    EXPECT_EQ(var("#who")->pointer, door);
    // 0.02 s is two ticks, and the block follows in the third.
    frame(3);
    EXPECT_EQ(num("#seen"), 0);  // set again for the block, after the second effect
}

TEST_F(EffectScriptTest, SupersedeEndsOnlyTheSameKindOnTheSameElement)
{
    NSceneElement* lamp = office->addElement("lamp");
    office->script->findVariable("$lamp", &lamp->selfValue);
    // Four effects of 50 ticks each: the last has the same kind and element as the first, the move
    // differs in kind, and the lamp's rotation differs in element.
    load("init {\n effect_rotate $door 0 0.5 { add #first 1 }\n effect_move $door 0 0 0 0.5 { add #move 1 }\n"
         " effect_rotate $lamp 0 0.5 { add #lamp 1 }\n effect_rotate $door 0 0.5 { add #second 1 }\n}");
    frame(1);
    EXPECT_EQ(num("#first"), 1);  // ended when the newer one was made: reports in the next tick
    // A second tick shows that the ended effect reports once and has left the list, with the other
    // three still running.
    frame(1);
    EXPECT_EQ(num("#first"), 1);
    EXPECT_EQ(num("#move"), -999);
    EXPECT_EQ(num("#lamp"), -999);
    EXPECT_EQ(num("#second"), -999);
    EXPECT_EQ(office->effects.count, 3);
}

TEST_F(EffectScriptTest, AnotherScenesScriptSupersedesNothingInTheElementsScene)
{
    load("init {\n effect_rotate $door 0 0.5 { add #first 1 }\n}");
    // Lets the root's script name the office's door, so two scripts can rotate the same element.
    root->script->findVariable("$door", &door->selfValue);
    load("init {\n effect_rotate $door 0 0.5 { add #hud 1 }\n}", root->script);
    EXPECT_EQ(office->effects.count, 2);  // joined the element's scene
    EXPECT_EQ(root->effects.count, 0);
    // An effect that was ended early would have reported in the first of these ticks; left alone,
    // it runs for 50.
    frame(5);
    EXPECT_EQ(num("#first"), -999);
}

TEST_F(EffectScriptTest, FinishAndRemoveById)
{
    // The effect lasts 500 ticks, so within the 4 ticks run here it can only end through the
    // command. "done" tells whether its block ran, and "left" how many effects remain in the
    // office.
    const struct {
        const char* name;
        const char* command;
        float done;
        int left;
    } cases[] = {
        {"finish: block next tick", "effect_finish 0", 1, 0},
        {"finish truncates", "effect_finish 0.9", 1, 0},
        {"remove: never", "effect_remove 0", -999, 0},
        {"unknown id", "effect_finish 7", -999, 1},
        {"negative id", "effect_remove -1", -999, 1},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        // The command waits for tick 2, so it meets an effect that has already been updated. An id
        // is cut to a whole number, 0.9 to 0, and an id that matches nothing leaves the effect
        // running.
        const std::string text = "init {\n effect_rotate $door 0 5 { add #done 1 }\n}\nadd #t 1\nif #t == 2 {\n " + std::string(c.command) + "\n}";
        load(text.c_str());
        frame(4);
        EXPECT_EQ(num("#done"), c.done) << c.name;
        EXPECT_EQ(office->effects.count, c.left) << c.name;
    }
}

TEST_F(EffectScriptTest, FinishInAnotherSceneThanTheActiveOneDoesNothing)
{
    // The effect still joins the office, the door's scene, but the two commands search the hall
    // and find nothing there.
    content->activeScene = hall;
    load("init {\n effect_rotate $door 0 5 { add #done 1 }\n effect_finish 0\n effect_remove 0\n}");
    frame(3);
    EXPECT_EQ(num("#done"), -999);
    EXPECT_EQ(office->effects.count, 1);
}

// Callbacks that change the list under the walk (run under ASan).
TEST_F(EffectScriptTest, CallbacksThatRemoveEffectsOrDropTheList)
{
    // The first effect lasts one tick, so its block runs in tick 2 with the walk under way. The
    // move after it lasts 9 ticks and would report in tick 10, within the 15 run here. Where the
    // next one is finished early it is given 90 ticks instead, so a report can come only from the
    // command.
    const struct {
        const char* name;
        const char* script;
        float second;
        int left;
    } cases[] = {
        {"removes itself", "init {\n effect_rotate $door 0 0.01 { effect_remove 0 }\n effect_move $door 0 0 0 0.09 { add #second 1 }\n}", 1, 0},
        {"removes the next", "init {\n effect_rotate $door 0 0.01 { effect_remove 1 }\n effect_move $door 0 0 0 0.09 { add #second 1 }\n}", -999, 0},
        {"finishes the next", "init {\n effect_rotate $door 0 0.01 { effect_finish 1 }\n effect_move $door 0 0 0 0.9 { add #second 1 }\n}", 1, 0},
        {"appends one", "init {\n effect_rotate $door 0 0.01 { effect_move $door 0 0 0 0.02 { add #second 1 } }\n}", 1, 0},
        {"drops the list", "init {\n effect_rotate $door 0 0.01 { set #drop 1 }\n effect_move $door 0 0 0 0.09 { add #second 1 }\n}", -999, 0},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        load(c.script);
        for (int i = 0; i < 15; i++) {
            frame(1);
            // The script can only ask for the drop by setting "#drop"; it is done here between two
            // ticks, and the variable is set back so that it happens once.
            if (num("#drop") == 1) {
                var("#drop")->setNumber(0);
                office->dropEffects();
            }
        }
        EXPECT_EQ(num("#second"), c.second) << c.name;
        EXPECT_EQ(office->effects.count, c.left) << c.name;
    }
}

TEST_F(EffectScriptTest, ADropDuringTheWalkDeletesOnlyAfterIt)
{
    load("init {\n effect_rotate $door 0 0.01 { add #done 1 }\n effect_move $door 0 0 0 0.9 { add #second 1 }\n}");
    // The release a leaving callback triggers, modelled by a native finish.
    static VoScene* scene;
    // Assigned apart from the declaration, because a static's initializer runs only the first time
    // and would keep an old scene if the test ran again. Being static, it can be used in the
    // lambda without a capture.
    scene = office;
    office->effects[0]->finishCallback.type = EFFECT_CALLBACK_NATIVE;
    // Replaces the script block of the first effect, so the list is dropped from inside the walk
    // that is calling this finish.
    office->effects[0]->finishCallback.native = [](VoEffect*) { scene->dropEffects(); };
    // The finish comes in the second tick, and the third walks the list after the drop. The move
    // had 90 ticks to run, so an empty list shows that it went with the drop, without its block.
    frame(3);
    EXPECT_EQ(office->effects.count, 0);
    EXPECT_EQ(num("#second"), -999);
}
