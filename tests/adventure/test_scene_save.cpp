// The scene block of a saved game on its own: every element field through
// the block (with its version gates), a scene's elements, variables, tasks,
// signals and groups written and read back, and the damaged, stale and
// truncated blocks that must cost the player nothing else.

#include "NSceneElement.h"
#include "NValue.h"
#include "VoSaveArchive.h"
#include "VoScript.h"
#include "VoScriptRecords.h"
#include "scenes/SceneTest.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The room holds two elements and a group called crop_shelf. Its script starts empty, and the
// tests add the variables, tasks and signals they need by asking for them by name.
class SceneSaveTest : public vo_scene_test::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        room = makeScene("room", "");
        lamp = room->addElement("lamp");
        shelf = room->addElement("shelf");
        crop = room->addGroup("crop_shelf");
    }

    // An older version is set once the header is down, so the header still carries the current
    // one. A test that reads such bytes has to set the same version on its reading archive after
    // opening it.
    std::vector<uint8_t> written(const std::function<bool(VoSaveArchive&)>& fill, int32_t version = 37)
    {
        VoSaveArchive a(content);
        EXPECT_TRUE(a.openWrite());
        a.version = version;
        EXPECT_TRUE(fill(a));
        return std::vector<uint8_t>(a.bytes(), a.bytes() + a.size());
    }
    // Reads a scene block the way the body does: 'S', the name, the rest.
    bool readScene(const std::vector<uint8_t>& bytes, size_t size = 0)
    {
        VoSaveArchive r(content);
        if (!r.openReadBytes(bytes.data(), size ? size : bytes.size()))
            return false;
        uint8_t tag = 0;
        const char* name = nullptr;
        return r.serializeByte(&tag) && tag == 'S' && r.serializeString(&name) && room->serialize(&r);
    }
    // Writes a record's head for the streams built by hand. A null name writes the tag alone, as
    // for 'X', which closes a block.
    static bool tagged(VoSaveArchive& a, uint8_t tag, const char* name)
    {
        return a.serializeByte(&tag) && (!name || a.serializeString(&name));
    }

    VoScene* room = nullptr;
    NSceneElement* lamp = nullptr;
    NSceneElement* shelf = nullptr;
    NSceneGroup* crop = nullptr;
};

TEST_F(SceneSaveTest, EveryElementFieldRoundTripsWithItsVersionGates)
{
    // The fields are given values that differ from those of a fresh field set, so a field that was
    // skipped shows up as its default.
    lamp->start = 10;
    lamp->end = 90;
    lamp->speed = 1.5f;
    lamp->time = 33.0f;
    lamp->playing = lamp->looping = 1;
    lamp->positionOverride = 1;
    lamp->overrideX = 12;
    lamp->overrideY = -7;
    lamp->depthOverride = 1;
    lamp->overrideDepth = 4;
    lamp->colourOverride = 1;
    lamp->overrideRed = 0.25f;
    lamp->overrideGreen = 0.5f;
    lamp->overrideBlue = 0.75f;
    lamp->overrideAlpha = 0.9f;
    lamp->angleOverride = 1;
    lamp->overrideAngle = 45;
    lamp->blend = 0.3f;
    lamp->parent = shelf;
    lamp->visible = 0;
    lamp->active.setNumber(0);
    lamp->proActive.setNumber(1);
    lamp->lookMark = lamp->pickMark = lamp->gotoMark = lamp->dragMark = 1;
    lamp->dragBounds = shelf;
    lamp->dragMode = 2;
    lamp->rotateMark = lamp->clickMark = lamp->takeableMark = 1;
    lamp->cursorIndex = 3;
    lamp->noHint.setNumber(1);
    lamp->contentSource = shelf;
    lamp->soundVolumeFactor = 0.6f;
    lamp->text.setString(engine->intern("Hello"));
    lamp->textKey.setString(engine->intern("k_hello"));
    lamp->textColourR.setNumber(200);
    lamp->textColourG.setNumber(100);
    lamp->textColourB.setNumber(50);

    // Each flag says whether a group of fields exists at that version; the older gates are noted
    // beside the flags. At version 30, for example, the parent is there since 30 is at least 29,
    // but takeable is not, since it needs 34.
    struct Case {
        int32_t version;
        bool tintBack;
        bool playbackBack;  // speed, playhead, playing, looping (25)
        bool parentBack;    // 29
        bool takeableBack;  // 34
    } cases[] = {
        {37, true, true, true, true},
        {35, false, true, true, true},
        {30, false, true, true, false},
        {24, false, false, false, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = written(
            [&](VoSaveArchive& a) {
                NSceneElement* particles = nullptr;
                NSceneElement* image = nullptr;
                // The element is passed as its plain field set. The two element references travel
                // through separate arguments and are handed back the same way on reading.
                return NSceneElement::serializeFields(&a, lamp, &particles, &image);
            },
            c.version);
        VoSaveArchive r(content);
        ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
        // Both sides must agree on the version. A reader left at the current one would ask for
        // fields the older block does not hold and lose its place.
        r.version = c.version;
        NSceneElementFields back;
        // Starts at lamp so that the null expected below is known to come from the read.
        NSceneElement* particles = lamp;
        NSceneElement* image = nullptr;
        ASSERT_TRUE(NSceneElement::serializeFields(&r, &back, &particles, &image)) << c.version;
        uint8_t extra = 0;
        // A failing read of one more byte proves the stream is at its end, so the reader took just
        // as many fields as the writer put down.
        EXPECT_FALSE(r.serializeByte(&extra)) << "the block was read whole at " << c.version;
        EXPECT_EQ(back.start, 10);
        EXPECT_EQ(back.end, 90);
        // Fields absent from the old block keep the defaults of a fresh set: speed 1, playhead 0
        // and not looping.
        EXPECT_EQ(back.speed, c.playbackBack ? 1.5f : 1.0f) << c.version;
        EXPECT_EQ(back.time, c.playbackBack ? 33.0f : 0.0f) << c.version;
        EXPECT_EQ(back.looping, c.playbackBack ? 1 : 0) << c.version;
        EXPECT_EQ(back.positionOverride, 1);
        EXPECT_EQ(back.overrideX, 12);
        EXPECT_EQ(back.overrideY, -7);
        EXPECT_EQ(back.depthOverride, 1);
        EXPECT_EQ(back.overrideDepth, 4);
        EXPECT_EQ(back.colourOverride, 1);
        EXPECT_EQ(back.overrideRed, c.tintBack ? 0.25f : 0.0f) << c.version;
        EXPECT_EQ(back.overrideAlpha, c.tintBack ? 0.9f : 0.0f) << c.version;
        EXPECT_EQ(back.angleOverride, 1);
        EXPECT_EQ(back.overrideAngle, 45);
        EXPECT_EQ(back.blend, 0.3f);
        EXPECT_EQ(back.parent, c.parentBack ? shelf : nullptr) << c.version;
        EXPECT_EQ(back.visible, 0);
        EXPECT_EQ(num(back.active), 0);
        EXPECT_EQ(num(back.proActive), 1);
        EXPECT_EQ(back.lookMark + back.pickMark + back.gotoMark + back.dragMark, 4);
        EXPECT_EQ(back.dragBounds, shelf);
        EXPECT_EQ(back.dragMode, 2);
        EXPECT_EQ(back.rotateMark + back.clickMark, 2);
        EXPECT_EQ(back.takeableMark, c.takeableBack ? 1 : 0) << c.version;
        EXPECT_EQ(back.cursorIndex, 3);
        EXPECT_EQ(num(back.noHint), 1);
        EXPECT_EQ(particles, nullptr) << "no running effect, no source";
        EXPECT_EQ(image, shelf);
        EXPECT_EQ(back.soundVolumeFactor, 0.6f);
        ASSERT_TRUE(back.text.isString());
        EXPECT_STREQ(back.text.string, "Hello");
        ASSERT_TRUE(back.textKey.isString());
        EXPECT_STREQ(back.textKey.string, "k_hello");
        EXPECT_EQ(num(back.textColourR) + num(back.textColourG) + num(back.textColourB), 350);
    }

    // An untinted element writes no tint at all.
    auto blockSize = [&](uint8_t tinted) {
        lamp->colourOverride = tinted;
        return written([&](VoSaveArchive& a) { return lamp->serialize(&a); }).size();
    };
    EXPECT_EQ(blockSize(1) - blockSize(0), 4u * 5u);
}

// Sets up the room, writes it, changes what was written, then reads the block back. A value that
// returns to its old state was restored from the stream; one that keeps the changed state was left
// out of it.
TEST_F(SceneSaveTest, ASceneBlockBringsBackItsElementsScriptAndGroups)
{
    VoScript* s = room->script;
    lamp->saveFlag = 1;
    lamp->active.setNumber(0);
    // Passing true creates the property if it is missing; the checks further down pass false, so
    // they cannot create what they look for.
    lamp->properties.find(engine->intern("lit"), true)->value.setNumber(1);
    shelf->saveFlag = 1;
    // Both flags are set on the shelf, and noSerialize wins: its hidden state is not written, so
    // the visible state set later remains.
    shelf->noSerialize.setNumber(1);
    shelf->visible = 0;
    s->findVariable("kept")->value->setNumber(7);
    s->findVariable("&__hash__x")->value->setPointer(NVALUE_FUNCTION, s->findFunction("__hash__x"));
    VoScriptTask* rug = s->findTask("rug");
    rug->state = 4;
    rug->properties.find(engine->intern("tries"), true)->value.setNumber(3);
    // Saved with state 1 and the temporary switch on, this task is expected back with state 2.
    VoScriptTask* paused = s->findTask("paused");
    paused->state = 1;
    paused->temporarilyDisabled = 1;
    VoScriptTask* sub = s->findTask("rug_sub");
    sub->element = lamp;
    sub->state = 3;
    // The sub-task hangs on rug and is expected back with its own state of 3.
    rug->subTasks.append(sub);
    VoScriptSignal* bell = s->findSignal("bell");
    bell->countdown = 100;
    crop->members.append(lamp);
    crop->changed = 1;
    // The element has the same name as the group. After loading, the group's member is expected to
    // be clipped by it, although this test never sets clipElement itself.
    NSceneElement* cropClip = room->addElement("crop_shelf");

    std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) { return room->serialize(&a); });

    lamp->active.setNumber(1);
    // Setting the count to 0 empties the list, so the property found after loading has to be a new
    // entry from the stream.
    lamp->properties.list.count = 0;
    shelf->visible = 1;
    s->findVariable("kept")->value->setNumber(0);
    s->findVariable("&__hash__x")->value->setNumber(5);
    rug->state = paused->state = sub->state = 0;
    rug->properties.list.count = 0;
    bell->countdown = 0;
    crop->members.count = 0;
    ASSERT_TRUE(readScene(bytes));

    EXPECT_EQ(num(lamp->active), 0);
    ASSERT_NE(lamp->properties.find(engine->intern("lit"), false), nullptr);
    EXPECT_EQ(num(lamp->properties.find(engine->intern("lit"), false)->value), 1);
    EXPECT_EQ(shelf->visible, 1) << "no_serialize 1 keeps its file state";
    EXPECT_EQ(num(*s->findVariable("kept")->value), 7);
    EXPECT_EQ(num(*s->findVariable("&__hash__x")->value), 5) << "a __hash__ function is never saved";
    EXPECT_EQ(rug->state, 4);
    ASSERT_NE(rug->properties.find(engine->intern("tries"), false), nullptr);
    EXPECT_EQ(paused->state, 2) << "a temporarily disabled task comes back enabled";
    EXPECT_EQ(sub->state, 3);
    EXPECT_EQ(bell->countdown, 100);
    ASSERT_EQ(crop->members.count, 1);
    EXPECT_EQ(lamp->clipElement, cropClip);
}

// At version 17 a task block holds the state and the sub-tasks but not the completed and enabled
// values, which keep whatever the task had before the read.
TEST_F(SceneSaveTest, ATaskBlockOfVersion17LeavesCompletedAndEnabled)
{
    VoScriptTask* rug = room->script->findTask("rug");
    VoScriptTask* sub = room->script->findTask("rug_sub");
    sub->element = lamp;
    rug->subTasks.append(sub);
    rug->state = 5;
    sub->state = 4;
    rug->completedValue.setNumber(1);
    rug->enabledValue.setNumber(1);
    std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) { return rug->serialize(&a); }, 17);
    // The live task is reset before reading, so 5 and 4 must come from the stream while the two
    // zeros show values that were not touched.
    rug->state = sub->state = 0;
    rug->completedValue.setNumber(0);
    rug->enabledValue.setNumber(0);
    VoSaveArchive r(content);
    ASSERT_TRUE(r.openReadBytes(bytes.data(), bytes.size()));
    // Without this the reader would look for two values that a version-17 block does not have and
    // take the following bytes for them.
    r.version = 17;
    ASSERT_TRUE(rug->serialize(&r));
    EXPECT_EQ(rug->state, 5);
    EXPECT_EQ(sub->state, 4);
    EXPECT_EQ(num(rug->completedValue), 0);
    EXPECT_EQ(num(rug->enabledValue), 0);
}

// The stream is put together record by record, because the room would not write records for things
// it does not have. Each stale record must be read to its end, or the good one after it would be
// misread.
TEST_F(SceneSaveTest, StaleRecordsAreReportedAndSkippedAndTheRestLoads)
{
    VoScriptTask* rug = room->script->findTask("rug");
    rug->state = 2;
    NSceneElementFields ghostSource;
    ghostSource.active.setNumber(0);
    std::vector<uint8_t> bytes = written([&](VoSaveArchive& a) {
        uint8_t tag = 'S';
        const char* name = "room";
        bool ok = a.serializeByte(&tag) && a.serializeString(&name);
        // A property before any element, an element the scene lost, its
        // property, a group it lost, a task whose state is out of range.
        NValue one{};
        one.setNumber(1);
        // An 'R' record belongs to the element read before it. This one has none, so its value is
        // read and dropped, and it must not end up on the lamp that comes later.
        ok = ok && tagged(a, 'R', "early") && a.serializeValue(&one);
        NSceneElement* particles = nullptr;
        NSceneElement* image = nullptr;
        ok = ok && tagged(a, 'E', "ghost") && NSceneElement::serializeFields(&a, &ghostSource, &particles, &image);
        // Follows the lost ghost element, so it has no owner either and is dropped along with it.
        ok = ok && tagged(a, 'R', "haunted") && a.serializeValue(&one);
        // The group's count and both member names still have to be consumed even though no group
        // takes them.
        int32_t count = 2;
        const char* member = "lamp";
        ok = ok && tagged(a, 'G', "lost_group") && a.serializeInt(&count) && a.serializeString(&member) &&
             a.serializeString(&member);
        // State 9 is refused, but the two values and the sub-task count of 0 behind it are still
        // read, which keeps the stream in step. The rug stays at the 2 it had.
        int32_t state = 9, subCount = 0;
        ok = ok && tagged(a, 'T', "rug") && a.serializeInt(&state) && a.serializeValue(&one) &&
             a.serializeValue(&one) && a.serializeInt(&subCount);
        // Then a good record: it still applies.
        lamp->active.setNumber(0);
        ok = ok && tagged(a, 'E', "lamp") && lamp->serialize(&a);
        return ok && tagged(a, 'X', nullptr);
    });
    // Set opposite to the value written, so the 0 below proves that the last record was applied.
    lamp->active.setNumber(1);
    ASSERT_TRUE(readScene(bytes));
    EXPECT_EQ(num(lamp->active), 0);
    EXPECT_EQ(rug->state, 2) << "state 9 never reaches the task machine";
    EXPECT_EQ(logged("no element (ghost)"), 1);
    EXPECT_EQ(logged("no group (lost_group)"), 1);
    EXPECT_EQ(logged("a task state out of range (rug)"), 1);
    EXPECT_EQ(room->findElement("ghost"), nullptr);
    EXPECT_EQ(lamp->properties.find(engine->intern("early"), false), nullptr);
}

TEST_F(SceneSaveTest, UnknownTagsTruncatedAndDamagedBlocksFailWithoutHarm)
{
    lamp->saveFlag = 1;
    lamp->text.setString(engine->intern("note"));
    room->script->findVariable("kept")->value->setNumber(7);
    room->script->findTask("rug")->state = 3;
    std::vector<uint8_t> good = written([&](VoSaveArchive& a) { return room->serialize(&a); });
    // The undamaged block has to load first; otherwise the failures below would say nothing about
    // the cuts and the damage.
    ASSERT_TRUE(readScene(good));

    std::vector<uint8_t> unknown = written([&](VoSaveArchive& a) {
        // The closing 'X' is there, yet the read must fail at 'Q': the length of an unknown record
        // cannot be known, so there is no way to step over it.
        return tagged(a, 'S', "room") && tagged(a, 'Q', nullptr) && tagged(a, 'X', nullptr);
    });
    EXPECT_FALSE(readScene(unknown));
    EXPECT_EQ(logged("Unknown serialization type"), 1);

    // Past the header (three int records of five bytes): every cut short of the end fails; every flipped byte reads to a
    // verdict without touching memory it should not.
    for (size_t n = 15; n < good.size(); n++)
        EXPECT_FALSE(readScene(good, n)) << n;
    for (size_t i = 15; i < good.size(); i++) {
        std::vector<uint8_t> damaged = good;
        // Turns over four bits of a single byte and leaves its check byte or its data alone, so
        // the two no longer agree. The header is spared, which lets the archive open and puts the
        // failure in the block itself.
        damaged[i] ^= 0x5A;
        EXPECT_FALSE(readScene(damaged)) << i;
    }
}

}  // namespace
