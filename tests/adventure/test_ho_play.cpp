// Playing a hidden-object search: finds, the two disappearances and when
// the search completes, placements, iterations, the riddle, the helping
// natives, the clean-rebuild clear, and the size a flying object is drawn at.

#include "HoSceneTest.h"

#include <cmath>

using namespace vo_ho_test;

namespace {
// Script callbacks prepended to a scene's own init block. Each one adds to a counter or copies its
// argument, and the tests read the results back with var and elementVar. #last copies
// #ho_found_object while ho_found runs, so it shows which element that particular call was about,
// even if the variable changes later.
const char* kRecorders =
    "fun ho_found {\n add #found 1\n set #last #ho_found_object\n}\n"
    "fun ho_finished {\n add #finished 1\n}\n"
    "fun ho_placed {\n add #placed 1\n}\n"
    "fun ho_riddle_activated {\n add #riddle 1\n}\n"
    "fun ho_on_find_random_item %e {\n add #helped 1\n set #helped_with %e\n}\n"
    "fun ho_init_iteration %n {\n set #iteration %n\n}\n";
}  // namespace

class HoPlay : public HoSceneTest {};

TEST_F(HoPlay, AlternativesAreOneItemCompleteWhenBothAreDone)
{
    // Ticks from the second find to the end: type 2 flies 70 ticks; type 1
    // (and any type that is not 2) dissolves an unrotated object when its
    // counter reaches 100.
    const struct {
        // The counter starts at -70 on the pick. Type 2 is over when it reaches 0, giving 70
        // ticks; the other path runs on to 100, giving 70 + 100 = 170. Values 7 and 0 are listed
        // to pin down that an unknown type takes the type 1 path instead of ending at once or
        // never.
        const char* config;
        int ticks;
    } cases[] = {{"", 170}, {"hud.ho.disappear_type=1\n", 170}, {"hud.ho.disappear_type=2\n", 70},
                 {"hud.ho.disappear_type=7\n", 170}, {"hud.ho.disappear_type=0\n", 170}};
    // Gives each pass its own scene name, ho_alt0 to ho_alt4, as the passes run in one test.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        useConfig(c.config);
        VoSceneHo* s = makeHo(object("ho_cup|a") + object("ho_cup|b", 30), std::string(kRecorders) +
                                                                             "init {\n call ho_do_init 0 12\n}\n",
                              ("ho_alt" + std::to_string(round++)).c_str());
        // Asserted, not expected: the next line indexes items[0], so the test has to stop here if
        // the two alternatives did not merge into one item.
        ASSERT_EQ(s->items.count, 1);
        ASSERT_EQ(s->items[0]->elements.count, 2);
        ticks(s, 3);
        NSceneElement* a = element(s, "ho_cup|a");
        NSceneElement* b = element(s, "ho_cup|b");
        a->pickUp();
        EXPECT_EQ(var(s, "#found"), 1.0f) << "found in the tick of the click";
        EXPECT_EQ(elementVar(s, "#last"), a);
        // Puts the two flights ten ticks apart. Counted from the second pick, the first object is
        // done after 160 or 60 ticks, so a result of 170 or 70 below proves that the search waits
        // for the last alternative and not for the first.
        ticks(s, 10);
        b->pickUp();
        EXPECT_EQ(elementVar(s, "#last"), b);
        EXPECT_EQ(ticksToFinish(s, 400), c.ticks);
        EXPECT_TRUE(raised(s, "ho_finish"));
        EXPECT_EQ(var(s, "#finished"), 1.0f);
        EXPECT_FALSE(s->active);
        // doneCount counts elements, not items: the single item is complete when both of its
        // alternatives have gone.
        EXPECT_EQ(s->items[0]->doneCount, 2);
        EXPECT_FALSE(a->visible);
        EXPECT_FALSE(b->visible);
        // Runs on past the end to show that ho_finished is not called again by later ticks of a
        // finished search.
        ticks(s, 5);
        EXPECT_EQ(var(s, "#finished"), 1.0f) << "once";
        // The found objects' depth override ends with the flight.
        EXPECT_FALSE(a->depthOverride);
    }
}

TEST_F(HoPlay, TheContentIsBusyWhileTheLastObjectsFly)
{
    useConfig("hud.ho.disappear_type=2\n");
    VoSceneHo* s = makeHo(object("ho_cup") + object("ho_key", 30), std::string(kRecorders) +
                                                                   "init {\n call ho_do_init 0 12\n}\n");
    ticks(s, 3);
    element(s, "ho_cup")->pickUp();
    // Zeroed by hand so that the next check sees what this one tick adds and nothing left over
    // from loading or the start.
    content->busyCount = 0;
    ticks(s, 1);
    EXPECT_EQ(content->busyCount, 0) << "not everything is found yet";
    // With ho_key picked nothing is left to find, yet ho_cup is only one tick into its 70 and
    // ho_key has just begun. The scene is therefore unfinished but must already hold the content
    // busy.
    element(s, "ho_key")->pickUp();
    ticks(s, 1);
    EXPECT_GT(content->busyCount, 0);
}

TEST_F(HoPlay, APlacementCallsHoPlacedAndFindsNothing)
{
    // A target_ object makes ho_fuse an object to be placed, not just clicked. ho_cup is the plain
    // item that keeps the search open to the end of the test.
    VoSceneHo* s = makeHo(object("ho_fuse") + object("target_ho_fuse", 30) + object("ho_cup", 50),
                          std::string(kRecorders) + "init {\n call ho_do_init 0 12\n}\n");
    ticks(s, 3);
    NSceneElement* fuse = element(s, "ho_fuse");
    // The link runs from the target's record back to the object that belongs on it; the forward
    // link is the object's own target field.
    EXPECT_EQ(element(s, "target_ho_fuse")->hoInfo->placed, fuse);
    // Picking an interactive object hands it to the content as the taken element. It does not
    // count as a find, unlike pickUp on a plain object.
    fuse->pickUp();
    EXPECT_EQ(content->takenElement, fuse);
    // Called directly to complete the placement, without moving the object onto its target.
    fuse->markFound();
    EXPECT_EQ(var(s, "#placed"), 1.0f);
    // No script line has written #found here, and -12345 is the reading expected for such a
    // variable. Comparing with 0 would not tell an untouched variable from one that was set.
    EXPECT_EQ(var(s, "#found"), -12345.0f);
    EXPECT_EQ(s->findItem("ho_fuse")->foundCount, 0);
    // Longer than either disappearance (70 or 170 ticks), so a wrongly started flight would have
    // ended by now. ho_cup is still unfound and the search must stay open.
    ticks(s, 200);
    EXPECT_FALSE(s->finished);
}

TEST_F(HoPlay, IterationsFollowEachOtherAfterTheDelay)
{
    useConfig("hud.ho.disappear_type=2\n");
    const std::string text = object("ho_a") + object("ho_b", 20) + object("ho_c", 30) + object("ho_d", 40) +
                             group("ho_iteration_1", {"ho_a", "ho_b"}) + group("ho_iteration_2", {"ho_c"}) +
                             group("ho_iteration_3", {"ho_d"});
    // The third argument of ho_do_init is the number of iterations. The delay has to be in its
    // variable before the call, as the script sets it in init.
    VoSceneHo* s = makeHo(text, std::string(kRecorders) +
                                    "init {\n set #ho_iterations_delay 10\n call ho_do_init 0 12 3\n}\n");
    // Already 2 + 1 + 1 = 4 during the first iteration, although the list holds just ho_a and
    // ho_b: the later groups are counted in advance.
    EXPECT_EQ(num(*s->getProperty("total_items")), 4.0f);
    ticks(s, 3);
    // One row per iteration, naming the members of its group. The nullptr pads a group of one and
    // is skipped by the pick loop.
    const char* groups[][2] = {{"ho_a", "ho_b"}, {"ho_c", nullptr}, {"ho_d", nullptr}};
    for (int iteration = 1; iteration <= 3; iteration++) {
        SCOPED_TRACE(iteration);
        EXPECT_EQ(var(s, "#iteration"), float(iteration));
        const int want = groups[iteration - 1][1] ? 2 : 1;
        ASSERT_EQ(s->items.count, want);
        for (const char* name : groups[iteration - 1])
            if (name)
                element(s, name)->pickUp();
        // 70 ticks of flight; the landing tick arms the delay of 10 ticks,
        // the next iteration starts in the tick after it has passed.
        ticks(s, 70);
        // The last iteration has no successor to wait for: the search ends in the landing tick
        // itself, without the delay, which is why the checks after the loop need no further ticks.
        if (iteration == 3)
            break;
        // Traced from the picks: tick 70 lands, ticks 71 to 80 wait, tick 81 starts the next
        // iteration. Checking after 80 and again after 81 pins the change to that exact tick.
        ticks(s, 10);
        EXPECT_EQ(var(s, "#iteration"), float(iteration)) << "still waiting";
        ticks(s, 1);
    }
    EXPECT_TRUE(s->finished);
    EXPECT_EQ(var(s, "#finished"), 1.0f);
    // The total must not grow as later iterations fill the list, or a progress display based on it
    // would shift during play.
    EXPECT_EQ(num(*s->getProperty("total_items")), 4.0f);
}

TEST_F(HoPlay, AnIterationWithoutItsGroupCompletesAtOnce)
{
    useConfig("hud.ho.disappear_type=2\n");
    // Two iterations are asked for, but a group exists for the first alone.
    VoSceneHo* s = makeHo(object("ho_a") + object("ho_b", 20) + group("ho_iteration_1", {"ho_a"}),
                          std::string(kRecorders) + "init {\n call ho_do_init 0 12 2\n}\n");
    ticks(s, 3);
    element(s, "ho_a")->pickUp();
    // No delay is set in this script, so the second iteration starts in the tick right after
    // landing: 70 + 1.
    ticks(s, 70 + 1);
    EXPECT_EQ(var(s, "#iteration"), 2.0f);
    EXPECT_EQ(s->items.count, 0);
    // The empty iteration is entered in one tick and found complete in the next, so the search
    // ends 72 ticks after the pick instead of waiting for finds that cannot come.
    ticks(s, 1);
    EXPECT_TRUE(s->finished);
}

TEST_F(HoPlay, TheRiddleTurnsIntoItsRewardBeforeTheEnd)
{
    useConfig("hud.ho.disappear_type=2\n");
    // With #ho_is_riddle set, the search starts with the riddle as its one item and holds #reward
    // back. Both variables have to be set before ho_do_init runs.
    VoSceneHo* s = makeHo(object("ho_riddle") + object("ho_key", 30),
                          std::string(kRecorders) +
                              "init {\n set #ho_is_riddle 1\n set #reward ho_key\n call ho_do_init 0 12\n}\n");
    ASSERT_EQ(s->items.count, 1);
    EXPECT_STREQ(s->items[0]->name, "ho_riddle");
    EXPECT_TRUE(element(s, "ho_key")->visible) << "the reward stays in the picture";
    ticks(s, 3);
    element(s, "ho_riddle")->pickUp();
    // The swap belongs to the landing, not to the click: after the 70 ticks ho_riddle_activated
    // has run once and the reward has replaced the riddle in the list.
    ticks(s, 70);
    EXPECT_EQ(var(s, "#riddle"), 1.0f);
    EXPECT_FALSE(s->finished);
    ASSERT_EQ(s->items.count, 1);
    EXPECT_STREQ(s->items[0]->name, "ho_key");
    // The riddle's record must let go of its item when that leaves the list; otherwise the element
    // would still claim to belong to the search.
    EXPECT_EQ(element(s, "ho_riddle")->hoInfo->item, nullptr);
    element(s, "ho_key")->pickUp();
    EXPECT_EQ(ticksToFinish(s, 200), 70);
    // The reward's own landing ends the search. It must not count as another solved riddle, so the
    // counter stays at 1.
    EXPECT_EQ(var(s, "#riddle"), 1.0f);
    EXPECT_EQ(var(s, "#finished"), 1.0f);
}

TEST_F(HoPlay, HelpingNatives)
{
    VoSceneHo* s = makeHo(object("ho_cup") + object("ho_key", 30), std::string(kRecorders) +
                                                                   "init {\n call ho_do_init 0 12\n}\n");
    ticks(s, 3);
    // The one candidate left is taken.
    element(s, "ho_cup")->pickUp();
    // With ho_cup already found the random choice has a single candidate, so the outcome is fixed
    // without seeding the generator.
    s->script->findFunction("ho_find_random_item")->call(true, nullptr);
    EXPECT_TRUE(element(s, "ho_key")->hoInfo->found);
    EXPECT_EQ(var(s, "#found"), 2.0f);
    s->script->findFunction("ho_find_random_item")->call(true, nullptr);
    EXPECT_EQ(var(s, "#found"), 2.0f) << "nothing is left to find";

    // An alternative already found still flies in the picture: the help
    // takes the next one.
    VoSceneHo* alt = makeHo(object("ho_jar|1") + object("ho_jar|2", 30), std::string(kRecorders) +
                                                                        "init {\n call ho_do_init 0 12\n}\n",
                            "ho_alt_help");
    ticks(alt, 3);
    element(alt, "ho_jar|1")->pickUp();
    ticks(alt, 5);
    // Precondition for the next step: the first alternative must still be in flight. If it were
    // already hidden, the test would not show that help skips found objects that can still be
    // seen.
    ASSERT_TRUE(element(alt, "ho_jar|1")->visible);
    alt->script->findFunction("ho_find_random_item")->call(true, nullptr);
    EXPECT_TRUE(element(alt, "ho_jar|2")->hoInfo->found);

    VoSceneHo* t = makeHo(object("ho_pen") + object("ho_ink", 30), std::string(kRecorders) +
                                                                   "init {\n call ho_do_init 0 12\n}\n",
                          "ho_next");
    ticks(t, 3);
    // Set to a value other than 0 so that the reset done by ho_pick_next_item can be observed
    // below.
    content->overclickCount = 3;
    // Taken from the list instead of by name, because the order of unforced objects comes from the
    // draw.
    NSceneElement* first = t->items[0]->elements[0];
    t->script->findFunction("ho_pick_next_item")->call(true, nullptr);
    EXPECT_TRUE(first->hoInfo->found);
    EXPECT_EQ(elementVar(t, "#ho_found_object"), first);
    EXPECT_EQ(elementVar(t, "#helped_with"), first);
    EXPECT_EQ(content->overclickCount, 0);
    // The first item is found but still flying: it stays the one asked
    // about, and has nothing left to give.
    t->script->findFunction("ho_pick_next_item")->call(true, nullptr);
    EXPECT_EQ(var(t, "#helped"), 1.0f);
}

TEST_F(HoPlay, ClearSearchMidSearchStartsAgainFromNothing)
{
    VoSceneHo* s = makeHo(object("ho_cup") + object("ho_key", 30) + object("target_ho_key", 40),
                          std::string(kRecorders) + "init {\n call ho_do_init 0 12 0\n}\n");
    ticks(s, 3);
    element(s, "ho_cup")->pickUp();
    ticks(s, 5);
    // Clears while ho_cup is in mid-flight, five ticks after its pick, so the search is dropped
    // with an animation still running and an interactive object in the list.
    s->clearSearch();
    EXPECT_EQ(s->items.count, 0);
    EXPECT_FALSE(s->active);
    EXPECT_FALSE(s->finished);
    EXPECT_EQ(num(s->totalItems), 0.0f);
    // The total is normally fixed by the first search. Pending again means that the next start
    // counts afresh, which the rebuilt scene needs since its total was set to 0.
    EXPECT_TRUE(s->countPending);
    EXPECT_EQ(s->recordElements.count, 0);
    // The tick before the scene is built again touches nothing.
    ticks(s, 3);
    // Built again as the clean rebuild does: init binds the new names.
    s->init();
    s->script->findFunction("ho_do_init")->call(true, nullptr);
    // Without the clear, both objects would still be marked as used and a second ho_do_init would
    // find none. The target_ object is no item of its own, hence two and not three.
    EXPECT_EQ(s->items.count, 2) << "every object is available again";
    ticks(s, 3);
}

// A flying object without partner is drawn at the tick's size: 1.3 times
// its own at counter -30, its own at -50.
TEST_F(HoPlay, TypeTwoFlightIsDrawnAtTheTicksSize)
{
    // The widths are measured on real pixels, so a window is needed. A fatal assertion inside the
    // helper returns from the helper alone, hence the explicit check that leaves the test.
    openWindow();
    if (HasFatalFailure())
        return;
    useConfig("hud.ho.disappear_type=2\n");
    VoSceneHo* s = makeHo(picture("ho_box", "red.png", 32, 24, 20, 20), "init {\n call ho_do_init 0 12\n}\n");
    s->openResources();
    ticks(s, 3);
    element(s, "ho_box")->pickUp();
    // Counts the red pixels along one row of the grabbed picture; as the box is solid red there,
    // the count is its drawn width.
    auto redWidth = [this]() {
        int n = 0;
        for (int x = 0; x < kWidth; x++)
            n += near(at(x, 24), {255, 0, 0, 255}) ? 1 : 0;
        return n;
    };
    // For a box 20 wide: -60 and -50 give its own size, -40 is halfway up at 1.15 * 20 = 23, -30
    // is the peak at 1.3 * 20 = 26, and -15 is on the way down at 0.8 * 20 = 16.
    const struct {
        int counter;
        int width;
    } cases[] = {{-60, 20}, {-50, 20}, {-40, 23}, {-30, 26}, {-15, 16}};
    // The counter's value right after the pick. The loop ticks by the difference to the next case
    // (10, 10, 10, 10, 15), so the cases must stay in rising order.
    int counter = -70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        ticks(s, c.counter - counter);
        counter = c.counter;
        // Ties the measured width to the tick it is meant for; if the two ran out of step, a wrong
        // width would look like a fault in the drawing.
        ASSERT_EQ(element(s, "ho_box")->hoInfo->animCounter, c.counter);
        drawAndGrab(s);
        EXPECT_EQ(redWidth(), c.width);
    }
}

// The first disappearance's curve where sin(w)/w has its limit 1 (w = 0,
// and a clamp that starts at 0): the size stays a number. The first tick of
// flight has w = phase + min x.
TEST_F(HoPlay, TypeOneStartsAtTheLimitOfItsCurve)
{
    // The size factor is 1 + (sin(w)/w + 0.22) * 0.2. With w = 1 that is 1 + (0.841 + 0.22) * 0.2,
    // about 1.212. At w = 0 the quotient is replaced by its limit 1, giving 1 + 1.22 * 0.2 =
    // 1.244. A min x of -1 cancels the phase of 1, and a phase of 0 gets there directly.
    const struct {
        const char* config;
        float factor;  // after the first tick of flight
    } cases[] = {
        {"", 1.0f + (std::sin(1.0f) + 0.22f) * 0.2f},
        {"hud.ho.disappear_min_x=-1\n", 1.244f},
        {"hud.ho.disappear_phase=0\n", 1.244f},
        {"hud.ho.disappear_phase=0\nhud.ho.disappear_clamp_start=0\n", 1.244f},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        useConfig(c.config);
        VoSceneHo* s = makeHo(object("ho_cup", 10, 10, 10), "init {\n call ho_do_init 0 12\n}\n",
                              ("ho_limit" + std::to_string(round++)).c_str());
        ticks(s, 3);
        NSceneElement* cup = element(s, "ho_cup");
        cup->pickUp();
        ticks(s, 1);
        // An object of size 10 becomes 12.44 at the limit. A plain 0/0 would give NaN, which fails
        // EXPECT_NEAR because no comparison with NaN holds.
        EXPECT_NEAR(num(cup->worldW), 10 * c.factor, 1e-3);
        EXPECT_NEAR(cup->world.h, 10 * c.factor, 1e-3);
        const VoSceneElementHoInfo* r = cup->hoInfo;
        // The record keeps a box of its own beside the element's world size, and both have to
        // follow the curve.
        EXPECT_NEAR(r->boxRight - r->boxLeft, 10 * c.factor, 1e-3);
        ticks(s, 200);
        EXPECT_TRUE(s->finished);
    }
}

// Thirteen items: only twelve have a place in the list; the thirteenth
// takes the place of the first one done.
TEST_F(HoPlay, TheThirteenthItemTakesTheSlotOfTheFirstDone)
{
    useConfig("hud.ho.disappear_type=2\n");
    std::string text, start;
    for (int i = 1; i <= 13; i++) {
        char name[32], line[64];
        std::snprintf(name, sizeof name, "ho_obj%02d", i);
        text += object(name, float(i * 4), 10);
        // The forced name is written without its ho_ prefix, for example obj01 for ho_obj01.
        // Twelve are forced by number; the thirteenth comes in through #reward.
        std::snprintf(line, sizeof line, " set #ho_forced_object_%02d obj%02d\n", i, i);
        if (i <= 12)
            start += line;
    }
    VoSceneHo* s = makeHo(text, "init {\n" + start + " set #reward ho_obj13\n call ho_do_init 0 12\n}\n");
    ASSERT_EQ(s->items.count, 13);
    // Both pointers are kept because the items change places in the list later; an index would
    // then name the other one.
    VoSceneHOItem* first = s->items[0];
    VoSceneHOItem* thirteenth = s->items[12];
    // Slots count from 0, so 12 is the first one past the twelve visible places.
    EXPECT_EQ(thirteenth->slot, 12);
    ticks(s, 3);
    first->elements[0]->pickUp();
    // One tick short of landing, to show that the exchange waits for the end of the flight and
    // does not happen at the click.
    ticks(s, 69);
    EXPECT_EQ(s->items[0], first) << "still flying";
    ticks(s, 1);
    // A true exchange: the list positions and the slot numbers move together, so items[i]->slot ==
    // i still holds for both items afterwards.
    EXPECT_EQ(s->items[0], thirteenth);
    EXPECT_EQ(thirteenth->slot, 0);
    EXPECT_EQ(s->items[12], first);
    EXPECT_EQ(first->slot, 12);
}
