// Script objects and their XML stores: the files "obj_to_store" writes (read
// back with pugixml), what "store_to_obj" makes of saved and hand-written
// files, refused store names, failed and damaged writes, self-holding
// objects, deep files, and the exact lines of "dump".

#include "ScriptRunFixture.h"
#include "VoResourceManager.h"
#include "VoScriptObject.h"
#include "XMLDataStore.h"

#include <pugixml.hpp>

namespace {
// Reads in binary mode so that the comparison is byte for byte, with no newline translation. A
// file that cannot be opened gives an empty string, so a caller comparing two reads should first
// check that one of them holds something.
std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Has the signature XMLDataStore::fileWriter expects, touches no file and reports failure, so
// whatever was on disk before a save must still be there afterwards.
bool failingWriter(const std::string&, const void*, size_t)
{
    return false;
}
}  // namespace

// Drives object stores two ways: run() executes script lines, while the object helpers reach the
// same objects from C++ to check or change them. Objects outlive a run, so one run can save what a
// later one reads, dumps or resets.
class StoreTest : public ScriptRunFixture {
protected:
    void TearDown() override
    {
        // The writer is a static shared by the whole process. Left swapped, it would make the
        // saves of later tests fail too.
        XMLDataStore::fileWriter = &KSystem::writeFileAtomic;
        ScriptRunFixture::TearDown();
    }

    // Stores land in the state folder, which is the data folder here.
    std::filesystem::path storeFile(const std::string& name) const { return folder / (name + "_store.xml"); }

    // Runs the lines once as the office script's top block (the lines of
    // an earlier run are dropped first).
    void run(const std::string& lines)
    {
        // Only the statements go; the objects and their properties stay, which is what lets a
        // second run() work on the results of the first.
        script->topBlock.statements.count = 0;
        load(lines.c_str());
        tick(1);
    }

    // Hands back the existing object when the script lines have already made one of that name, so
    // its properties can be inspected; otherwise a new one is made.
    VoScriptObject* object(const char* name) { return script->createObject(name); }
    NValue* prop(const char* objectName, const char* property)
    {
        // The false means look up without creating. Creating here would add an empty property and
        // spoil later counts and dumps. The pointer returned leads into the object itself, not to
        // a copy.
        NNamedValue* p = object(objectName)->findProperty(engine.intern(property), false);
        return p ? &p->value : nullptr;
    }
    float flag(const char* objectName, const char* property)
    {
        // The fallback -999 cannot be mistaken for the 0 or 1 that is_saved and is_loaded take, so
        // a flag that was never set fails the check instead of passing as 0.
        return script_test::numberOf(prop(objectName, property), -999);
    }
    std::string text(const char* objectName, const char* property)
    {
        NValue* v = prop(objectName, property);
        // Kept distinct from "?", the text form of a property that exists but is none.
        return v ? formatValueText(v) : "<missing>";
    }

    pugi::xml_document parsed(const std::string& name)
    {
        pugi::xml_document doc;
        // The load result is dropped: a missing file leaves the document empty, and child lookups
        // on it give null nodes, which the checks on the root or its attributes then catch.
        doc.load_file(storeFile(name).c_str());
        return doc;
    }

    // The log lines since from, without the script errors (the tests run
    // their lines as top-level statements, which the declaration pass
    // reports).
    std::vector<std::string> linesSince(size_t from) const
    {
        std::vector<std::string> out;
        // Starting from an index taken before the run keeps the lines of earlier runs out without
        // clearing the log. The rfind at position 0 is a prefix test, so "Error" further along a
        // line does not drop it.
        for (size_t i = from; i < messages.size(); i++)
            if (messages[i].rfind("Error", 0) != 0)
                out.push_back(messages[i]);
        return out;
    }
};

TEST_F(StoreTest, SavedObjectFileHoldsKindsTextsAndNestedStores)
{
    // Plain properties become elements whose data is "kind|text", 1 for a number and 2 for a text.
    // The object *s becomes an element of type "store" with its own properties as children.
    run("set *a.a 5\nset *a.b hi\nset *a.sub *s\nset *s.x 1\nobj_to_store *a box");
    pugi::xml_document doc = parsed("box");
    pugi::xml_node root = doc.child("value");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root.child("a").attribute("data").value(), "1|5");
    EXPECT_STREQ(root.child("b").attribute("data").value(), "2|hi");
    EXPECT_STREQ(root.child("sub").attribute("type").value(), "store");
    EXPECT_STREQ(root.child("sub").child("x").attribute("data").value(), "1|1");
    // The flag is set on the object but does not go into the file, so a reader of the store does
    // not inherit it.
    EXPECT_FALSE(root.child("is_saved"));
    EXPECT_EQ(flag("a", "is_saved"), 1);

    // Read back into another object: the tree comes back.
    run("store_to_obj *c box");
    EXPECT_EQ(flag("c", "is_loaded"), 1);
    EXPECT_EQ(text("c", "a"), "5");
    EXPECT_EQ(text("c", "b"), "hi");
    NValue* sub = prop("c", "sub");
    ASSERT_TRUE(sub && sub->kind == NVALUE_OBJECT);
    NNamedValue* x = sub->as<VoScriptObject>()->findProperty(engine.intern("x"), false);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value.number, 1);
}

TEST_F(StoreTest, ArraysAreEntriesByIndexWithHolesAndAReadLimit)
{
    // An array entry is an element named "property.index", and a hole has no element. Indexes 299
    // and 300 sit on both sides of the read limit: both are written, but 300 is dropped on
    // reading, so the array comes back with count 300 and 299 as its last index.
    run("set *a.list[0] 7\nset *a.list[2] 9\nset *a.far[300] 1\nset *a.far[299] 2\nobj_to_store *a arr");
    pugi::xml_document doc = parsed("arr");
    pugi::xml_node root = doc.child("value");
    EXPECT_STREQ(root.child("list.0").attribute("data").value(), "1|7");
    EXPECT_FALSE(root.child("list.1"));
    EXPECT_STREQ(root.child("list.2").attribute("data").value(), "1|9");
    EXPECT_STREQ(root.child("far.300").attribute("data").value(), "1|1");  // written ...

    run("store_to_obj *b arr");
    NValue* list = prop("b", "list");
    ASSERT_TRUE(list && list->kind == NVALUE_ARRAY);
    NValueArray* a = list->as<NValueArray>();
    ASSERT_EQ(a->count, 3);
    EXPECT_EQ((*a)[0]->number, 7);
    // The count is the highest index plus one, 3 here, and the hole is a null pointer, so code
    // walking the array must test each slot before using it.
    EXPECT_EQ((*a)[1], nullptr);
    EXPECT_EQ((*a)[2]->number, 9);
    NValueArray* far = prop("b", "far")->as<NValueArray>();
    EXPECT_EQ(far->count, 300);  // ... but not read back
    EXPECT_EQ((*far)[299]->number, 2);
}

TEST_F(StoreTest, ObjectsInArraysComeBackAsObjects)
{
    // Only index 1 is set, so the object must return to its own slot behind a hole rather than be
    // moved up to 0.
    run("set *a.l[1] *e\nset *e.n 4\nobj_to_store *a objs\nstore_to_obj *b objs");
    NValueArray* l = prop("b", "l")->as<NValueArray>();
    ASSERT_EQ(l->count, 2);
    ASSERT_EQ((*l)[1]->kind, NVALUE_OBJECT);
    NNamedValue* n = (*l)[1]->as<VoScriptObject>()->findProperty(engine.intern("n"), false);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->value.number, 4);
}

TEST_F(StoreTest, MissingStoreChangesNothingAndCreatesNoFile)
{
    run("set *a.keep 3\nstore_to_obj *a nothing");
    EXPECT_EQ(flag("a", "is_loaded"), 0);
    EXPECT_EQ(text("a", "keep"), "3");
    // XMLDataStore::load() by itself creates a missing file, as
    // StoreClassesKeepEntriesAndSubStores shows. Reading into an object must not leave such an
    // empty store behind.
    EXPECT_FALSE(std::filesystem::exists(storeFile("nothing")));
}

// Reading merges: entries in the file overwrite properties of the same name, and the others stay
// as they were.
TEST_F(StoreTest, ReadingKeepsPropertiesTheStoreDoesNotMention)
{
    writeFile("st_store.xml", "<value><a data=\"1|2\"/></value>");
    run("set *o.a 1\nset *o.other 8\nstore_to_obj *o st");
    EXPECT_EQ(text("o", "a"), "2");
    EXPECT_EQ(text("o", "other"), "8");
}

TEST_F(StoreTest, HandWrittenEntriesReadByKind)
{
    // An entry turns to none when its kind is unknown or missing, when its text lacks the prefix
    // of its kind ("9|@office:fn"), or when the scene, group or other target does not exist. Kind
    // 20 takes whole numbers from 1 to 2^64 - 1; 0, -1 and a value of twenty nines fall outside.
    // 0.126 shows as 0.13 because the display text has two decimals.
    const struct {
        const char* data;
        const char* expected;  // the text form read back; "?" is none
    } cases[] = {
        {"20|18446744073709551615", "18446744073709551615"},
        {"20|0", "?"},
        {"20|-1", "?"},
        {"20|99999999999999999999", "?"},
        {"7|^key", "?"},
        {"0|?", "?"},
        {"3|x", "?"},
        {"12|{}", "?"},
        {"99|5", "?"},
        {"nobar", "?"},
        {"|5", "?"},
        {"1|0.126", "0.13"},
        {"2|", ""},
        {"4|$office:door", "$office:door"},
        {"4|$nowhere:door", "?"},
        {"5|$$grp", "$$grp"},
        {"5|$$nogroup", "?"},
        {"6|c'hall", "c'hall"},
        {"6|c'nowhere", "?"},
        {"9|&office:fn", "&office:fn"},
        {"10|@hall:job", "@hall:job"},
        {"11|!office:sig", "!office:sig"},
        {"9|@office:fn", "?"},
    };
    VoScriptObject* o = object("o");
    for (const auto& c : cases) {
        NValue v = o->parseStoredValue(c.data);
        EXPECT_EQ(formatValueText(&v), c.expected) << c.data;
    }
    // The 64-bit entry writes back as it was read.
    NValue big = o->parseStoredValue("20|18446744073709551615");
    // A float has 24 bits of precision and would turn this value into 18446744073709551616, so the
    // kind has to keep its digits apart from the number path.
    EXPECT_EQ(formatStoredValue(&big), "20|18446744073709551615");
}

TEST_F(StoreTest, AStoredSoundComesBackHeldByTheObjectsScript)
{
    // The pointer must be null here, or the next line would overwrite a manager that is already in
    // use.
    ASSERT_EQ(engine.resources, nullptr);
    engine.resources = new VoResourceManager(&engine);
    // The game's own hooks (the fixture's tear-down takes them away again).
    VoContent::installSoundServices();
    VoScriptObject* o = object("o");
    const struct {
        const char* data;
        const char* expected;
    } cases[] = {
        {"8|s'data/sounds/bell.ogg", "s'data/sounds/bell.ogg"},
        {"8|data/sounds/bell.ogg", "?"},
        {"8|s'", "?"},
    };
    for (const auto& c : cases) {
        NValue v = o->parseStoredValue(c.data);
        EXPECT_EQ(formatValueText(&v), c.expected) << c.data;
    }
    // Asking for the same path yields the very instance the parsed entry refers to, so the loop
    // below can compare pointers.
    VoSound* bell = engine.resources->getSound("data/sounds/bell.ogg", false);
    ASSERT_NE(bell, nullptr);
    int held = 0;
    // Counted rather than searched for, so that holding the sound twice fails as well.
    for (VoSound* s : script->heldSounds)
        held += s == bell ? 1 : 0;
    EXPECT_EQ(held, 1) << "the script holds it until it goes";
}

TEST_F(StoreTest, NumbersWriteShortOnlyWhenTheyReadBackTheSame)
{
    const struct {
        float value;
        const char* stored;
    } cases[] = {{5, "1|5"}, {0.5f, "1|0.50"}, {-2, "1|-2"}, {0.25f, "1|0.25"}};
    for (const auto& c : cases) {
        NValue v{};
        v.setNumber(c.value);
        EXPECT_EQ(formatStoredValue(&v), c.stored) << c.value;
    }
    VoScriptObject* o = object("o");
    // Two decimals would change these values: 0.126 would come back as 0.13. They need a longer
    // text, and the comparison is exact on purpose. 3.0e9 also lies beyond the 32-bit int range.
    for (float f : {0.126f, 1.0f / 3.0f, 123456.789f, -0.001f, 3.0e9f}) {
        NValue v{};
        v.setNumber(f);
        const NValue back = o->parseStoredValue(formatStoredValue(&v).c_str());
        EXPECT_EQ(back.number, f) << formatStoredValue(&v);
    }
}

TEST_F(StoreTest, LongTextsAreStoredWhole)
{
    const std::string longText(3000, 'w');
    VoScriptObject* o = object("o");
    // Set from C++ rather than by a script line, so the parser plays no part and the 3000
    // characters test the store alone.
    o->findProperty(engine.intern("t"), true)->value.setString(engine.intern(longText.c_str()));
    ASSERT_TRUE(o->saveToStore("long", ""));
    VoScriptObject* back = object("back");
    ASSERT_TRUE(back->loadFromStore("long", ""));
    EXPECT_EQ(text("back", "t"), longText);
}

TEST_F(StoreTest, StoreNamesThatLeaveTheFolderWriteAndReadNothing)
{
    // The folder "a" and the file x_store.xml are there so that bad names would otherwise work:
    // "a/b" could be written, and "../x" read from "a" would reach x_store.xml. The refusal must
    // therefore come from the name, not from a missing path.
    std::filesystem::create_directories(folder / "a");
    writeFile("x_store.xml", "<value><v data=\"1|1\"/></value>");
    for (const char* name : {"../x", "a/b", "", "a\\b", "..", "bad\x01name"}) {
        VoScriptObject* o = object("o");
        o->findProperty(engine.intern("v"), true)->value.setNumber(2);
        const size_t before = messages.size();
        EXPECT_FALSE(o->saveToStore(name, "")) << name;
        EXPECT_EQ(flag("o", "is_saved"), 0) << name;
        EXPECT_FALSE(o->loadFromStore(name, "a")) << name;
        EXPECT_EQ(flag("o", "is_loaded"), 0) << name;
        EXPECT_EQ(messages.size(), before + 2) << name;  // one line for each refusal
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "a" / "b_store.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "x_store.xml"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "a"), {}), 0);
}

TEST_F(StoreTest, SceneFolderFormReadsAndWritesInTheScenesFolder)
{
    office->folder = engine.intern("data/scenes/office");
    // The last parameter picks the place: 1 is the folder of the scene, 0 the state folder. *c
    // asks for the same name in the state folder and finds nothing.
    run("set *a.v 6\nobj_to_store *a here 1\nstore_to_obj *b here 1\nstore_to_obj *c here 0");
    EXPECT_TRUE(std::filesystem::exists(folder / "data/scenes/office/here_store.xml"));
    EXPECT_EQ(text("b", "v"), "6");
    EXPECT_EQ(flag("c", "is_loaded"), 0);  // not in the state folder
}

TEST_F(StoreTest, AFailedWriteKeepsTheOldFileAndReportsNotSaved)
{
    run("set *a.v 1\nobj_to_store *a keep");
    const std::string old = readAll(storeFile("keep"));
    ASSERT_NE(old.find("1|1"), std::string::npos);
    XMLDataStore::fileWriter = &failingWriter;
    VoScriptObject* a = object("a");
    // The value changes to 2 so that a write getting through would show in the file. The lookup
    // without creation can be dereferenced because the run above has set v.
    a->findProperty(engine.intern("v"), false)->value.setNumber(2);
    EXPECT_FALSE(a->saveToStore("keep", ""));
    EXPECT_EQ(flag("a", "is_saved"), 0);
    EXPECT_EQ(readAll(storeFile("keep")), old);
}

TEST_F(StoreTest, ADamagedStoreIsKeptAsideByTheNextSave)
{
    // The closing tag is cut short, so the file does not parse. The read reports not loaded; the
    // next save under that name moves the old bytes to a ".bad" file before the new content takes
    // their place.
    const std::string broken = "<value><a data=\"1|1\"></valu";
    writeFile("dmg_store.xml", broken);
    run("store_to_obj *r dmg");
    EXPECT_EQ(flag("r", "is_loaded"), 0);
    run("set *w.z 3\nobj_to_store *w dmg");
    EXPECT_EQ(flag("w", "is_saved"), 1);
    EXPECT_EQ(readAll(folder / "dmg_store.xml.bad"), broken);
    pugi::xml_document doc = parsed("dmg");
    EXPECT_STREQ(doc.child("value").child("z").attribute("data").value(), "1|3");
}

TEST_F(StoreTest, AnObjectHoldingItselfSavesDumpsAndResets)
{
    // *a is reached again through a property and through an array slot. Saving writes such a back
    // reference as none, "0|?", instead of descending for ever; dump names the object without
    // listing its properties again, and reset has to come to an end too.
    run("set *a.n 1\nset *a.b *a\nset *a.l[0] *a\nobj_to_store *a cyc");
    pugi::xml_document doc = parsed("cyc");
    pugi::xml_node root = doc.child("value");
    EXPECT_STREQ(root.child("b").attribute("data").value(), "0|?");
    EXPECT_STREQ(root.child("l.0").attribute("data").value(), "0|?");
    const size_t before = messages.size();
    run("dump *a");
    const std::vector<std::string> lines = linesSince(before);
    // The fourth property is is_saved, added by the save before. "Array (0)" gives the last index,
    // not the number of entries.
    const std::vector<std::string> expected = {
        "Dumping object: a (properties: 4) Value: ?", " n : 1", " b : Object: a", " l : Array (0)",
        " -  [0] Object:\ta", " is_saved : 1"};
    EXPECT_EQ(lines, expected);
    run("reset_obj *a");
    EXPECT_EQ(object("a")->properties.list.count, 0);
}

TEST_F(StoreTest, DumpWritesTheTreeWithGrowingIndentation)
{
    const size_t before = messages.size();
    run("set *d 9\nset *d.a 5\nset *d.sub *s\nset *s.x 1\nset *s.deep *t\nset *t.y hi\n"
        "set *d.list[0] 7\nset *d.list[2] *e\nset *e.q 2\ndump *d");
    // Properties come in the order they were first set, and every level down adds a "- ". The
    // header counts only direct properties: a, sub and list. "Array (2)" is again the last index,
    // and the hole at 1 has no line.
    const std::vector<std::string> expected = {
        "Dumping object: d (properties: 3) Value: 9",
        " a : 5",
        " sub : Object: s",
        " - x : 1",
        " - deep : Object: t",
        " - - y : hi",
        " list : Array (2)",
        " -  [0]: 7",
        " -  [2] Object:\te",
        " - - q : 2",
    };
    EXPECT_EQ(linesSince(before), expected);
}

TEST_F(StoreTest, ResetEmptiesTheTreeButKeepsTheOwnValue)
{
    // Reset goes down through object properties and array slots alike, so *s and *u are emptied as
    // well, not just detached from *r.
    run("set *r 4\nset *r.a 1\nset *r.sub *s\nset *s.x 2\nset *r.l[0] *u\nset *u.k 3\nreset_obj *r");
    EXPECT_EQ(object("r")->properties.list.count, 0);
    EXPECT_EQ(object("s")->properties.list.count, 0);
    EXPECT_EQ(object("u")->properties.list.count, 0);
    EXPECT_EQ(object("r")->ownValue.number, 4);
    // The emptied object takes properties again.
    run("set *r.b 5");
    EXPECT_EQ(text("r", "b"), "5");
}

TEST_F(StoreTest, CommandsIgnoreParametersOfTheWrongKind)
{
    // #n holds a number, not an object, and 5 is a number where a store name is due. Neither
    // command may write a file, and the good object *a must stay unchanged.
    run("set #n 1\nobj_to_store #n box\nset *a.v 1\nobj_to_store *a 5\ndump #n\nreset_obj #n\nstore_to_obj #n box");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "data" / "scripts"));
    EXPECT_FALSE(std::filesystem::exists(storeFile("box")));
    EXPECT_FALSE(std::filesystem::exists(storeFile("5")));
    EXPECT_EQ(text("a", "v"), "1");
}

TEST_F(StoreTest, AHandEditedStoreNestedTooDeepIsCutOnce)
{
    std::string xml = "<value>";
    for (int i = 0; i < 80; i++)
        xml += "<n type=\"store\"><v data=\"1|" + std::to_string(i) + "\"/>";
    for (int i = 0; i < 80; i++)
        xml += "</n>";
    // m.0 sits at the top level and comes after the deep chain, yet the log must still hold a
    // single line about the cut.
    xml += "<m.0 type=\"store\"/></value>";
    writeFile("deep_store.xml", xml);
    const size_t before = messages.size();
    run("store_to_obj *o deep");
    EXPECT_EQ(flag("o", "is_loaded"), 1);
    int levels = 0;
    const VoScriptObject* at = object("o");
    while (at) {
        NNamedValue* n = const_cast<VoScriptObject*>(at)->findProperty(engine.intern("n"), false);
        at = n && n->value.kind == NVALUE_OBJECT ? n->value.as<VoScriptObject>() : nullptr;
        if (at)
            levels++;
    }
    // The root takes the first of the 64 levels and is not counted by the loop, which leaves 63
    // nested objects out of the 80 in the file.
    EXPECT_EQ(levels, 63);
    const std::vector<std::string> cut = {"Store: entries nested deeper than 64 levels are skipped"};
    EXPECT_EQ(linesSince(before), cut);
}

TEST_F(StoreTest, StoreClassesKeepEntriesAndSubStores)
{
    XMLDataStore store("unit", "");
    ASSERT_TRUE(store.load());  // a missing file is created empty
    EXPECT_TRUE(store.loaded);
    EXPECT_TRUE(std::filesystem::exists(storeFile("unit")));
    EXPECT_EQ(store.count(), 0);
    // A second write under the same name replaces the first, so the count stays 1.
    store.setValue("k", "1|2");
    store.setValue("k", "1|3");
    EXPECT_EQ(store.count(), 1);
    XMLDataStore* sub = store.openSubStore("s");
    sub->setValue("in", "2|x");
    EXPECT_EQ(sub->count(), 1);
    XMLDataStoreValue byIndex = store.getValueAt(1);
    EXPECT_STREQ(byIndex.name(), "s");
    // openSubStore and openAsStore return stores that the caller must delete. Both views here
    // share one XML element: clearing through sub empties again as well.
    XMLDataStore* again = byIndex.openAsStore();
    EXPECT_EQ(again->count(), 1);
    sub->clear();
    EXPECT_EQ(again->count(), 0);
    delete again;
    delete sub;
    // An index past the end gives a value without a node, so callers must test node before using
    // it.
    EXPECT_FALSE(store.getValueAt(5).node);
    // Asking for an unknown name creates the entry, which is why the count goes from 2 to 3. It
    // cannot serve as a test for existence.
    XMLDataStoreValue v = store.getValue("new");
    EXPECT_TRUE(v.dataAttribute);
    EXPECT_EQ(store.count(), 3);
    // A value without a node still opens as a store: a file store named "default", not null, and
    // the caller has to delete it like the others.
    XMLDataStoreValue orphan;
    XMLDataStore* fallback = orphan.openAsStore();
    EXPECT_EQ(fallback->name, "default");
    EXPECT_TRUE(fallback->isFileStore);
    delete fallback;
    EXPECT_EQ(makeStorePath("data/x", "n"), "data/x/n_store.xml");
    // An empty folder stands for the data folder, which is why saves with "" as their folder end
    // up where storeFile() looks.
    EXPECT_EQ(makeStorePath("", "n"), KSystem::dataFolder() + "/n_store.xml");
}
