// Starting a hidden-object search: which objects become items (counts,
// forced objects and their order, the ignore list, the interactive quota,
// debug mode, iterations) and what a second start does to the first one's
// objects. No assertion depends on which objects a seeded draw picks.

#include "HoSceneTest.h"

#include <set>

using namespace vo_ho_test;

namespace {

// Twenty candidates "ho_obj01" .. "ho_obj20"; the first three carry a
// placement target.
std::string twentyCandidates()
{
    std::string text;
    for (int i = 1; i <= 20; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "ho_obj%02d", i);
        text += HoSceneTest::object(name, float(i), 10);
        // The target makes these three interactive, leaving seventeen plain candidates. The quota
        // checks depend on that split.
        if (i <= 3)
            text += HoSceneTest::object(std::string("target_") + name, float(i), 30);
    }
    return text;
}

int interactiveOrConcealed(VoSceneHo* s)
{
    int n = 0;
    // An item that is both interactive and concealed counts once, since the condition as a whole
    // yields 1 or 0.
    for (VoSceneHOItem* item : s->items)
        n += item->interactive || item->isConcealed() ? 1 : 0;
    return n;
}

}  // namespace

class HoSearch : public HoSceneTest {};

TEST_F(HoSearch, SelectionTable)
{
    // #NUM_OBJECTS keeps the argument as it was given, so 0 and -3 stay readable there although
    // twelve objects are chosen. The iteration count is cut to sixteen bits: 65537 - 65536 = 1.
    // That single iteration finds no group of its name, so the list stays empty.
    const struct Case {
        const char* what;
        const char* start;
        int items;       // -1: every candidate
        float numObjects;
        float iterations;
    } cases[] = {
        {"twelve asked", "call ho_do_init 0 12", 12, 12, 0},
        {"none asked means twelve", "call ho_do_init 0 0", 12, 0, 0},
        {"a negative count means twelve", "call ho_do_init 0 -3", 12, -3, 0},
        {"defaults", "call ho_do_init", 12, 12, 0},
        {"five asked", "call ho_do_init 0 5", 5, 5, 0},
        {"debug keeps every candidate", "call ho_do_init 1 5", 20, 5, 0},
        // 65537 is 1 in sixteen bits: one iteration, whose group is missing.
        {"iterations in sixteen bits", "call ho_do_init 0 12 65537", 0, 12, 1},
    };
    // Binding by reference matters: the scene name below uses &c - cases as the case number, which
    // works only if c is the array element itself and not a copy.
    for (const Case& c : cases)
        for (uint32_t seed : {1u, 7u, 99u, 12345u}) {
            SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
            // Seeded before the scene is made, because the draw already happens when its init
            // block calls ho_do_init.
            KRandomSource::seed(seed);
            VoSceneHo* s = makeHo(twentyCandidates(), std::string("init {\n ") + c.start + "\n}\n",
                                  (std::string("ho_sel") + std::to_string(seed) + "_" + std::to_string(&c - cases)).c_str());
            const int want = c.items < 0 ? 20 : c.items;
            EXPECT_EQ(s->items.count, want);
            // Counts elements, not items. The two agree here, but an item with two alternatives
            // would add 2.
            EXPECT_EQ(var(s, "#total_ho_items"), float(itemElements(s)));
            EXPECT_EQ(var(s, "#NUM_OBJECTS"), c.numObjects);
            EXPECT_EQ(var(s, "#TOTAL_ITERATIONS"), c.iterations);
            EXPECT_EQ(var(s, "#DEBUG_MODE"), c.items == 20 ? 1.0f : 0.0f);
            EXPECT_TRUE(raised(s, "ho_init"));
            // Debug mode takes all twenty candidates, including the three interactive ones, so the
            // usual limit of two cannot hold there.
            if (c.items != 20) {
                EXPECT_LE(interactiveOrConcealed(s), 2);
            }
            std::set<std::string> names;
            for (int i = 0; i < s->items.count; i++) {
                VoSceneHOItem* item = s->items[i];
                names.insert(item->name);
                EXPECT_TRUE(item->enabled);
                EXPECT_EQ(item->slot, i);
                for (NSceneElement* e : item->elements) {
                    ASSERT_NE(e->hoInfo, nullptr);
                    EXPECT_EQ(e->hoInfo->item, item);
                    // The mark that keeps an object out of later starts until ho_reset is called.
                    EXPECT_TRUE(e->hoInfo->usedBefore);
                }
            }
            // The set merges equal names, so a smaller size than the list means that one object
            // was drawn twice.
            EXPECT_EQ(int(names.size()), s->items.count) << "an item appears twice";
            EXPECT_TRUE(s->active);
        }
}

TEST_F(HoSearch, QuotaOfInteractiveAndConcealedObjects)
{
    // Seven of twenty are interactive (five) or concealed (two): the quota
    // keeps as many as asked, the plain ones fill the rest of the list.
    std::string text;
    for (int i = 1; i <= 20; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "ho_q%02d", i);
        text += object(name, float(i), 10);
        if (i <= 5)
            text += object(std::string("target_") + name, float(i), 30);
    }
    // Set in the script before ho_do_init, since the selection looks at the flag to decide what
    // falls under the quota.
    const std::string concealed = " set $ho_q06.concealed 1\n set $ho_q07.concealed 1\n";
    // The check below is for equality, not for an upper limit: with 4 asked, the list is four
    // special and eight plain objects. Thirteen plain ones exist, so a quota of 0 can still fill
    // twelve places. Text that is no number, such as four, gives the usual 2.
    const struct {
        const char* quota;
        int most;
    } cases[] = {{"", 2}, {"set #ho_num_forced_interactive_items 0\n", 0}, {"set #ho_num_forced_interactive_items 4\n", 4},
                 {"set #ho_num_forced_interactive_items four\n", 2}};
    int round = 0;
    for (const auto& c : cases)
        for (uint32_t seed : {3u, 4u, 5u}) {
            SCOPED_TRACE(std::string(c.quota) + " seed " + std::to_string(seed));
            KRandomSource::seed(seed);
            VoSceneHo* s = makeHo(text, "init {\n" + concealed + " " + c.quota + " call ho_do_init 0 12\n}\n",
                                  ("ho_quota" + std::to_string(round++)).c_str());
            EXPECT_EQ(s->items.count, 12);
            EXPECT_EQ(interactiveOrConcealed(s), c.most);
        }
}

TEST_F(HoSearch, ForcedObjectsComeFirstInTheirOrder)
{
    std::string text = twentyCandidates() + object("ho_cup") + object("ho_key");
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        KRandomSource::seed(seed);
        // One name is given without ho_ and one with it; both forms must find their object.
        // Twenty-two candidates compete for twelve places, so the pair would not lead the list
        // under all five seeds by chance.
        VoSceneHo* s = makeHo(text,
                              "init {\n set #ho_forced_object_01 cup\n set #ho_forced_object_02 ho_key\n"
                              " call ho_do_init 0 12\n}\n",
                              ("ho_forced" + std::to_string(seed)).c_str());
        ASSERT_EQ(s->items.count, 12);
        EXPECT_STREQ(s->items[0]->name, "ho_cup");
        EXPECT_STREQ(s->items[1]->name, "ho_key");
        // Slots follow the forced numbering as well, not just the list order.
        EXPECT_EQ(s->items[0]->slot, 0);
        EXPECT_EQ(s->items[1]->slot, 1);
    }
}

TEST_F(HoSearch, ThirteenForcedOfTwelveAskedAllStay)
{
    std::string start;
    for (int n = 1; n <= 12; n++) {
        char line[64];
        std::snprintf(line, sizeof line, " set #ho_forced_object_%02d obj%02d\n", n, n);
        start += line;
    }
    // The reward forces one more, behind the numbered ones; the three
    // interactive objects among the forced use up the quota, which forces
    // nothing more.
    start += " set #reward ho_obj13\n";
    VoSceneHo* s = makeHo(twentyCandidates(), "init {\n" + start + " call ho_do_init 0 12\n}\n");
    // Forced objects are not trimmed to the number asked for: twelve numbered ones and the reward
    // make thirteen, one more than the call's 12.
    ASSERT_EQ(s->items.count, 13);
    for (int i = 0; i < 12; i++) {
        char want[32];
        std::snprintf(want, sizeof want, "ho_obj%02d", i + 1);
        // Compares position by position, so the numbered objects must keep their order and the
        // reward must come last.
        EXPECT_STREQ(s->items[i]->name, want);
    }
    EXPECT_STREQ(s->items[12]->name, "ho_obj13");
}

TEST_F(HoSearch, AnIgnoredObjectStaysVisibleAndIsNeverChosen)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        KRandomSource::seed(seed);
        // Number 03 is used without 01 and 02, so a gap in the numbering must not end the ignore
        // list. Asking for 17 nearly drains the pool: sixteen plain objects remain besides the two
        // interactive ones the quota allows. A draw that failed to leave out ho_obj07 would very
        // likely show it under one of the seeds.
        VoSceneHo* s = makeHo(twentyCandidates(), "init {\n set #ho_ignore_object_03 obj07\n call ho_do_init 0 17\n}\n",
                              ("ho_ignore" + std::to_string(seed)).c_str());
        EXPECT_EQ(s->findItem("ho_obj07"), nullptr);
        EXPECT_EQ(s->items.count, 17);
        // Ignored means not searched for; the object still belongs to the picture and must not be
        // hidden.
        EXPECT_TRUE(element(s, "ho_obj07")->visible);
    }
}

TEST_F(HoSearch, ASecondStartHidesTheFirstSearchsInteractiveObjectAndItsTarget)
{
    // Three asked and three available, so the result does not depend on the draw. The target is a
    // partner of ho_cup and no candidate.
    VoSceneHo* s = makeHo(object("ho_cup") + object("target_ho_cup") + object("ho_plate") + object("ho_spoon"),
                          "init {\n call ho_do_init 0 3\n}\n");
    ASSERT_EQ(s->items.count, 3);
    ASSERT_NE(s->findItem("ho_cup"), nullptr);
    EXPECT_TRUE(s->findItem("ho_cup")->interactive);
    EXPECT_EQ(element(s, "target_ho_cup")->hoInfo->placed, element(s, "ho_cup"));

    // Starts again without a reset. The three objects are marked as used by the first search,
    // which leaves nothing to choose, and the interactive one is taken out of the picture together
    // with its target.
    s->script->findFunction("ho_do_init")->call(true, nullptr);
    EXPECT_EQ(s->items.count, 0) << "every object was used before";
    EXPECT_FALSE(element(s, "ho_cup")->visible);
    EXPECT_FALSE(element(s, "target_ho_cup")->visible);
    EXPECT_TRUE(element(s, "ho_plate")->visible) << "a plain object of an earlier search stays as scenery";

    // "ho_reset" makes every object available again.
    s->script->findFunction("ho_reset")->call(true, nullptr);
    // ho_reset does more than clear the marks: it starts a new search straight away, so the list
    // is full again and the hidden pair is back.
    EXPECT_EQ(s->items.count, 3);
    EXPECT_TRUE(element(s, "ho_cup")->visible);
    EXPECT_TRUE(element(s, "target_ho_cup")->visible);
}

TEST_F(HoSearch, InitHidesSilhouettesAndPartnersAndGivesRecords)
{
    VoSceneHo* s = makeHo(object("ho_cup") + object("picked_ho_cup") + object("sil_cup") + object("target_ho_cup") +
                              object("plain"),
                          "");
    EXPECT_FALSE(element(s, "picked_ho_cup")->visible);
    EXPECT_FALSE(element(s, "sil_cup")->visible);
    EXPECT_TRUE(element(s, "ho_cup")->visible);
    // Before a search starts, a record names its own element as partner. The real partner is
    // linked by ho_do_init, as the second half shows.
    for (const char* name : {"ho_cup", "picked_ho_cup", "target_ho_cup"}) {
        ASSERT_NE(element(s, name)->hoInfo, nullptr) << name;
        EXPECT_EQ(element(s, name)->hoInfo->partner, element(s, name)) << name;
        EXPECT_EQ(element(s, name)->hoInfo->disappearType, 1) << name;
    }
    EXPECT_EQ(element(s, "plain")->hoInfo, nullptr);
    // The first check names the object, the second counts such messages as a whole. Together they
    // prove that picked_ho_cup and target_ho_cup were not reported.
    EXPECT_EQ(logged("Missing localization for ho_cup"), 1);
    EXPECT_EQ(logged("Missing localization for"), 1) << "only objects need a text";
    EXPECT_EQ(element(s, "sil_cup")->hoInfo, nullptr);
    EXPECT_FALSE(s->active);

    s->script->findFunction("ho_do_init")->call(true, nullptr);
    VoSceneElementHoInfo* r = element(s, "ho_cup")->hoInfo;
    // After the start the record points to the picked_ and target_ elements that share the
    // object's name.
    EXPECT_EQ(r->partner, element(s, "picked_ho_cup"));
    EXPECT_EQ(r->target, element(s, "target_ho_cup"));
    EXPECT_EQ(num(element(s, "ho_cup")->offsetZ), 0.0f);
}

TEST_F(HoSearch, AlternativesFormOneItemAndLongNamesAreCut)
{
    // "ho_" and 59 letters fill 62 bytes, and the next character takes two. Cutting at 63 bytes
    // would keep half of it and leave invalid UTF-8, so the name has to end at 62.
    const std::string longName = "ho_" + std::string(59, 'a') + "\xC3\xA9" + "tail";  // é straddles byte 63
    // Debug mode is switched on so that each candidate is taken and the counts do not depend on
    // the draw.
    VoSceneHo* s = makeHo(object("ho_cup|a") + object("ho_cup|b") + object(longName), "init {\n call ho_do_init 1\n}\n");
    ASSERT_EQ(s->items.count, 2);
    VoSceneHOItem* cup = s->findItem("ho_cup");
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup->elements.count, 2);
    EXPECT_EQ(var(s, "#total_ho_items"), 3.0f);
    // The order of the two items is not fixed, so the long one is found by ruling out ho_cup.
    const VoSceneHOItem* other = s->items[0] == cup ? s->items[1] : s->items[0];
    EXPECT_EQ(std::string(other->name), "ho_" + std::string(59, 'a')) << "cut before the two-byte character";
}

TEST_F(HoSearch, TotalItemsCountsEveryIterationFromTheFirstSearch)
{
    // The expected 5 is ho_a, ho_b, ho_c and both alternatives of ho_d: naming ho_d|1 in the group
    // brings in the whole item. ho_x is in no group and does not count.
    const std::string text = object("ho_a") + object("ho_b") + object("ho_c") + object("ho_d|1") + object("ho_d|2") +
                             object("ho_x") + group("ho_iteration_1", {"ho_a", "ho_b"}) +
                             group("ho_iteration_2", {"ho_c"}) + group("ho_iteration_3", {"ho_d|1"});
    VoSceneHo* s = makeHo(text, "fun ho_init_iteration %n {\n set #iteration %n\n}\ninit {\n call ho_do_init 0 12 3\n}\n");
    // The list holds the first group alone, while the total below already covers all three.
    EXPECT_EQ(s->items.count, 2);
    EXPECT_EQ(var(s, "#iteration"), 1.0f);
    ASSERT_NE(s->getProperty("total_items"), nullptr);
    EXPECT_EQ(num(*s->getProperty("total_items")), 5.0f);
    // Read-only: writing the copy changes nothing.
    s->getProperty("total_items")->setNumber(99);
    EXPECT_EQ(num(*s->getProperty("total_items")), 5.0f);

    // Without iterations the chosen items count, once.
    VoSceneHo* plain = makeHo(object("ho_a") + object("ho_b|1") + object("ho_b|2"), "init {\n call ho_do_init 0 12\n}\n",
                              "ho_plain");
    EXPECT_EQ(num(*plain->getProperty("total_items")), 3.0f);
    // The reset starts a second search over the same three elements; adding them again would give
    // 6.
    plain->script->findFunction("ho_reset")->call(true, nullptr);
    EXPECT_EQ(num(*plain->getProperty("total_items")), 3.0f) << "fixed by the first search";
}

TEST_F(HoSearch, InitFunctionsRunForEveryChosenItem)
{
    // The function to run is found by name, init_ followed by the item's name, so each object can
    // prepare itself when it is chosen.
    VoSceneHo* s = makeHo(object("ho_cup") + object("ho_key"),
                          "fun init_ho_cup {\n add #cup 1\n}\nfun init_ho_key {\n add #key 1\n}\n"
                          "init {\n call ho_do_init 0 12\n}\n");
    EXPECT_EQ(var(s, "#cup"), 1.0f);
    EXPECT_EQ(var(s, "#key"), 1.0f);
}

// A start asked for from inside a start runs, with its own arguments, once
// the outer one has ended (the outer walk keeps its items).
TEST_F(HoSearch, AStartInsideAStartWaitsForTheOuterOne)
{
    // In the first case the waiting start has debug 1 and takes all three objects although 2 are
    // asked; #once stops init_ho_cup from asking again when that start calls it. In the second,
    // ho_do_init does not reset, so the outer search has used up the objects and 0 remain. In the
    // third, the inner start names no iterations, so two of the three objects are drawn and
    // ho_init_iteration is not called again.
    const struct {
        const char* what;
        const char* inner;
        int items;
        float debug;
    } cases[] = {
        {"ho_reset from init_", "fun init_ho_cup {\n if #once == 0 {\n  set #once 1\n  call ho_reset 1 2\n }\n}\n", 3, 1},
        {"ho_do_init from init_", "fun init_ho_cup {\n call ho_do_init 0 1\n}\n", 0, 0},
        {"ho_reset from ho_init_iteration", "fun ho_init_iteration %n {\n call ho_reset 0 2\n}\n", 2, 0},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The iteration case needs a third argument of 1, or ho_init_iteration would not run and
        // the inner start would never be asked for.
        const char* start = std::strstr(c.inner, "iteration") ? "call ho_do_init 0 12 1" : "call ho_do_init 0 12";
        VoSceneHo* s = makeHo(object("ho_cup") + object("ho_key") + object("ho_pen") + group("ho_iteration_1", {"ho_cup"}),
                              std::string(c.inner) + "init {\n set #once 0\n " + start + "\n}\n",
                              ("ho_nested" + std::to_string(round++)).c_str());
        EXPECT_EQ(s->items.count, c.items);
        EXPECT_EQ(var(s, "#DEBUG_MODE"), c.debug);
        // Records must point into the final list. If the outer start went on after the inner one,
        // they could still name items of the search that was replaced.
        for (VoSceneHOItem* item : s->items)
            for (NSceneElement* e : item->elements)
                EXPECT_EQ(e->hoInfo->item, item);
    }
}

// An object's list name: the key is the parent scene's name, "_" and the
// element name up to its "|" (the element name alone without a parent).
TEST_F(HoSearch, MissingListNamesAreLogged)
{
    // Each text exists under one form of key only: the vase with the parent's name in front, the
    // lamp without it. Every case can therefore tell which key was looked up.
    const char* table =
        "<LOCALIZATION>\n"
        " <TEXT><TEXT_KEY>study_ho_vase</TEXT_KEY><TEXT_VALUE>Vase</TEXT_VALUE></TEXT>\n"
        " <TEXT><TEXT_KEY>ho_lamp</TEXT_KEY><TEXT_VALUE>Lamp</TEXT_VALUE></TEXT>\n"
        "</LOCALIZATION>\n";
    ASSERT_TRUE(engine->parseLocalization(table, std::strlen(table)));
    VoScene* study = loadScene("study", "");
    // There is no fallback between the two forms. With the parent study, ho_lamp asks for
    // study_ho_lamp and misses although ho_lamp has a text; without a parent, ho_vase misses
    // although study_ho_vase has one. For ho_vase|ho_urn the part after the bar plays no role.
    const struct {
        const char* element;
        bool withParent;
        const char* missing;  // null: found
    } cases[] = {
        {"ho_vase|ho_urn", true, nullptr},
        {"ho_vase", true, nullptr},
        {"ho_lamp", true, "study_ho_lamp"},
        {"ho_lamp|2", false, nullptr},
        {"ho_vase", false, "ho_vase"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // Messages pile up over the passes, so they are dropped here to make the counts below
        // belong to this case.
        messages.clear();
        const std::string name = "ho_names" + std::to_string(round++);
        writeFile("data/s/" + name + ".scene", object(c.element));
        VoSceneHo* s = new VoSceneHo(content);
        s->setName(name.c_str());
        s->folder = engine->intern("data/s");
        s->fileName = engine->intern(name.c_str());
        // Set before load and init run, because the key of the lookup depends on the parent; this
        // is why the scene is put together by hand here.
        s->parent = c.withParent ? study : nullptr;
        content->addScene(s);
        s->load();
        s->init();
        // Checks the number of messages first, then the exact key, so a report about the wrong key
        // is caught as well as a missing or doubled one.
        EXPECT_EQ(logged("Missing localization for"), c.missing ? 1 : 0);
        if (c.missing)
            EXPECT_EQ(logged(std::string("Missing localization for ") + c.missing), 1);
    }
}
