// The save archive on its own: every typed member round-trips through the
// bytes it writes, the header's stamps and version, the check byte that
// fails exactly the record whose stored byte changed, and the values and
// counts a damaged file may hold.

#include "NValue.h"
#include "VoInventoryItem.h"
#include "VoSaveArchive.h"
#include "VoScriptRecords.h"
#include "scenes/SceneTest.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The content holds one named object of several kinds: a scene, an element, a group and an item.
// References are stored by name and looked up in the content, so a successful read must give back
// these same pointers.
class SaveArchiveTest : public vo_scene_test::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        room = makeScene("room", "");
        lamp = room->addElement("lamp");
        shelf = room->addGroup("shelf");
        key = content->addItem(new VoInventoryItem(content, "key", 0));
    }

    // The bytes of a whole archive written by fill.
    std::vector<uint8_t> written(const std::function<bool(VoSaveArchive&)>& fill)
    {
        // Opening for writing puts the 15-byte header down first, so the offsets and sizes in the
        // tests count from there. The result is a copy, because the archive and its buffer end
        // with this function.
        VoSaveArchive a(content);
        EXPECT_TRUE(a.openWrite());
        EXPECT_TRUE(fill(a));
        return std::vector<uint8_t>(a.bytes(), a.bytes() + a.size());
    }

    VoScene* room = nullptr;
    NSceneElement* lamp = nullptr;
    NSceneGroup* shelf = nullptr;
    VoInventoryItem* key = nullptr;
};

TEST_F(SaveArchiveTest, EveryTypedMemberRoundTrips)
{
    VoScriptFunction* fn = room->script->findFunction("open_it");
    VoScriptTask* task = room->script->findTask("find_key");
    VoScriptSignal* signal = room->script->findSignal("rang");
    // The greatest length a string record accepts; one character more is refused, as a later test
    // shows.
    const std::string longest(65535, 'z');
    int32_t i = -123456;
    float f = 2.5f;
    // Minus two to the fortieth does not fit in 32 bits, so losing the upper half or the sign
    // would show.
    int64_t wide = -(1ll << 40);
    const char* strings[] = {nullptr, "", "Ann", longest.c_str()};
    // The records carry no field names, so the reader has to ask for the same types in the same
    // order. The && chain stops at the first failure, and written() reports it.
    std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) {
        bool ok = a.serializeInt(&i) && a.serializeFloat(&f) && a.serializeInt64(&wide);
        for (const char*& s : strings)
            ok = ok && a.serializeString(&s);
        ok = ok && a.serializeElementRef(&lamp) && a.serializeGroupRef(&shelf) && a.serializeSceneRef(&room) &&
             a.serializeItemRef(&key) && a.serializeFunctionRef(&fn) && a.serializeTaskRef(&task) &&
             a.serializeSignalRef(&signal);
        return ok;
    });

    VoSaveArchive r(content);
    ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(r.version, 37);
    int32_t i2 = 0;
    float f2 = 0;
    int64_t wide2 = 0;
    ASSERT_TRUE(r.serializeInt(&i2) && r.serializeFloat(&f2) && r.serializeInt64(&wide2));
    EXPECT_EQ(i2, i);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(wide2, wide);
    // The placeholder text tells a null that was read from a string that was never assigned.
    const char* back[4] = {"x", "x", "x", "x"};
    for (const char*& s : back)
        ASSERT_TRUE(r.serializeString(&s));
    EXPECT_EQ(back[0], nullptr);
    ASSERT_NE(back[1], nullptr);
    EXPECT_STREQ(back[1], "");
    // Read strings are interned names.
    EXPECT_EQ(back[2], engine->intern("Ann"));
    EXPECT_EQ(std::string(back[3]), longest);
    // These start null, so a match with the fixture's objects has to come from the lookup by name.
    NSceneElement* e = nullptr;
    NSceneGroup* g = nullptr;
    VoScene* s = nullptr;
    VoInventoryItem* it = nullptr;
    VoScriptFunction* fn2 = nullptr;
    VoScriptTask* task2 = nullptr;
    VoScriptSignal* signal2 = nullptr;
    ASSERT_TRUE(r.serializeElementRef(&e) && r.serializeGroupRef(&g) && r.serializeSceneRef(&s) &&
                r.serializeItemRef(&it) && r.serializeFunctionRef(&fn2) && r.serializeTaskRef(&task2) &&
                r.serializeSignalRef(&signal2));
    EXPECT_EQ(e, lamp);
    EXPECT_EQ(g, shelf);
    EXPECT_EQ(s, room);
    EXPECT_EQ(it, key);
    EXPECT_EQ(fn2, fn);
    EXPECT_EQ(task2, task);
    EXPECT_EQ(signal2, signal);
    // The stream has ended: the next record fails.
    int32_t past = 0;
    EXPECT_FALSE(r.serializeInt(&past));
}

// A null string is stored as a length of -1 with nothing behind it. An empty one has length 0 and
// still a check byte for its text.
TEST_F(SaveArchiveTest, NullAndEmptyStringsDifferOnDiskAndTooLongFails)
{
    struct Case {
        const char* text;
        int32_t lengthOnDisk;
        size_t extraBytes;  // after the 15-byte header
    } cases[] = {
        {nullptr, -1, 5},
        {"", 0, 5 + 1},
        {"ab", 2, 5 + 3},
    };
    for (const Case& c : cases) {
        const char* t = c.text;
        std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) { return a.serializeString(&t); });
        // The length takes five bytes, and text that is present adds its characters and one check
        // byte. With the header that makes 20 bytes for null, 21 for the empty string and 15 + 5 +
        // 3 = 23 for "ab".
        EXPECT_EQ(bytes.size(), 15 + c.extraBytes);
        VoSaveArchive r(content);
        ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
        int32_t length = 99;
        // The length is an ordinary int record, so reading the string's start as an int shows the
        // stored number directly.
        ASSERT_TRUE(r.serializeInt(&length));
        EXPECT_EQ(length, c.lengthOnDisk);
    }
    const std::string tooLong(65536, 'z');
    const char* t = tooLong.c_str();
    // This archive is opened by hand because written() expects its callback to succeed, and here
    // the refusal is the result wanted.
    VoSaveArchive a(content);
    ASSERT_TRUE(a.openWrite());
    EXPECT_FALSE(a.serializeString(&t));
    std::vector<uint8_t> big(65536, 0);
    EXPECT_FALSE(a.serializeBytes(big.data(), 65536));
}

TEST_F(SaveArchiveTest, ReferencesToNamesTheContentLacksReadNull)
{
    // The five strings stand in for stored references. An element reference is a scene name
    // followed by an element name, an item reference a single name; so they read as nowhere/lamp,
    // room/ghost and the item broom.
    const char* names[] = {"nowhere", "lamp", "room", "ghost", "broom"};
    std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) {
        bool ok = true;
        for (const char*& n : names)
            ok = ok && a.serializeString(&n);
        return ok;
    });
    VoSaveArchive r(content);
    ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
    // The targets start out non-null, so the nulls expected below show that the read cleared them.
    // The calls still return true: the records are intact and only what they name is absent, so
    // loading can go on.
    NSceneElement* e = lamp;
    NSceneElement* ghost = lamp;
    VoInventoryItem* it = key;
    ASSERT_TRUE(r.serializeElementRef(&e));      // an element of a missing scene
    ASSERT_TRUE(r.serializeElementRef(&ghost));  // a missing element of a scene
    ASSERT_TRUE(r.serializeItemRef(&it));
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(ghost, nullptr);
    EXPECT_EQ(it, nullptr);
}

// Six kinds of value go through one stream, the last an array with a gap in it.
TEST_F(SaveArchiveTest, ValuesAndArraysKeepTheirKindsAndHoles)
{
    NValue number{}, text{}, elem{}, closure{}, wide{}, array{};
    number.setNumber(7.25f);
    text.setString(engine->intern("hello"));
    elem.setPointer(NVALUE_ELEMENT, lamp);
    closure.setPointer(NVALUE_BLOCK, &number);  // a pointer no later run may follow
    // Needs more than 32 bits, so a payload cut to an int would not compare equal.
    wide.setU64(0x123456789abcull);
    NValueArray* items = content->arrays.produce();
    items->setAt(0, &number);
    // Index 1 is skipped on purpose. The array then counts 3 and holds null in the middle, and
    // both the count and the gap must survive, or the text would move down to index 1.
    items->setAt(2, &text);
    array.setPointer(NVALUE_ARRAY, items);
    NValue* all[] = {&number, &text, &elem, &closure, &wide, &array};
    std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) {
        bool ok = true;
        for (NValue* v : all)
            ok = ok && a.serializeValue(v);
        return ok;
    });
    VoSaveArchive r(content);
    ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
    NValue back[6];
    for (NValue& v : back) {
        // Each cell starts as the number -1, so a kind of none afterwards was set by the read and
        // is not a leftover.
        v.setNumber(-1);
        ASSERT_TRUE(r.serializeValue(&v));
    }
    EXPECT_EQ(back[0].kind, NVALUE_NUMBER);
    EXPECT_EQ(back[0].number, 7.25f);
    EXPECT_EQ(back[1].string, engine->intern("hello"));
    EXPECT_EQ(back[2].kind, NVALUE_ELEMENT);
    EXPECT_EQ(back[2].pointer, lamp);
    // A kind without payload reads as none, never as a stale pointer.
    EXPECT_EQ(back[3].kind, NVALUE_NONE);
    EXPECT_EQ(back[4].kind, NVALUE_INT64);
    EXPECT_EQ(back[4].u64, 0x123456789abcull);
    ASSERT_EQ(back[5].kind, NVALUE_ARRAY);
    NValueArray* a = back[5].as<NValueArray>();
    ASSERT_EQ(a->count, 3);
    ASSERT_NE((*a)[0], nullptr);
    EXPECT_EQ((*a)[0]->number, 7.25f);
    EXPECT_EQ((*a)[1], nullptr);
    ASSERT_NE((*a)[2], nullptr);
    EXPECT_EQ((*a)[2]->string, engine->intern("hello"));
}

// Builds values by hand from raw int records, so that kinds and counts the writer would not
// produce can be put in front of the reader.
TEST_F(SaveArchiveTest, DamagedKindsAndCountsFailTheirRecord)
{
    // kind, then (for an array) the count that follows it.
    struct Case {
        int32_t kind;
        int32_t count;
        bool ok;
        int32_t kindAfter;
    } cases[] = {
        {12, 0, true, NVALUE_NONE},  {13, 0, true, NVALUE_NONE}, {19, 0, true, NVALUE_NONE},
        {99, 0, false, 0},           {-1, 0, false, 0},          {14, -1, false, 0},
        {14, INT_MAX, false, 0},     {14, 1000001, false, 0},    {14, 0, true, NVALUE_ARRAY},
    };
    for (const Case& c : cases) {
        int32_t kind = c.kind, count = c.count;
        // The count is written for kind 14 alone; for the other kinds the stream ends right after
        // the kind.
        std::vector<uint8_t> bytes =
            written([&](VoSaveArchive& a) { return a.serializeInt(&kind) && (kind != 14 || a.serializeInt(&count)); });
        VoSaveArchive r(content);
        ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
        NValue v{};
        // The cell starts as a pointer kind, so an accepted record that failed to replace the kind
        // would be caught. For refused records only the verdict is compared.
        v.setPointer(NVALUE_BLOCK, &v);
        EXPECT_EQ(r.serializeValue(&v), c.ok) << c.kind << " " << c.count;
        if (c.ok)
            EXPECT_EQ(v.kind, c.kindAfter) << c.kind;
    }
}

TEST_F(SaveArchiveTest, TheHeaderHoldsTwoEqualStampsAndTheVersion)
{
    std::vector<uint8_t> bytes = written([](VoSaveArchive&) { return true; });
    // Three int records of five bytes each: the first stamp at 0, the second at 5 and the version
    // at 10. The fifth byte of each is its check byte.
    ASSERT_EQ(bytes.size(), 15u);
    VoSaveArchive r(content);
    ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(r.version, 37);
    // Any draw, the topmost included, gives a stamp in [0, 2^31).
    for (uint32_t draw : {0u, 1u, 0x7fffffffu, 0xffffff7fu, 0xffffff80u, 0xffffffffu}) {
        const int32_t stamp = saveStampOf(draw);
        EXPECT_GE(stamp, 0) << draw;
        EXPECT_LE(stamp, INT32_MAX) << draw;
    }
    EXPECT_EQ(saveStampOf(0xffffffffu), INT32_MAX);
    // The range is halved: a draw of 2^31 gives 2^30, and the greatest draw gives INT32_MAX.
    EXPECT_EQ(saveStampOf(0x80000000u), 1 << 30);
    // A changed stamp fails the open, in either copy.
    for (size_t at : {size_t(1), size_t(6)}) {
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 0x10;
        // The check byte follows too, so only the equality can catch it.
        changed[at == 1 ? 4 : 9] ^= 0x10;
        VoSaveArchive broken(content);
        EXPECT_FALSE(broken.openReadBytes(changed.data(), changed.size())) << at;
    }
    VoSaveArchive truncated(content);
    // One byte short of the header, which leaves the version record without its check byte.
    EXPECT_FALSE(truncated.openReadBytes(bytes.data(), 14));
}

// Tries twenty single-bit changes, one for each stored byte of four int records. The records
// before the damaged one must still read correctly.
TEST_F(SaveArchiveTest, OneChangedStoredByteFailsExactlyItsRecord)
{
    int32_t values[4] = {1, 2, 3, 4};
    std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) {
        bool ok = true;
        for (int32_t& v : values)
            ok = ok && a.serializeInt(&v);
        return ok;
    });
    for (int record = 0; record < 4; record++) {
        for (int byte = 0; byte < 5; byte++) {
            std::vector<uint8_t> changed = bytes;
            // Record k begins at 15 + 5k. Record 2 with byte 4, for example, is offset 29, the
            // check byte of the third value. Changing the check byte alone must fail as surely as
            // changing the value.
            changed[15 + 5 * record + byte] ^= 0x01;
            VoSaveArchive r(content);
            // The damage lies behind the header, so opening succeeds and the fault shows only when
            // the record is reached.
            ASSERT_TRUE(r.openReadBytes(changed.data(), changed.size()));
            for (int k = 0; k < record; k++) {
                int32_t v = 0;
                ASSERT_TRUE(r.serializeInt(&v));
                EXPECT_EQ(v, values[k]);
            }
            // A failed read must leave the caller's variable as it was, so that code which gives
            // up at this point has not taken over a damaged number.
            int32_t untouched = 77;
            EXPECT_FALSE(r.serializeInt(&untouched)) << record << " " << byte;
            EXPECT_EQ(untouched, 77);
        }
    }
}

// An item and a profile table share one stream. If the item read too few or too many bytes, the
// table behind it would start in the wrong place.
TEST_F(SaveArchiveTest, ItemAndProfileBlocksRoundTrip)
{
    key->picked.setNumber(1);
    key->count.setNumber(3);
    key->maxCount.setNumber(5);
    key->partFlags[3] = 1;
    key->partFlags[15] = 1;
    VoProfileVariables& table = content->profileTables[2];
    NValue nameCell{};
    nameCell.setString(engine->intern("Ann"));
    // The table only points at the name cell, which lives in this function. The pointer is cleared
    // again at the end because the content outlives the cell.
    table.name = &nameCell;
    table.findVariable("#&coins")->value->setNumber(12);
    VoScriptVariable* skipped = table.findVariable("#&scratch");
    skipped->value->setNumber(9);
    // With saved at 0 the variable is left out of the stream, so the table that reads it back
    // finds no value under that name.
    skipped->saved = 0;
    std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) { return key->serialize(&a) && table.serialize(&a); });
    // A plain item block: four values and seventeen one-byte records.
    const size_t itemBytes = 4 * 10 + 17 * 2;
    ASSERT_GT(bytes.size(), 15 + itemBytes);

    VoInventoryItem other(content, "key", 0);
    // Another slot is read into, so the name and the coins cannot be left over from the table that
    // was written.
    VoProfileVariables& fresh = content->profileTables[3];
    NValue freshName{};
    fresh.name = &freshName;
    VoSaveArchive r(content);
    ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
    ASSERT_TRUE(other.serialize(&r));
    EXPECT_EQ(other.picked.number, 1);
    EXPECT_EQ(other.count.number, 3);
    EXPECT_EQ(other.maxCount.number, 5);
    EXPECT_EQ(other.used.number, 0);
    EXPECT_EQ(other.partFlags[3], 1);
    EXPECT_EQ(other.partFlags[15], 1);
    // Flag 4 was never set; it staying 0 next to flag 3 shows that the flags came back at their
    // own indexes.
    EXPECT_EQ(other.partFlags[4], 0);
    ASSERT_TRUE(fresh.serialize(&r));
    EXPECT_EQ(freshName.string, engine->intern("Ann"));
    EXPECT_EQ(fresh.findVariable("#&coins")->value->number, 12);
    EXPECT_EQ(fresh.findVariable("#&scratch")->value->kind, NVALUE_NONE);
    table.name = nullptr;
    fresh.name = nullptr;
}

// A typed name becomes part of a file name, so slashes, backslashes, percent signs and control
// characters are written as % and two hex digits. Dots and the bytes of letters such as ë pass
// through.
TEST_F(SaveArchiveTest, TypedProfileNamesStayInsideTheStateFolder)
{
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"Ann", "profile_Ann_main.sav"},
        {"../x", "profile_..%2Fx_main.sav"},
        {"a\\b", "profile_a%5Cb_main.sav"},
        {"50%", "profile_50%25_main.sav"},
        {"tab\there", "profile_tab%09here_main.sav"},
        {"Zoë", "profile_Zoë_main.sav"},
    };
    NValue cell{};
    // The slot points at the local cell, so changing the cell in the loop renames the profile. It
    // is set back to null before the cell goes out of scope.
    content->profileTables[2].name = &cell;
    for (const Case& c : cases) {
        cell.setString(engine->intern(c.name));
        const std::string path = content->savePath(2, "main");
        EXPECT_EQ(path, VoContent::stateFolder() + "/" + c.file) << c.name;
    }
    // A name that is no text has no file; nor has a profile outside 1 to 10.
    cell.setNumber(3);
    EXPECT_EQ(content->savePath(2, "main"), "");
    EXPECT_EQ(content->savePath(11, "main"), "");
    content->profileTables[2].name = nullptr;
}

TEST_F(SaveArchiveTest, TheBodysRecordsSkipUnknownItemsAndRefuseUnknownScenesAndTags)
{
    // Never added to the content, so its record names an item the reader cannot find. Its block
    // has the same layout as any plain item's, which lets the reader consume it and stay in step.
    VoInventoryItem ghost(content, "ghost", 0);
    ghost.picked.setNumber(1);
    ghost.count.setNumber(4);
    // Records after the body's head: 'I' of a lost item, 'I' of the key,
    // the room's scene block, then one more record whose tag varies.
    auto body = [&](uint8_t lastTag, const char* lastName) {
        return written([&](VoSaveArchive& a) {
            uint8_t tag = 'I';
            const char* name = "ghost";
            bool ok = a.serializeByte(&tag) && a.serializeString(&name) && ghost.serialize(&a);
            name = "key";
            ok = ok && a.serializeByte(&tag) && a.serializeString(&name) && key->serialize(&a);
            // When writing, the scene puts down its own tag and name, so none are written here.
            ok = ok && room->serialize(&a);
            tag = lastTag;
            name = lastName;
            // A null name leaves the tag as the very last record, which is how the unknown tag 'Q'
            // is tried.
            return ok && a.serializeByte(&tag) && (!lastName || a.serializeString(&name));
        });
    };
    struct Case {
        uint8_t tag;
        const char* name;
        bool ok;
    } cases[] = {
        {'K', "key", true},
        {'S', "cellar", false},
        {'Q', nullptr, false},
    };
    for (const Case& c : cases) {
        // The count is 2 while the bytes are made and 0 when they are read, so the 2 expected
        // afterwards can only come from the stream.
        key->count.setNumber(2);
        std::vector<uint8_t> bytes = body(c.tag, c.name);
        key->count.setNumber(0);
        VoSaveArchive r(content);
        ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
        // A refused last record does not undo the ones before it, so the key's count is checked in
        // the failing cases as well.
        EXPECT_EQ(content->readRecords(&r), c.ok) << c.tag;
        // The lost item's block was read past; the key's applied.
        EXPECT_EQ(key->count.number, 2) << c.tag;
    }
    // The 'K' record put the key into the bar, once.
    EXPECT_EQ(content->barItems.count, 1);
    EXPECT_EQ(key->barIndex, 0);
    EXPECT_EQ(content->findInventoryItem("ghost"), nullptr);
}

}  // namespace
