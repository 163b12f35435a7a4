// A hidden-object search through a saved game: the items, slots and finds
// of a half-done search (some still flying) come back in a fresh scene, the
// totals are not counted twice, and the search can still be finished.

#include "HoSceneTest.h"
#include "VoSaveArchive.h"

#include <string>
#include <vector>

namespace {

using vo_ho_test::HoSceneTest;

// Saves and loads through memory, using the scene's one serialize function for both directions.
// The tests write one scene and read the bytes into a second one built from the same objects.
class HoSave : public HoSceneTest {
protected:
    static std::string twelve()
    {
        std::string text;
        for (int i = 1; i <= 12; i++) {
            char name[16];
            std::snprintf(name, sizeof name, "ho_o%.2d", i);
            text += object(name, 10.0f + 20.0f * i, 20, 4);
        }
        return text;
    }
    std::vector<uint8_t> save(VoSceneHo* s)
    {
        // The archive is local to this call, so its bytes are copied out before it goes away.
        VoSaveArchive a(content);
        EXPECT_TRUE(a.openWrite());
        EXPECT_TRUE(s->serialize(&a));
        return std::vector<uint8_t>(a.bytes(), a.bytes() + a.size());
    }
    bool load(VoSceneHo* s, const std::vector<uint8_t>& bytes)
    {
        VoSaveArchive r(content);
        uint8_t tag = 0;
        const char* name = nullptr;
        // The scene's data begins with a tag byte and a name, which have to be read off before
        // serialize can take over. The chain stops at the first read that fails.
        return r.openReadBytes(bytes.data(), bytes.size()) && r.serializeByte(&tag) && r.serializeString(&name) &&
               s->serialize(&r);
    }
};

TEST_F(HoSave, AHalfDoneSearchResumesWithTheSameItemsAndFinds)
{
    const char* start = "init {\n call ho_do_init 0 12\n}\n";
    VoSceneHo* s = makeHo(twelve(), start);
    ticks(s, 3);
    ASSERT_EQ(s->items.count, 12);
    std::vector<NSceneElement*> found;
    for (int i = 0; i < 5; i++)
        found.push_back(s->items[i]->elements[0]);
    // Three finds get 200 ticks, more than the 170 a disappearance takes, and are done. The next
    // two are saved one tick into their flight, so the file holds both states.
    for (int i = 0; i < 3; i++)
        found[i]->pickUp();
    ticks(s, 200);
    found[3]->pickUp();
    found[4]->pickUp();
    ticks(s, 1);
    const float total = num(s->totalItems);
    std::vector<std::string> names;
    std::vector<int> slots;
    for (VoSceneHOItem* item : s->items) {
        names.push_back(item->name);
        slots.push_back(item->slot);
    }
    std::vector<uint8_t> bytes = save(s);

    // The copy has already started a search of its own, possibly in another order; loading must
    // replace that, not add to it.
    VoSceneHo* fresh = makeHo(twelve(), start, "ho_copy");
    ticks(fresh, 3);
    ASSERT_TRUE(load(fresh, bytes));
    ASSERT_EQ(fresh->items.count, 12);
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(names[i], fresh->items[i]->name) << i;
        EXPECT_EQ(slots[i], fresh->items[i]->slot) << i;
        EXPECT_EQ(fresh->items[i]->elements.count, 1) << i;
    }
    EXPECT_EQ(num(fresh->totalItems), total);
    EXPECT_FALSE(fresh->countPending) << "the totals came from the file";
    int foundMarks = 0;
    for (VoSceneHOItem* item : fresh->items)
        for (NSceneElement* e : item->elements)
            if (e->hoInfo && e->hoInfo->found) {
                foundMarks++;
                // Also true for the two saved in flight: the animation is not resumed and they
                // come back hidden.
                EXPECT_EQ(e->visible, 0) << e->name;
            }
    EXPECT_EQ(foundMarks, 5);

    // The rest found: the search ends once.
    ticks(fresh, 200);
    for (VoSceneHOItem* item : fresh->items)
        for (NSceneElement* e : item->elements)
            if (!e->hoInfo->found)
                e->pickUp();
    // Above 0 means that the loaded search was still open before these last picks.
    EXPECT_GT(ticksToFinish(fresh, 400), 0);
    EXPECT_EQ(num(fresh->totalItems), total);
}

TEST_F(HoSave, ARecordOfALostElementIsReadAndDropped)
{
    // Asking for 13 of 13 candidates makes sure that ho_extra is in the saved list; the fresh
    // scene lacks it.
    VoSceneHo* s = makeHo(twelve() + object("ho_extra", 300, 20, 4), "init {\n call ho_do_init 0 13\n}\n");
    ticks(s, 3);
    std::vector<uint8_t> bytes = save(s);
    VoSceneHo* fresh = makeHo(twelve(), "init {\n call ho_do_init 0 12\n}\n", "ho_copy");
    ticks(fresh, 3);
    ASSERT_TRUE(load(fresh, bytes));
    EXPECT_EQ(logged("no element (ho_extra)"), 1);
    // The item itself survives with its place in the list; just the link to the lost element is
    // dropped, and reading goes on behind it.
    EXPECT_EQ(fresh->items.count, 13);
}

}  // namespace
