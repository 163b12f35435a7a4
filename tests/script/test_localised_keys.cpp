// Localisation in the scripts: the miss-click's "<item>_miss_<element>" key
// when the table has it (else "<item>_miss"), and the text variables' saved
// flags, first-key rule and the engine bindings they never replace.

#include "ScriptRunFixture.h"

#include "VoEngine.h"

#include <cstring>

// The key is built from the held item and the clicked element, here "key" and "door", and handed
// to the script function registered for invalid uses.
TEST_F(ScriptRunFixture, MissClickNamesTheClickedElementOnlyWhenTheTableHasItsKey)
{
    // This table has no "key_miss", yet the row with nothing clicked expects that name: the short
    // key is passed on without needing an entry.
    const char* table = "<LOCALIZATION><TEXT><TEXT_KEY>key_miss_door</TEXT_KEY>"
                        "<TEXT_VALUE>The key does not fit.</TEXT_VALUE></TEXT></LOCALIZATION>";
    const char* other = "<LOCALIZATION><TEXT><TEXT_KEY>key_miss</TEXT_KEY><TEXT_VALUE>No.</TEXT_VALUE></TEXT>"
                        "</LOCALIZATION>";
    // The function copies its argument to a root variable, where the test can read it after the
    // call.
    load("fun &on_invalid_use %what {\n set ##got %what\n}\n", root->script);
    content->invalidUseFunction = root->script->findFunction("on_invalid_use");
    struct Case {
        const char* name;
        const char* localisation;
        bool held;
        bool clickedDoor;
        const char* argument;  // null: no argument
    };
    const Case cases[] = {
        {"the element's key exists", table, true, true, "key_miss_door"},
        {"nothing clicked", table, true, false, "key_miss"},
        {"no such key", other, true, true, "key_miss"},
        {"nothing held", table, false, true, nullptr},
    };
    for (const Case& c : cases) {
        // Parsing replaces the table of the row before. The third row relies on this, since it
        // expects "key_miss_door" to be gone.
        ASSERT_TRUE(engine.parseLocalization(c.localisation, std::strlen(c.localisation)));
        NValue* got = root->script->findVariable("##got")->value;
        // The -1 is a marker. A call without an argument leaves the variable empty, while no call
        // at all would leave -1 and fail the isNone check.
        got->setNumber(-1);
        content->heldItem = c.held ? key : nullptr;
        // The pending flag, the held item and the slots are set anew for each row, because
        // handling a miss-click changes the state; the held item, for one, is dropped.
        content->missClickPending = true;
        content->slots = {};
        content->slots.clickedElement = c.clickedDoor ? door : nullptr;
        content->handleMissClick();
        if (c.argument) {
            ASSERT_TRUE(got->isString()) << c.name;
            EXPECT_STREQ(got->string, c.argument) << c.name;
            // Both sides are plain character pointers, so this compares addresses and not the
            // letters, which the line before has checked.
            EXPECT_EQ(got->string, engine.intern(c.argument)) << c.name << ": interned";
        } else {
            EXPECT_TRUE(got->isNone()) << c.name;
        }
        EXPECT_EQ(content->heldItem, nullptr) << c.name;
    }
}

// A key gives two variables: "##hello" holds the text and "##txt_hello" the key itself. The table
// lists "hello" twice, and "Hi" has to win over "Later".
TEST_F(ScriptRunFixture, TextVariablesAreNotSavedAndTheirFirstKeyWins)
{
    const char* table = "<LOCALIZATION>"
                        "<TEXT><TEXT_KEY>hello</TEXT_KEY><TEXT_VALUE>Hi</TEXT_VALUE></TEXT>"
                        "<TEXT><TEXT_KEY>hint_01</TEXT_KEY><TEXT_VALUE>Look up</TEXT_VALUE></TEXT>"
                        "<TEXT><TEXT_KEY>hello</TEXT_KEY><TEXT_VALUE>Later</TEXT_VALUE></TEXT>"
                        "<TEXT><TEXT_KEY>paused</TEXT_KEY><TEXT_VALUE>Paused</TEXT_VALUE></TEXT>"
                        "</LOCALIZATION>";
    ASSERT_TRUE(engine.parseLocalization(table, std::strlen(table)));
    VoScript* s = root->script;
    // The variable exists with a number before the texts are bound. The key "paused" must then
    // leave it alone, still saved, and add just "##txt_paused".
    s->findVariable("##paused")->value->setNumber(0);
    content->bindTextVariables();
    struct Case {
        const char* variable;
        const char* text;  // null: not a text
        bool saved;
    };
    // "##hint", the name of "hint_01" without its number, is expected to hold no text but still to
    // be unsaved, unlike "##paused".
    const Case cases[] = {
        {"##hello", "Hi", false},       {"##txt_hello", "hello", false}, {"##hint_01", "Look up", false},
        {"##txt_hint_01", "hint_01", false}, {"##hint", nullptr, false},  {"##txt_paused", "paused", false},
        {"##paused", nullptr, true},
    };
    for (const Case& c : cases) {
        VoScriptVariable* v = s->findVariable(c.variable);
        ASSERT_NE(v, nullptr) << c.variable;
        EXPECT_EQ(v->saved != 0, c.saved) << c.variable;
        if (c.text) {
            ASSERT_TRUE(v->value->isString()) << c.variable;
            EXPECT_STREQ(v->value->string, c.text) << c.variable;
        } else {
            EXPECT_FALSE(v->value->isString()) << c.variable;
        }
    }
}
