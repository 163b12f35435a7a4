// Script words at link time: number words, prefixes and kind letters, the
// game.cfg and per-profile forms, and the compound forms (properties,
// indexes, "::" scene objects), each checked as a table of words.

#include "ScriptFixture.h"
#include "VoConfiguration.h"

#include <cmath>
#include <cstring>

namespace {
struct NumberCase {
    const char* word;
    float value;
};
}  // namespace

TEST(ScriptNumbers, WordsAndTheirValues)
{
    // A "t" divides by 100 and an "f" by 10, and both apply when both are there: "3ft" is 3 / 10 /
    // 100 = 0.003. Each minus flips the sign wherever it stands, so "1-2" reads as the digits 12
    // made negative and "--4" is 4 again. Other letters are passed over, as in "12abc" and
    // "2door".
    const NumberCase cases[] = {
        {"7", 7},        {"-7", -7},     {"0.5", 0.5f},  {"50t", 0.5f}, {"5f", 0.5f},   {"150t", 1.5f},
        {"15f", 1.5f},   {"1-2", -12},   {"12abc", 12},  {"2door", 2},  {"2.5", 2.5f},  {"-3", -3},
        {"0", 0},        {"1.25", 1.25f}, {"--4", 4},    {"3ft", 0.003f},
    };
    // A tolerance is needed because results such as 0.003 have no exact float form.
    for (const NumberCase& c : cases)
        EXPECT_NEAR(parseNumberWord(c.word), c.value, 1e-6f) << c.word;
}

TEST(ScriptNumbers, NumberTokens)
{
    // Only the start is judged: a digit, or a minus followed by a digit. What comes after is not
    // looked at, so "0x" counts as a number, while ".5" does not because a point is no digit. Null
    // and empty texts are simply not numbers.
    const struct {
        const char* text;
        bool number;
    } cases[] = {{"5", true}, {"-5", true}, {"0x", true}, {"-x", false}, {"x5", false},
                 {"", false}, {"-", false}, {".5", false}, {"$5", false}, {nullptr, false}};
    // The null row needs a text of its own for the message, since a null character pointer must
    // not be streamed.
    for (const auto& c : cases)
        EXPECT_EQ(isNumberToken(c.text), c.number) << (c.text ? c.text : "(null)");
}

TEST_F(ScriptFixture, NumberWordsWinOverEveryLetter)
{
    // The letter says which kind a parameter expects, but a number is recognised before it
    // matters. The "!" is stripped first, so "!5" is the number 5 and not a signal named 5.
    for (char letter : {'x', 'e', 'v', 'a', 'c', 's'}) {
        NValue* v = parse(letter, "!5");
        ASSERT_EQ(v->kind, NVALUE_NUMBER) << letter;
        EXPECT_EQ(v->number, 5);
        EXPECT_EQ(parse(letter, "150t")->number, 1.5f);
    }
    // "$" is kept in the name, so $5 is a variable.
    NValue* v = parse('x', "$5");
    ASSERT_EQ(v->kind, NVALUE_VARIABLE);
    EXPECT_STREQ(v->as<VoScriptVariable>()->name, "$5");
}

TEST_F(ScriptFixture, PrefixesAndKindLetters)
{
    struct Case {
        char letter;
        const char* word;
        int32_t kind;
        const void* payload;  // null: check the kind only
    };
    VoScript* rootScript = root->script;
    // A single prefix searches the parsing script, a doubled "!!" or "&&" the root script, and
    // "hall:" the script of that scene. The last rows have no prefix, so the letter alone decides.
    // Note that "$$grp" is a group, not a root variable.
    const Case cases[] = {
        {'x', "!sig", NVALUE_SIGNAL, script->findSignal("sig")},
        {'x', "!!sig", NVALUE_SIGNAL, rootScript->findSignal("sig")},
        {'x', "!hall:sig", NVALUE_SIGNAL, hall->script->findSignal("sig")},
        {'x', "&fn", NVALUE_FUNCTION, script->findFunction("fn")},
        {'x', "&&fn", NVALUE_FUNCTION, rootScript->findFunction("fn")},
        {'x', "@tk", NVALUE_TASK, script->findTask("tk")},
        {'x', "@hall:tk", NVALUE_TASK, hall->script->findTask("tk")},
        {'x', "^key", NVALUE_ITEM, key},
        {'x', "^nothing", NVALUE_ITEM, nullptr},
        {'x', "$$grp", NVALUE_GROUP, group},
        {'e', "door", NVALUE_ELEMENT, door},
        {'e', "hall:door", NVALUE_ELEMENT, hallDoor},
        {'x', "e'door", NVALUE_ELEMENT, door},
        {'x', "c'office", NVALUE_SCENE, office},
        {'c', "hall", NVALUE_SCENE, hall},
        {'g', "grp", NVALUE_GROUP, group},
        {'a', "sig", NVALUE_SIGNAL, script->findSignal("sig")},
        {'t', "tk", NVALUE_TASK, script->findTask("tk")},
        {'f', "fn", NVALUE_FUNCTION, script->findFunction("fn")},
        {'i', "key", NVALUE_ITEM, key},
    };
    for (const Case& c : cases) {
        // Comparing pointers shows that the word leads to the very object the find calls return,
        // not to a second one with the same name.
        NValue* v = parse(c.letter, c.word);
        EXPECT_EQ(v->kind, c.kind) << c.letter << " " << c.word;
        // An item row is compared even when its payload is null: "^nothing" keeps the item kind
        // but must hold no item.
        if (c.payload || c.kind == NVALUE_ITEM)
            EXPECT_EQ(v->pointer, c.payload) << c.letter << " " << c.word;
    }
}

TEST_F(ScriptFixture, WordsThatStayTextOrNone)
{
    struct Case {
        char letter;
        const char* word;
        int32_t kind;
        const char* text;
    };
    // "~" turns a word into text even where an element is expected, and the "x'" form keeps "$a"
    // from becoming a variable. An unknown element, or one in an unknown scene, keeps the element
    // kind with a null pointer, but a signal in an unknown scene gives no value at all, as does a
    // sound prefix with no name.
    const Case cases[] = {
        {'x', "plain", NVALUE_STRING, "plain"},
        {'e', "~door", NVALUE_STRING, "door"},
        {'*', "word", NVALUE_STRING, "word"},
        {'X', "x'$a", NVALUE_STRING, "$a"},
        {'x', "?", NVALUE_NONE, nullptr},
        {'e', "nosuch", NVALUE_ELEMENT, nullptr},
        {'a', "nowhere:sig", NVALUE_NONE, nullptr},
        {'e', "nowhere:door", NVALUE_ELEMENT, nullptr},
        {'m', "m'", NVALUE_NONE, nullptr},
    };
    for (const Case& c : cases) {
        NValue* v = parse(c.letter, c.word);
        EXPECT_EQ(v->kind, c.kind) << c.word;
        // Three outcomes are told apart: text is compared, a kind without text must hold a null
        // pointer, and for no value the kind says enough.
        if (c.text)
            EXPECT_STREQ(v->string, c.text) << c.word;
        else if (c.kind != NVALUE_NONE)
            EXPECT_EQ(v->pointer, nullptr) << c.word;
    }
}

TEST_F(ScriptFixture, VariablesByPrefixAndQualifier)
{
    struct Case {
        const char* word;
        VoScript* table;
        const char* name;
    };
    // One "#" or "$" means the script's own table, while a second mark from "#", "@", "$" or "^"
    // after "#" sends the name to the root table with both marks kept. A scene qualifier is cut
    // out and the prefix stays: "$hall:door" is stored as "$door" in hall's table.
    const Case cases[] = {
        {"#local", script, "#local"},
        {"$door", script, "$door"},
        {"##paused", root->script, "##paused"},
        {"#@", root->script, "#@"},
        {"#$", root->script, "#$"},
        {"#^x", root->script, "#^x"},
        {"$hall:door", hall->script, "$door"},
        {"#hall:count", hall->script, "#count"},
    };
    for (const Case& c : cases) {
        NValue* v = parse('v', c.word);
        ASSERT_EQ(v->kind, NVALUE_VARIABLE) << c.word;
        // The lookup goes through the interned name and creates nothing, so a match proves that
        // parsing put the variable in that table.
        EXPECT_EQ(v->as<VoScriptVariable>(), c.table->variables.find(theEngine->intern(c.name))) << c.word;
    }
    // $door holds the element it is bound to.
    EXPECT_EQ(script->resolve(parse('v', "$door"), false)->pointer, door);
    // An unknown scene has no table to put a variable in, so the word gives no value.
    EXPECT_EQ(parse('v', "$nowhere:x")->kind, NVALUE_NONE);
}

TEST_F(ScriptFixture, VariableErrors)
{
    // The letter 'v' does not supply a prefix: a bare name is reported, sets the content's error
    // flag and gives no value.
    EXPECT_EQ(parse('v', "door")->kind, NVALUE_NONE);
    EXPECT_TRUE(logged("Error: Variable reference must start with % or $ or # - door"));
    EXPECT_TRUE(content->errorFlag);

    // No local frame: reported, nothing created.
    EXPECT_EQ(parse('x', "%i")->kind, NVALUE_NONE);
    EXPECT_TRUE(logged("Error: Local variable outside special block - %i"));

    // Local names live in the table of the current frame. With one in place the same word now
    // makes a variable there, and the script's own table must stay without it.
    VoScriptVariableTable locals;
    VoScriptBlock frame;
    frame.locals = &locals;
    content->currentFrame = &frame;
    NValue* v = parse('x', "%i");
    // The frame is a local object, so the content must let go of it before any ASSERT can leave
    // the test early.
    content->currentFrame = nullptr;
    ASSERT_EQ(v->kind, NVALUE_VARIABLE);
    EXPECT_EQ(locals.count, 1);
    EXPECT_EQ(v->as<VoScriptVariable>(), locals[0]);
    EXPECT_EQ(script->variables.find(theEngine->intern("%i")), nullptr);
}

TEST_F(ScriptFixture, FunctionNamedLikeACommandIsReportedAndMade)
{
    // The hook decides which names count as commands; here it is just "show". A clash is reported
    // but does not stop the parse: the function is still made and returned.
    VoScript::commandNameCheck = [](const char* name) { return std::strcmp(name, "show") == 0; };
    theEngine->intern("show");
    NValue* v = parse('f', "show");
    EXPECT_TRUE(logged("Error: Command name used as name of function - office:show"));
    ASSERT_EQ(v->kind, NVALUE_FUNCTION);
    EXPECT_EQ(v->pointer, script->findFunction("show"));
}

TEST_F(ScriptFixture, SoundsAndMusicPaths)
{
    // Both are static so that the lambda can reach them without capturing anything. The lookup
    // notes the path it was asked for and returns a pointer that is not null.
    static std::string lastPath;
    static char sound;
    VoScript::soundLookup = [](const char* path) {
        lastPath = path;
        return reinterpret_cast<VoSound*>(&sound);
    };
    // A "!" anywhere in a sound name selects the voice folder, any other sound name the sounds
    // folder, and "m'" the music folder. The mark itself stays in the path, as in "intro!01".
    const struct {
        const char* word;
        const char* path;
    } cases[] = {{"s'click", "data/sounds/click"}, {"s'intro!01", "data/voice/intro!01"}, {"m'theme", "data/music/theme"}};
    for (const auto& c : cases) {
        NValue* v = parse('x', c.word);
        EXPECT_EQ(v->kind, NVALUE_RESOURCE) << c.word;
        EXPECT_EQ(lastPath, c.path);
    }
    // A parameter that expects a sound needs no "s'" prefix and builds the same path.
    EXPECT_EQ(parse('s', "click")->kind, NVALUE_RESOURCE);
    EXPECT_EQ(lastPath, "data/sounds/click");
}

TEST_F(ScriptFixture, ScriptObjects)
{
    NValue* v = parse('x', "*box");
    ASSERT_EQ(v->kind, NVALUE_OBJECT);
    VoScriptObject* box = v->as<VoScriptObject>();
    EXPECT_STREQ(box->name, "box");
    // The letter 'o' and the "*" prefix lead to one object, so naming it a second time makes no
    // copy.
    EXPECT_EQ(parse('o', "box")->pointer, box);

    // An empty name asks for a generated one: "o_" and 8 more characters, 10 in all. Two such
    // calls must give two objects, or unnamed objects would share their contents.
    VoScriptObject* a = script->createObject("");
    VoScriptObject* b = script->createObject("");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a->name, b->name);
    // Only the length and the "o_" start are fixed; the remaining characters are left open.
    EXPECT_EQ(std::strlen(a->name), 10u);
    EXPECT_EQ(std::strncmp(a->name, "o_", 2), 0);
}

TEST_F(ScriptFixture, GameConfigWords)
{
    struct Case {
        const char* word;
        int32_t kind;
        float number;
        const char* text;
    };
    // Both "#!" and "#?" read the configuration. A value that looks like a number becomes one and
    // other values stay text, while a missing key and an empty value both give no value.
    const Case cases[] = {
        {"#!hud.font", NVALUE_STRING, 0, "arial"},  // a dotted key read whole
        {"#?speed", NVALUE_NUMBER, 1.5f, nullptr},
        {"#!hud.x", NVALUE_NUMBER, -12, nullptr},
        {"#!color", NVALUE_STRING, 0, "red"},
        {"#!missing", NVALUE_NONE, 0, nullptr},
        {"#!empty", NVALUE_NONE, 0, nullptr},
    };
    for (const Case& c : cases) {
        NValue* v = parse('x', c.word);
        // The kind is asserted first because the checks below read the number or the text that
        // belongs to it.
        ASSERT_EQ(v->kind, c.kind) << c.word;
        if (c.kind == NVALUE_NUMBER)
            EXPECT_EQ(v->number, c.number) << c.word;
        if (c.text)
            EXPECT_STREQ(v->string, c.text) << c.word;
    }
    // A dotted word with no such key is a property of the shorter key.
    NValue* p = parse('x', "#!color.r");
    // With no key "color.r", the word splits at its last dot: "color" is read as "red" and "r"
    // becomes a property of that text. Text has no such property, so resolving gives null and not
    // an error value.
    ASSERT_EQ(p->kind, NVALUE_PROPERTY);
    EXPECT_STREQ(p->as<NValueProperty>()->name, "r");
    EXPECT_STREQ(p->as<NValueProperty>()->object.string, "red");
    EXPECT_EQ(script->resolve(p, false), nullptr);
    // The text is interned, so it outlives a reload of the configuration.
    EXPECT_EQ(parse('x', "#!color")->string, theEngine->intern("red"));
}

// Without a replacement the words read the engine's own game.cfg.
TEST_F(ScriptFixture, GameConfigOfTheEngine)
{
    VoConfiguration gameConfig;
    // Both keys have several dots, so the whole word must be tried as a key before it is split at
    // a dot.
    gameConfig.loadFromText("scenes.zoom_zones.camera_zoom=1.25\nhud.inventory.font=hud_font\n");
    engine.gameConfig = &gameConfig;
    VoScript::gameConfigLookup = &VoScript::engineGameConfig;
    NValue* zoom = parse('x', "#!scenes.zoom_zones.camera_zoom");
    NValue* font = parse('x', "#?hud.inventory.font");
    NValue* missing = parse('x', "#!hud.inventory.colour");
    // The configuration is a local object, so the engine's pointer is taken back before any ASSERT
    // can leave the test. The values parsed above are still read after that.
    engine.gameConfig = nullptr;
    ASSERT_EQ(zoom->kind, NVALUE_NUMBER);
    EXPECT_EQ(zoom->number, 1.25f);
    ASSERT_EQ(font->kind, NVALUE_STRING);
    EXPECT_STREQ(font->string, "hud_font");
    EXPECT_EQ(missing->kind, NVALUE_PROPERTY);  // the property reading of a key not there
}

TEST_F(ScriptFixture, PerProfileVariablesAreBoundAndRecorded)
{
    // The index is a float cell, and 2.4 selects table 2.
    root->script->findVariable("##profile_index")->value->setNumber(2.4f);
    NValue* v = parse('x', "#&score");
    ASSERT_EQ(v->kind, NVALUE_VARIABLE);
    EXPECT_EQ(v->as<VoScriptVariable>(), content->profileTables[2].variables.find(theEngine->intern("#&score")));
    // The same word parsed twice gives two slots for one variable, and both are recorded.
    // Recording just the first would leave the second on the old profile after a change.
    NValue* w = parse('x', "#&score");
    ASSERT_EQ(content->profileBindings.count, 2);
    EXPECT_EQ(content->profileBindings[0].slot, v);
    EXPECT_EQ(content->profileBindings[1].slot, w);

    // Another profile re-points every recorded slot.
    content->bindProfileVariables(3);
    // The name has never been parsed under profile 3, so finding it there shows that binding
    // creates the variable as well as moving the slots.
    VoScriptVariable* third = content->profileTables[3].variables.find(theEngine->intern("#&score"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(v->pointer, third);
    EXPECT_EQ(w->pointer, third);

    // No profile selected: none, still recorded.
    root->script->findVariable("##profile_index")->value->setNumber(0);
    // Index 0 is below the first profile and 11 is above the last, so neither has a table. The
    // slot is recorded all the same, so that a later binding can reach it.
    EXPECT_EQ(parse('x', "#&other")->kind, NVALUE_NONE);
    EXPECT_EQ(content->profileBindings.count, 3);
    root->script->findVariable("##profile_index")->value->setNumber(11);
    EXPECT_EQ(parse('x', "#&other")->kind, NVALUE_NONE);

    // The mirror holds in a profile table too.
    VoScriptVariable* slot = content->profileTables[1].findVariable("#&slot_04");
    // Only "#&slot_04" was asked for; its base "#&slot" appears with it as an array. Element 4 is
    // the same cell as the variable's value and not a copy, so a write through either name is seen
    // through the other.
    VoScriptVariable* base = content->profileTables[1].variables.find(theEngine->intern("#&slot"));
    ASSERT_TRUE(slot && base);
    ASSERT_EQ(base->value->kind, NVALUE_ARRAY);
    EXPECT_EQ((*base->value->as<NValueArray>())[4], slot->value);
}

TEST_F(ScriptFixture, PropertiesScanFromTheRight)
{
    // The split is at the last dot, so the outermost property is "c", its object is the property
    // "b", and the variable "$a" lies innermost. Splitting at the first dot would nest them the
    // wrong way round.
    NValue* v = parse('x', "$a.b.c");
    ASSERT_EQ(v->kind, NVALUE_PROPERTY);
    NValueProperty* c = v->as<NValueProperty>();
    EXPECT_STREQ(c->name, "c");
    ASSERT_EQ(c->object.kind, NVALUE_PROPERTY);
    NValueProperty* b = c->object.as<NValueProperty>();
    EXPECT_STREQ(b->name, "b");
    ASSERT_EQ(b->object.kind, NVALUE_VARIABLE);
    EXPECT_STREQ(b->object.as<VoScriptVariable>()->name, "$a");

    // "]" met first: an index of a property; "." met first: a property of an
    // indexed value.
    NValue* ix = parse('x', "$a.b[1]");
    ASSERT_EQ(ix->kind, NVALUE_INDEXING);
    EXPECT_EQ(ix->as<NValueIndexing>()->base.kind, NVALUE_PROPERTY);
    NValue* pr = parse('x', "$a[1].b");
    ASSERT_EQ(pr->kind, NVALUE_PROPERTY);
    EXPECT_EQ(pr->as<NValueProperty>()->object.kind, NVALUE_INDEXING);

    // The object part keeps the parameter's letter.
    NValue* e = parse('e', "door.x");
    ASSERT_EQ(e->kind, NVALUE_PROPERTY);
    EXPECT_EQ(e->as<NValueProperty>()->object.pointer, door);
    // A word ending in "." has no property name; one starting with "." has
    // no object.
    EXPECT_EQ(parse('x', "$a.")->as<NValueProperty>()->name, nullptr);
    EXPECT_EQ(parse('x', ".fn")->as<NValueProperty>()->object.kind, NVALUE_NONE);
    // A decimal is a number, not a property.
    EXPECT_EQ(parse('x', "1.5")->kind, NVALUE_NUMBER);
}

TEST_F(ScriptFixture, Indexes)
{
    // The comma separates two indexes, and the second is kept behind a pointer that is null when
    // there is just one. Code that reads it must check for that.
    NValue* v = parse('x', "$m[1,2]");
    ASSERT_EQ(v->kind, NVALUE_INDEXING);
    NValueIndexing* ix = v->as<NValueIndexing>();
    EXPECT_EQ(ix->base.kind, NVALUE_VARIABLE);
    EXPECT_EQ(ix->first.number, 1);
    ASSERT_NE(ix->second, nullptr);
    EXPECT_EQ(ix->second->number, 2);

    // An index is parsed as a reference of its own, so it may be a variable whose value is looked
    // up later.
    NValue* w = parse('x', "$m[#i]");
    EXPECT_EQ(w->as<NValueIndexing>()->first.kind, NVALUE_VARIABLE);
    EXPECT_EQ(w->as<NValueIndexing>()->second, nullptr);

    // A "]" without "[": reported, and the word read as a whole.
    NValue* bad = parse('x', "$x]");
    EXPECT_TRUE(logged("Error: Invalid indexing - missing ["));
    ASSERT_EQ(bad->kind, NVALUE_VARIABLE);
    EXPECT_STREQ(bad->as<VoScriptVariable>()->name, "$x]");
}

TEST_F(ScriptFixture, SceneObjectForms)
{
    // One row pairs a letter and a word with the kind and the bare name that the scene object must
    // hold.
    struct Case {
        char letter;
        const char* word;
        int32_t objectKind;
        const char* name;  // null: the name comes from a local
    };
    // A prefix after "::" sets the kind and is cut from the name, except for variables, where "$v"
    // and "#v" keep it as part of the name. Without a prefix the letter decides, so "hall::door"
    // is an element for 'e' but a variable for 'v'.
    const Case cases[] = {
        {'e', "hall::door", NVALUE_ELEMENT, "door"},
        {'x', "hall::!sig", NVALUE_SIGNAL, "sig"},
        {'x', "hall::&fn", NVALUE_FUNCTION, "fn"},
        {'x', "hall::@tk", NVALUE_TASK, "tk"},
        {'x', "hall::$$grp", NVALUE_GROUP, "grp"},
        {'x', "hall::$v", NVALUE_VARIABLE, "$v"},
        {'x', "hall::#v", NVALUE_VARIABLE, "#v"},
        {'v', "hall::door", NVALUE_VARIABLE, "door"},
        {'t', "hall::tk", NVALUE_TASK, "tk"},
        {'a', "hall::sig", NVALUE_SIGNAL, "sig"},
        {'g', "hall::grp", NVALUE_GROUP, "grp"},
        {'f', "hall::fn", NVALUE_FUNCTION, "fn"},
    };
    for (const Case& c : cases) {
        NValue* v = parse(c.letter, c.word);
        ASSERT_EQ(v->kind, NVALUE_SCENE_OBJECT) << c.word;
        // A scene object stores the scene, the kind and the name separately, and does not hold the
        // object itself. The name is thus checked as text.
        NValueSceneObject* so = v->as<NValueSceneObject>();
        EXPECT_EQ(so->objectKind, c.objectKind) << c.word;
        EXPECT_EQ(so->scene.kind, NVALUE_SCENE) << c.word;
        EXPECT_EQ(so->scene.pointer, hall) << c.word;
        ASSERT_EQ(so->name.kind, NVALUE_STRING) << c.word;
        EXPECT_STREQ(so->name.string, c.name) << c.word;
    }
    // Nothing before "::": the parsing script's own scene.
    NValue* own = parse('x', "::$v");
    EXPECT_EQ(own->as<NValueSceneObject>()->scene.pointer, office);
    // The scene part may be a reference resolved later.
    EXPECT_EQ(parse('x', "#target::$v")->as<NValueSceneObject>()->scene.kind, NVALUE_VARIABLE);

    // Names held by locals.
    VoScriptVariableTable locals;
    VoScriptBlock frame;
    frame.locals = &locals;
    content->currentFrame = &frame;
    // After "$" or "#", a "%" means the name is held by a local. The first mark still sets the
    // kind, an element for "$%n" and a variable for "#%n", while the name stays a reference to be
    // read later.
    NValue* byLocal = parse('x', "hall::$%n");
    NValue* varByLocal = parse('x', "hall::#%n");
    // The frame has done its work once both words are parsed, and it must not stay reachable after
    // this test.
    content->currentFrame = nullptr;
    EXPECT_EQ(byLocal->as<NValueSceneObject>()->objectKind, NVALUE_ELEMENT);
    EXPECT_EQ(byLocal->as<NValueSceneObject>()->name.kind, NVALUE_VARIABLE);
    EXPECT_EQ(varByLocal->as<NValueSceneObject>()->objectKind, NVALUE_VARIABLE);
    EXPECT_EQ(varByLocal->as<NValueSceneObject>()->name.kind, NVALUE_VARIABLE);

    // No kind from the letter or the name: reported, read as a plain word.
    NValue* bad = parse('x', "hall::door");
    EXPECT_TRUE(logged("Error: Invalid scene object type"));
    ASSERT_EQ(bad->kind, NVALUE_STRING);
    EXPECT_STREQ(bad->string, "hall::door");
}

TEST_F(ScriptFixture, OverlongWordsAreRefused)
{
    // Together the two words pin the limit: 1024 characters are refused, and 1023, the "$" with
    // 1022 letters, are still read.
    std::string word(1024, 'a');
    NValue slot;
    // The slot starts with a number to show that a refused word clears it; otherwise a stale value
    // would pass for the result.
    slot.setNumber(3);
    script->parseReference('x', word.c_str(), &slot);
    EXPECT_EQ(slot.kind, NVALUE_NONE);
    std::string longest = "$" + std::string(1022, 'b');
    EXPECT_EQ(parse('x', longest.c_str())->kind, NVALUE_VARIABLE);
}
