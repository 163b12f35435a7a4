// References at run time: the write rules of indexes (arrays made on write,
// holes kept), the "_NN" mirror, properties of every record kind, "::"
// scene objects, and what formatValue prints.

#include "ScriptFixture.h"

#include <cstring>
#include <thread>

namespace {
// Returns what formatValue prints for v. The buffer has to start as an empty text because
// formatValue appends to what is already there.
std::string format(const NValue& v)
{
    char text[256] = "";
    formatValue(&v, text, sizeof(text));
    return text;
}
}  // namespace

TEST(ScriptFormat, Numbers)
{
    // A value within rounding of a whole number prints without decimals, others with two: 2.999
    // gives "3" and 1.5 gives "1.50". A small negative must not print as "-0", and 3e9 is beyond a
    // signed 32-bit integer, so the whole-number path cannot go through one.
    const struct {
        float value;
        const char* text;
    } cases[] = {{1.0f, "1"},     {1.5f, "1.50"}, {0.004f, "0"},   {-0.25f, "-0.25"}, {2.999f, "3"},
                 {-2.999f, "-3"}, {0, "0"},       {-0.001f, "0"},  {100, "100"},      {0.1f, "0.10"},
                 {12.345f, "12.35"}, {3e9f, "3000000000"}};
    for (const auto& c : cases) {
        NValue v;
        v.setNumber(c.value);
        EXPECT_EQ(format(v), c.text) << c.value;
    }
}

TEST_F(ScriptFixture, FormatRecordsAndTexts)
{
    NValue v;
    v.clear();
    EXPECT_EQ(format(v), "?");
    v.setString(theEngine->intern("hello"));
    EXPECT_EQ(format(v), "hello");
    // Elements, functions, tasks and signals print their scene before the name; groups and items
    // print only their mark and name.
    EXPECT_EQ(format(door->selfValue), "$office:door");
    EXPECT_EQ(format(group->selfValue), "$$grp");
    EXPECT_EQ(format(office->script->selfValue), "c'office");
    v.setPointer(NVALUE_ITEM, key);
    EXPECT_EQ(format(v), "^key");
    EXPECT_EQ(format(script->findFunction("fn")->selfValue), "&office:fn");
    EXPECT_EQ(format(hall->script->findTask("tk")->selfValue), "@hall:tk");
    EXPECT_EQ(format(script->findSignal("sig")->selfValue), "!office:sig");
    // The largest 64-bit value has to come out digit for digit, which a float could not hold.
    v.setU64(18446744073709551615ull);
    EXPECT_EQ(format(v), "18446744073709551615");

    // Null records print their prefix only.
    const struct {
        int32_t kind;
        const char* text;
    } empty[] = {{NVALUE_ELEMENT, "$"}, {NVALUE_GROUP, "$$"}, {NVALUE_SCENE, "c'"}, {NVALUE_ITEM, "^"},
                 {NVALUE_RESOURCE, "s'"}, {NVALUE_FUNCTION, "&"}, {NVALUE_TASK, "@"}, {NVALUE_SIGNAL, "!"}};
    for (const auto& c : empty) {
        v.setPointer(c.kind, nullptr);
        EXPECT_EQ(format(v), c.text) << c.kind;
    }
    // Compound forms print nothing.
    for (const char* word : {"$l[1]", "$a.b", "hall::$v"})
        EXPECT_EQ(format(*parse('x', word)), "") << word;

    // A variable prints its value.
    VoScriptVariable* n = script->findVariable("#n");
    n->value->setNumber(4);
    // The word is formatted without being resolved by the caller; formatValue looks through the
    // variable reference itself.
    EXPECT_EQ(format(*parse('x', "#n")), "4");
}

TEST_F(ScriptFixture, FormatScriptObjects)
{
    VoScriptObject* o = script->createObject("o_x");
    EXPECT_EQ(format(*o->selfValue), "Object: o_x");
    // The own value is printed only when it holds something, hence the shorter text before this
    // line.
    o->ownValue.setNumber(3);
    EXPECT_EQ(format(*o->selfValue), "Object: o_x Value: 3");
    // A write through the bare reference makes the object its own value; it
    // still prints once.
    o->ownValue.clear();
    // Asking for write access is enough: ownValue now points back at the object. Printing it like
    // any other value would lead to the same object again without end.
    ASSERT_NE(script->resolve(parse('x', "*o_x"), true), nullptr);
    EXPECT_EQ(format(*o->selfValue), "Object: o_x");
}

TEST(ScriptFormatBuffer, AppendsAndNeverOverflows)
{
    NValue v;
    v.setNumber(12345);
    // "ab" plus "12345" is 7 characters, and the terminator fills the eighth byte. The size passed
    // is that of the whole buffer, not of the space left.
    char text[8] = "ab";
    formatValue(&v, text, sizeof(text));
    EXPECT_STREQ(text, "ab12345");
    // The buffer is full, so the second call must leave the text and its terminator as they are.
    formatValue(&v, text, sizeof(text));
    EXPECT_STREQ(text, "ab12345");
    char small[4] = "";
    // Output that does not fit is cut, not dropped: 4 bytes hold "123" and the terminator.
    formatValue(&v, small, sizeof(small));
    EXPECT_STREQ(small, "123");
    v.setNumber(1.5f);
    char two[3] = "";
    formatValue(&v, two, sizeof(two));
    EXPECT_STREQ(two, "1.");
}

TEST_F(ScriptFixture, IndexedWriteTurnsAValueIntoAnArray)
{
    VoScriptVariable* list = script->findVariable("#l");
    list->value->setNumber(7);
    // Resolving for write does the conversion. The 7 is discarded rather than moved to cell 0, as
    // the null there shows, and the array grows just far enough to hold index 2.
    NValue* cell = script->resolve(parse('x', "#l[2]"), true);
    ASSERT_NE(cell, nullptr);
    cell->setNumber(9);
    ASSERT_EQ(list->value->kind, NVALUE_ARRAY);
    NValueArray* array = list->value->as<NValueArray>();
    ASSERT_EQ(array->count, 3);
    EXPECT_EQ((*array)[0], nullptr);
    EXPECT_EQ((*array)[1], nullptr);
    EXPECT_EQ((*array)[2], cell);

    struct Read {
        const char* word;
        // Whether reading the word finds a cell. Indexes round to the nearest whole number: 2.4
        // and 1.5 both reach cell 2, while 1.4 reaches the empty cell 1. Holes, indexes past the
        // end and negative ones read as null.
        bool present;
    } reads[] = {{"#l[2]", true}, {"#l[5]", false}, {"#l[0]", false}, {"#l[-1]", false}, {"#l[2.4]", true}, {"#l[1.4]", false}, {"#l[1.5]", true}};
    for (const Read& r : reads) {
        NValue* v = script->resolve(parse('x', r.word), false);
        EXPECT_EQ(v != nullptr, r.present) << r.word;
        if (r.present)
            EXPECT_EQ(v, cell) << r.word;
    }
    // A write reaches the same cell again, and fills a hole.
    EXPECT_EQ(script->resolve(parse('x', "#l[2]"), true), cell);
    // A write into a hole makes an empty cell there, and the array keeps its length because index
    // 0 is already within it.
    NValue* hole = script->resolve(parse('x', "#l[0]"), true);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->kind, NVALUE_NONE);
    EXPECT_EQ(array->count, 3);
    // A negative or runaway index writes nothing.
    EXPECT_EQ(script->resolve(parse('x', "#l[-1]"), true), nullptr);
    EXPECT_EQ(script->resolve(parse('x', "#l[5000000]"), true), nullptr);
    // The refused index must not have grown the array first, so the length is checked as well as
    // the null result.
    EXPECT_EQ(array->count, 3);
}

TEST_F(ScriptFixture, TwoIndexesAndNestedIndexes)
{
    // Two indexes make a single one, the first counting tens: [1,2] is cell 12, and below, with #i
    // at 3, [#i,0] is cell 30.
    NValue* cell = script->resolve(parse('x', "#m[1,2]"), true);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(script->resolve(parse('x', "#m[12]"), false), cell);
    // A local index: #i holds 3.
    script->findVariable("#i")->value->setNumber(3);
    NValue* byVariable = script->resolve(parse('x', "#m[#i,0]"), true);
    EXPECT_EQ(script->resolve(parse('x', "#m[30]"), false), byVariable);
    // A cell written as an array holds a further level.
    NValue* deep = script->resolve(parse('x', "#g[1][2]"), true);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(script->resolve(parse('x', "#g[1][2]"), false), deep);
    EXPECT_EQ(script->resolve(parse('x', "#g[1]"), false)->kind, NVALUE_ARRAY);
}

TEST_F(ScriptFixture, ArrayMirrorIsTheSameCell)
{
    // Finding $slot_03 also puts a pointer to its value into cell 3 of $slot. The two names share
    // one value, so no copying is needed to keep them equal.
    VoScriptVariable* slot03 = script->findVariable("$slot_03");
    slot03->value->setNumber(5);
    EXPECT_EQ(script->resolve(parse('x', "$slot[3]"), false), slot03->value);
    // A write through the array is a write of the variable.
    script->resolve(parse('x', "$slot[3]"), true)->setNumber(8);
    EXPECT_EQ(slot03->value->number, 8);

    VoScriptVariable* pos = script->findVariable("pos_12");
    // find does not create, unlike findVariable, so a result here proves that finding pos_12 made
    // the base variable.
    VoScriptVariable* base = script->variables.find(theEngine->intern("pos"));
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->value->kind, NVALUE_ARRAY);
    NValueArray* array = base->value->as<NValueArray>();
    EXPECT_EQ((*array)[12], pos->value);
    EXPECT_EQ((*array)[3], nullptr);

    // A base that held a number becomes an array.
    script->findVariable("#k")->value->setNumber(1);
    // Merely finding #k_00 turns #k into an array, and the 1 it held is replaced.
    script->findVariable("#k_00");
    EXPECT_EQ(script->variables.find(theEngine->intern("#k"))->value->kind, NVALUE_ARRAY);

    // Names too short or without two digits are not mirrored.
    for (const char* name : {"_01", "a_1", "a-01", "ab_0x"}) {
        int length = 0;
        EXPECT_EQ(arrayMirrorIndex(name, &length), -1) << name;
    }
    int length = 0;
    EXPECT_EQ(arrayMirrorIndex("a_01", &length), 1);
    // The length is that of the base name without "_01", so for "a_01" it is 1.
    EXPECT_EQ(length, 1);
}

TEST_F(ScriptFixture, MirrorBaseLongerThan63IsRefusedWithAReport)
{
    // The mark counts towards the limit: 1 + 62 makes 63 characters, which is accepted, and the
    // next name has 64.
    std::string ok = "$" + std::string(62, 'a');  // 63 characters
    std::string tooLong = "$" + std::string(63, 'b');
    script->findVariable((ok + "_01").c_str());
    VoScriptVariable* okBase = script->variables.find(theEngine->intern(ok.c_str()));
    ASSERT_NE(okBase, nullptr);
    EXPECT_EQ(okBase->value->kind, NVALUE_ARRAY);

    VoScriptVariable* v = script->findVariable((tooLong + "_01").c_str());
    ASSERT_NE(v, nullptr);  // the variable itself exists
    // The refused base must not even be interned. findString only looks; calling intern here would
    // create the string and hide the difference.
    EXPECT_EQ(theEngine->findString(tooLong.c_str()), nullptr);
    EXPECT_TRUE(logged("Error: Variable name too long for an array - " + tooLong + "_01"));
}

TEST_F(ScriptFixture, LocalsNeedAFrame)
{
    const int before = script->variables.count;
    // With no current frame a "%" name has nowhere to live. The result is null, and the script's
    // own table must not gain an entry for it.
    EXPECT_EQ(script->findVariable("%x"), nullptr);
    EXPECT_EQ(script->variables.count, before);
    VoScriptVariableTable locals;
    VoScriptBlock frame;
    frame.locals = &locals;
    // Locals are looked up in the table of the current frame, so from here "%x_02" can be found.
    content->currentFrame = &frame;
    VoScriptVariable* x = script->findVariable("%x_02");
    // Cleared before the checks, because a failing ASSERT leaves the test at once and content
    // would keep a pointer to a frame that has gone.
    content->currentFrame = nullptr;
    ASSERT_NE(x, nullptr);
    // The gathered base goes into the same local table as the variable, not into the script's
    // table.
    VoScriptVariable* base = locals.find(theEngine->intern("%x"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ((*base->value->as<NValueArray>())[2], x->value);
}

TEST_F(ScriptFixture, LiteralsReadAsThemselvesAndCannotBeWritten)
{
    for (const char* word : {"5", "plain", "c'office", "e'door"}) {
        NValue* v = parse('x', word);
        // Reading returns the parsed value itself, not a copy. Writing is refused because that
        // value is part of the script text and would stay changed for later runs.
        EXPECT_EQ(script->resolve(v, false), v) << word;
        EXPECT_EQ(script->resolve(v, true), nullptr) << word;
    }
    // So an index of a literal does not turn it into an array.
    NValue* v = parse('x', "c'office[1]");
    EXPECT_EQ(script->resolve(v, true), nullptr);
    // The refused write must leave the literal inside the parsed word as it was, still a scene.
    EXPECT_EQ(v->as<NValueIndexing>()->base.kind, NVALUE_SCENE);
}

TEST_F(ScriptFixture, ElementProperties)
{
    door->saveFlag = 0;
    // Built-in properties resolve to the address of the element's own field, so a write through
    // the result changes the element directly.
    EXPECT_EQ(script->resolve(parse('x', "$door.x"), false), &door->x);
    // Reaching a property through resolve marks the element for saving, even when it is only read.
    EXPECT_EQ(door->saveFlag, 1);
    const struct {
        const char* word;
        NValue* value;
    } cases[] = {{"$door.alpha", &door->alpha}, {"$door.abs_x", &door->absX}, {"$door.w", &door->worldW},
                 {"$door.name", &door->nameValue}, {"$door.scene", &door->sceneValue}, {"e'door.angle", &door->angle},
                 {"$office:door.y", &door->y}, {"door.text_color_g", &door->textColourG}};
    // The one case that starts with 'd' is a bare element name and needs the 'e' parameter type;
    // under 'x' a bare word would be plain text.
    for (const auto& c : cases)
        EXPECT_EQ(script->resolve(parse(c.word[0] == 'd' ? 'e' : 'x', c.word), false), c.value) << c.word;

    // Dynamic properties exist once written.
    NValue* loop = parse('x', "$door.loop");
    // Reading a missing dynamic property gives null and does not create it; the write below does,
    // and later reads return that same cell.
    EXPECT_EQ(script->resolve(loop, false), nullptr);
    NValue* written = script->resolve(loop, true);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(script->resolve(loop, false), written);
    EXPECT_EQ(door->getProperty("loop", false), written);

    // The crop pair is made on first use.
    NValue* x1 = script->resolve(parse('x', "$door.x1"), false);
    NValue* x2 = script->resolve(parse('x', "$door.x2"), false);
    ASSERT_TRUE(x1 && x2);
    EXPECT_EQ(x1->kind, NVALUE_NONE);
    EXPECT_EQ(x2->number, 1);
    // The two values lie next to each other in memory, so x2 can be reached from x1.
    EXPECT_EQ(x2, x1 + 1);
    // Properties of a missing element are null.
    EXPECT_EQ(script->resolve(parse('e', "nosuch.x"), false), nullptr);
}

TEST_F(ScriptFixture, PropertiesOfScenesItemsAndRecords)
{
    EXPECT_EQ(script->resolve(parse('x', "c'hall.name"), false), &hall->nameValue);
    // main_group yields a value pointing at the group, so the pointer is compared and not the
    // address of the value.
    EXPECT_EQ(script->resolve(parse('x', "c'hall.main_group"), false)->pointer, &hall->mainGroup);
    EXPECT_EQ(script->resolve(parse('x', "c'hall.mood"), false), nullptr);
    // A name that is no built-in scene property is stored in the scene's own table on the first
    // write, starting out empty.
    NValue* mood = script->resolve(parse('x', "c'hall.mood"), true);
    ASSERT_NE(mood, nullptr);
    EXPECT_EQ(hall->properties.find(theEngine->intern("mood"), false)->value.kind, NVALUE_NONE);

    EXPECT_EQ(script->resolve(parse('x', "^key.count"), false), &key->count);
    NValue* note = script->resolve(parse('x', "^key.note"), true);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note, &key->properties.find(theEngine->intern("note"), false)->value);

    VoScriptTask* tk = script->findTask("tk");
    VoScriptFunction* fn = script->findFunction("fn");
    VoScriptSignal* sig = script->findSignal("sig");
    // Each built-in name leads to the record's own value. The scene of a task or signal is the
    // script's selfValue, shared and not copied for each record.
    const struct {
        const char* word;
        NValue* value;
    } cases[] = {{"@tk.is_enabled", &tk->enabledValue}, {"@tk.element", &tk->elementValue},
                 {"@tk.name", &tk->nameValue},          {"@tk.scene", &script->selfValue},
                 {"&fn.is_defined", &fn->definedValue}, {"&fn.name", &fn->nameValue},
                 {"!sig.active", &sig->activeValue},    {"!sig.scene", &script->selfValue}};
    for (const auto& c : cases)
        EXPECT_EQ(script->resolve(parse('x', c.word), false), c.value) << c.word;
    EXPECT_EQ(sig->activeValue.number, 1);
    // A member of one record kind is a named property on another.
    EXPECT_EQ(script->resolve(parse('x', "!sig.is_enabled"), false), nullptr);
    EXPECT_NE(script->resolve(parse('x', "!sig.is_enabled"), true), nullptr);
}

TEST_F(ScriptFixture, ScriptObjectPropertiesAndOwnValue)
{
    NValue* p = parse('x', "*o.p");
    EXPECT_EQ(script->resolve(p, false), nullptr);
    NValue* written = script->resolve(p, true);
    ASSERT_NE(written, nullptr);
    written->setNumber(2);
    EXPECT_EQ(script->resolve(p, false), written);

    // An index of a property not there yet creates it on write.
    NValue* cell = script->resolve(parse('x', "*o.list[2]"), true);
    ASSERT_NE(cell, nullptr);
    // createObject returns the object already known by that name, so this is the one the writes
    // above filled.
    VoScriptObject* o = script->createObject("o");
    EXPECT_EQ(o->findProperty(theEngine->intern("list"), false)->value.kind, NVALUE_ARRAY);
    EXPECT_EQ(script->resolve(parse('x', "*o.other[1]"), false), nullptr);
    // The failed read of an indexed property must leave no empty property behind.
    EXPECT_EQ(o->findProperty(theEngine->intern("other"), false), nullptr);

    // The bare reference: its self value to read, its own value to write.
    NValue* ref = parse('x', "*o");
    // Reading and writing a bare object lead to different values: reading gives the object's
    // identity, which must not be overwritten, and writing gives ownValue.
    EXPECT_EQ(script->resolve(ref, false), o->selfValue);
    EXPECT_EQ(o->selfValue->pointer, o);
    NValue* own = script->resolve(ref, true);
    EXPECT_EQ(own, &o->ownValue);
    // Until something is stored, the own value obtained for writing refers to the object itself.
    EXPECT_EQ(own->pointer, o);
}

TEST_F(ScriptFixture, SceneObjectsResolveLate)
{
    // Added after the word was linked: found when resolved.
    NValue* late = parse('e', "hall::window");
    // A miss must not be remembered in the parsed word, since the same word has to succeed once
    // the element exists.
    EXPECT_EQ(script->resolve(late, false), nullptr);
    NSceneElement* window = hall->addElement("window");
    window->saveFlag = 0;
    EXPECT_EQ(script->resolve(late, false), &window->selfValue);
    // Reaching an element by "::" marks it for saving, just as reaching one of its properties
    // does.
    EXPECT_EQ(window->saveFlag, 1);
    // Record identities are read, never written.
    EXPECT_EQ(script->resolve(late, true), nullptr);

    NValue* variable = script->resolve(parse('x', "hall::#v"), true);
    ASSERT_NE(variable, nullptr);
    // A variable, unlike a record, may be written through "::", and it is created in the table of
    // the scene named, not of the scene that runs the code.
    EXPECT_EQ(variable, hall->script->findVariable("#v")->value);
    EXPECT_EQ(script->resolve(parse('x', "::$$grp"), false), &group->selfValue);
    EXPECT_EQ(script->resolve(parse('x', "hall::@tk"), false), &hall->script->findTask("tk")->selfValue);
    EXPECT_EQ(script->resolve(parse('x', "hall::!sig"), false), &hall->script->findSignal("sig")->selfValue);
    EXPECT_EQ(script->resolve(parse('x', "hall::&fn"), false), &hall->script->findFunction("fn")->selfValue);

    // The scene from a variable and the name from a local.
    script->findVariable("#target")->value->setPointer(NVALUE_SCENE, hall);
    VoScriptVariableTable locals;
    VoScriptBlock frame;
    frame.locals = &locals;
    content->currentFrame = &frame;
    // Nothing is looked up at this point: #target and %n are read on each resolve. With hall and
    // "door" in them, the word means $door in hall.
    NValue* byLocal = parse('x', "#target::$%n");
    script->findVariable("%n")->value->setString(theEngine->intern("door"));
    EXPECT_EQ(script->resolve(byLocal, false), &hallDoor->selfValue);
    // A name part must hold a text. A number gives null and is not turned into a name.
    script->findVariable("%n")->value->setNumber(1);  // not a text
    EXPECT_EQ(script->resolve(byLocal, false), nullptr);
    // The frame and its locals live on this test's stack, so content must not keep pointing at
    // them.
    content->currentFrame = nullptr;
    script->findVariable("#target")->value->setNumber(0);  // not a scene
    EXPECT_EQ(script->resolve(byLocal, false), nullptr);
}

// Two contents linking on two threads (the loader building the next content
// while the main thread runs the current one) share no pool.
TEST(ScriptPools, ContentsOnTwoThreads)
{
    VoEngine engine;
    // Each thread builds its own content, scene and script. The engine is the one object both use,
    // so interning has to work from two threads at once.
    auto work = [&engine](int seed) {
        VoContent content(&engine, "main", "main");
        VoScene* scene = new VoScene(&content);
        scene->setName("game");
        content.addScene(scene);
        VoScript* script = scene->script;
        char name[32];
        for (int i = 0; i < 2000; i++) {
            // The seed shifts only the ending: i = 0 gives $s0_01 on one thread and $s0_02 on the
            // other. Both gather into $s0, so the threads intern the same base names at about the
            // same time. Names repeat every 100 rounds, which mixes creating with finding.
            std::snprintf(name, sizeof(name), "$s%d_%02d", i % 50, (i + seed) % 100);
            script->findVariable(name);
            NValue* slot = script->newValue();
            std::snprintf(name, sizeof(name), "#a%d[%d]", i % 7, i % 90);
            script->parseReference('x', engine.intern(name), slot);
            // A failing ASSERT returns from the lambda only, so that thread stops early and the
            // joins below still finish.
            ASSERT_NE(script->resolve(slot, true), nullptr);
            // Uses tables 1 to 10 of this thread's own content, so the variable pools behind them
            // are exercised as well.
            content.profileTables[1 + i % 10].findVariable(name);
        }
    };
    std::thread a(work, 1);
    std::thread b(work, 2);
    // Both threads must end before the engine, which they hold by reference, goes out of scope.
    a.join();
    b.join();
}

// Elements are bound to "$" and their names; door_01 and door_02 gather into
// the array $door even where an element "door" is bound there already.
TEST_F(ScriptFixture, ElementVariablesGatherIntoArraysAndKeepTheirIdentity)
{
    NSceneElement* first = office->addElement("door_01");
    NSceneElement* second = office->addElement("door_02");
    // Passing a value binds the variable to it, so $door_01 and the element's selfValue are the
    // same cell.
    script->findVariable("$door_01", &first->selfValue);
    script->findVariable("$door_02", &second->selfValue);
    // Turning $door into an array must give the variable a new value. Converting the bound one in
    // place would overwrite the element's own identity.
    EXPECT_EQ(door->selfValue.kind, NVALUE_ELEMENT);
    EXPECT_EQ(door->selfValue.pointer, door);
    NValue* doors = script->resolve(parse('x', "$door"), false);
    ASSERT_EQ(doors->kind, NVALUE_ARRAY);
    // The cell holds the address of the element's selfValue, so indexing $door gives the element
    // itself.
    EXPECT_EQ((*doors->as<NValueArray>())[1], &first->selfValue);
    EXPECT_EQ(script->resolve(parse('x', "$door[2]"), false), &second->selfValue);
    EXPECT_EQ(format(*script->resolve(parse('x', "$door[2]"), false)), "$office:door_02");

    // An indexed write through an element's or the scene's own value writes
    // nothing and keeps it.
    hall->script->findVariable("$door", &hallDoor->selfValue);
    // A single colon names a variable of another scene, so this reads $door from hall's script,
    // where it was bound just above.
    NValue* hallDoorVariable = parse('x', "$hall:door");
    NValue* indexed = parse('x', "$hall:door[1]");
    EXPECT_EQ(script->resolve(hallDoorVariable, false), &hallDoor->selfValue);
    // #l earlier gave up its number to become an array. A value that is a record's identity may
    // not, so here the write gives null.
    EXPECT_EQ(script->resolve(indexed, true), nullptr);
    EXPECT_EQ(hallDoor->selfValue.kind, NVALUE_ELEMENT);
    // #scene stands for the script's own selfValue, which is protected in the same way as an
    // element's.
    EXPECT_EQ(script->resolve(parse('x', "#scene[1]"), true), nullptr);
    EXPECT_EQ(script->selfValue.kind, NVALUE_SCENE);
}
