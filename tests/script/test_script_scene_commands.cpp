// The scene, inventory, signal and task commands on the small test content:
// signal delays and abort, element event records, "use" counts, task states
// with sub-tasks and "task_add", the temporary disabling of tasks and
// actions, the bar's slide state, "goto" to a name the content lacks, the
// zoom-zone lists behind "open" and "close", and the zone's bounce curve.

#include "ScriptRunFixture.h"

#include "NScriptEvent.h"

namespace {

// Gives each test an extra element, the lamp, beside what the base fixture sets up, and run(),
// which executes statements at once instead of waiting for a tick.
struct SceneCommands : ScriptRunFixture {
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        lamp = office->addElement("lamp");
        // Binds the script name "$lamp" to the element's own value cell, so the texts passed to
        // run() and load() can name the lamp.
        office->script->findVariable("$lamp", &lamp->selfValue);
    }
    // Runs statements once in the office script (a block of its own: the
    // init blocks of earlier loads do not run again).
    void run(const std::string& text)
    {
        VoScriptBlock* block = script->newBlock(false);
        script->parseText(text.c_str(), block, "test", false);
        block->link(script);
        block->run(script);
    }
    NSceneElement* lamp = nullptr;
};

}  // namespace

// "#t" counts ticks; each signal is given in tick 1 and its handler notes
// the tick it ran in.
TEST_F(SceneCommands, SignalDelaysAndAbort)
{
    // Delays are in seconds and a tick is a hundredth of one. A delay of 0.004 is shorter than a
    // tick and is heard in tick 2, just like no delay at all; a delay of 1 is 100 ticks, so a
    // signal given in tick 1 is heard in tick 101.
    const struct {
        const char* command;
        float heardAt;  // -999: never
    } cases[] = {
        {"signal !s0 0.004", 2},
        {"signal !s1", 2},
        {"signal !s2 1", 101},
        {"signal !s3 1\n abort !s3", -999},
    };
    // The row index is part of the generated names: row i must give signal "!s" followed by i,
    // because its handler writes "#at" followed by i. A new row needs the next number, and the two
    // loops to 4 must grow with the table.
    std::string text = "add #t 1\nif #t = 1 {\n";
    for (const auto& c : cases)
        text += std::string(" ") + c.command + "\n";
    text += "}\n";
    for (int i = 0; i < 4; i++)
        text += "on !s" + std::to_string(i) + " {\n set #at" + std::to_string(i) + " #t\n}\n";
    load(text.c_str());
    // 150 ticks run well past tick 101, when the aborted "!s3" would otherwise have been heard, so
    // its -999 really means never.
    tick(150);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(num(("#at" + std::to_string(i)).c_str()), cases[i].heardAt) << cases[i].command;
}

TEST_F(SceneCommands, EventRecordsOnePerSignalAndTheDefaultTimeRemovesIt)
{
    // The third statement finds the record of "!a" and turns its 50 ticks into 25 in place, so the
    // order of the records stays. The explicit 0 for "!b" is a real time and keeps a record,
    // unlike a time left out.
    run("event !a $door 0.5\nevent !b $door 0\nevent !a $door 0.25\n");
    ASSERT_EQ(door->events.count, 2);
    EXPECT_EQ(door->events[0]->signal, script->findSignal("a"));
    EXPECT_EQ(door->events[0]->time, 25) << "a second event for one signal replaces the time";
    EXPECT_EQ(door->events[1]->time, 0);
    // With the time left out the record of "!a" goes, and that of "!b" moves down to index 0.
    run("event !a $door\n");
    ASSERT_EQ(door->events.count, 1);
    EXPECT_EQ(door->events[0]->signal, script->findSignal("b"));
    run("event !nothing $door -1\n");
    EXPECT_EQ(door->events.count, 1) << "removing a missing event changes nothing";
}

TEST_F(SceneCommands, UseTakesAtMostTheCountAndNothingForANegativeOne)
{
    // Every row starts with 3 keys of 3. Using 2 leaves 1 of 1, since the total falls together
    // with the count. Using 5 takes just the 3 there are, and a total of 0 marks the key as used.
    // A negative count changes nothing.
    const struct {
        const char* command;
        float count, maxCount, used, picked;
    } cases[] = {
        {"use key", 2, 2, 0, 1},
        {"use key 2", 1, 1, 0, 1},
        {"use key 5", 0, 0, 1, 1},
        {"use key -2", 3, 3, 0, 1},
    };
    for (const auto& c : cases) {
        // All the rows share one item, so its four cells are set back before each command.
        key->count.setNumber(3);
        key->maxCount.setNumber(3);
        key->used.setNumber(0);
        key->picked.setNumber(1);
        run(std::string(c.command) + "\n");
        EXPECT_EQ(key->count.number, c.count) << c.command;
        EXPECT_EQ(key->maxCount.number, c.maxCount) << c.command;
        EXPECT_EQ(key->used.number, c.used) << c.command;
        EXPECT_EQ(key->picked.number, c.picked) << c.command;
    }
    // Counted down to 0 of a larger total: out of the bar, not used up.
    key->count.setNumber(1);
    // One key of three is in hand, so using it empties the count while the total stays above 0.
    // That clears "picked" but not "used", whereas the "use key 5" row sets "used" and leaves
    // "picked" at 1.
    key->maxCount.setNumber(3);
    run("use key\n");
    EXPECT_EQ(key->picked.number, 0);
    EXPECT_EQ(key->used.number, 0);
}

TEST_F(SceneCommands, PickOfAnItemCountsItUpToItsMaximum)
{
    // The second pick finds the count already at its maximum, so neither the count nor the running
    // total goes up again.
    run("pick ^key\npick ^key\n");
    EXPECT_EQ(key->picked.number, 1);
    EXPECT_EQ(key->totalCount.number, 1);
    EXPECT_EQ(key->count.number, 1) << "at most max_count";
}

TEST_F(SceneCommands, TaskAddAndStatesOfSubTasks)
{
    load("task t1 $door {\n}\ninit {\n task_add t1 $door\n}\n");
    VoScriptTask* t1 = script->findTask("t1");
    EXPECT_EQ(t1->subTasks.count, 0) << "the task's own element adds nothing";
    EXPECT_EQ(t1->element, door);

    // A task holds either one element of its own or a list of sub-tasks. The first add of a
    // different element moves the door into sub-task 0, clears the task's own element and puts the
    // lamp at index 1.
    run("task_add t1 $lamp\ntask_add t1 $lamp\n");
    ASSERT_EQ(t1->subTasks.count, 2) << "the own element became a sub-task, the second add changes nothing";
    EXPECT_EQ(t1->element, nullptr);
    EXPECT_EQ(t1->subTasks[0]->element, door);
    EXPECT_EQ(t1->subTasks[1]->element, lamp);
    // A new sub-task starts in the state its task has at that moment, and adding the element also
    // sets that element's save flag.
    EXPECT_EQ(t1->subTasks[1]->state, t1->state);
    EXPECT_EQ(lamp->saveFlag, 1);

    // The state is remembered rather than written as a number, so the check holds whatever state a
    // freshly loaded task has.
    const int before = t1->state;
    run("complete t1 $lamp\n");
    EXPECT_EQ(t1->subTasks[1]->state, 4);
    EXPECT_EQ(t1->subTasks[1]->completedValue.number, 1);
    EXPECT_EQ(t1->subTasks[0]->state, before) << "only the sub-task of that element";
    EXPECT_EQ(t1->state, before);

    // The rows run in order on the same task, without an element, and so act on the task itself.
    // The enabled cell follows the state: 1 in state 2, and 0 in both the disabled state 1 and the
    // completed state 4.
    const struct {
        const char* command;
        int state;
        float enabled;
    } cases[] = {{"enable t1", 2, 1}, {"disable t1", 1, 0}, {"complete t1", 4, 0}};
    for (const auto& c : cases) {
        run(std::string(c.command) + "\n");
        EXPECT_EQ(t1->state, c.state) << c.command;
        EXPECT_EQ(t1->enabledValue.number, c.enabled) << c.command;
    }
}

TEST_F(SceneCommands, TemporaryDisablingTouchesOnlyItsKindAndEnabledOnes)
{
    load("task t1 {\n}\ntask t2 {\n}\naction a1 {\n}\n");
    VoScriptTask* t1 = script->findTask("t1");
    VoScriptTask* t2 = script->findTask("t2");
    VoScriptTask* a1 = script->findTask("a1");
    // States are set directly: an enabled task, a completed one and an enabled action, so one
    // command can show what it changes and both things it must leave alone.
    t1->state = 2;
    t2->state = 4;
    a1->state = 2;
    run("tmp_disable_all_tasks c'office\n");
    EXPECT_EQ(t1->state, 1);
    EXPECT_EQ(t1->temporarilyDisabled, 1);
    EXPECT_EQ(t2->state, 4) << "a completed task stays";
    EXPECT_EQ(a1->state, 2) << "actions are not tasks";
    // Enabling looks for the mark left by the temporary disabling, takes it off and puts the task
    // back from 1 to 2. The action is disabled only afterwards, by its own command.
    run("enable_tmp_disabled_tasks c'office\ntmp_disable_all_actions c'office\n");
    EXPECT_EQ(t1->state, 2);
    EXPECT_EQ(t1->temporarilyDisabled, 0);
    EXPECT_EQ(a1->state, 1);
    // The action is completed while it still carries the mark. Enabling must not turn a 4 back
    // into a 2, or finished work would become open again.
    a1->state = 4;
    run("enable_tmp_disabled_actions c'office\n");
    EXPECT_EQ(a1->state, 4) << "changed meanwhile: only the mark goes";
    EXPECT_EQ(a1->temporarilyDisabled, 0);
}

TEST_F(SceneCommands, InventoryStateTakesWholeStatesOnly)
{
    // The order of the rows matters, since a refused value leaves the state of the row before: "7"
    // keeps the 2 that "2.9" was cut down to, and "-1" keeps 0. After 3, "-0.5" gives 0, so it is
    // cut towards zero and accepted.
    const struct {
        const char* value;
        int state;
    } cases[] = {{"2.9", 2}, {"7", 2}, {"0", 0}, {"-1", 0}, {"3", 3}, {"-0.5", 0}, {"word", 0}};
    for (const auto& c : cases) {
        run(std::string("inventory_state ") + c.value + "\n");
        EXPECT_EQ(content->inventorySlideState, c.state) << c.value;
    }
}

TEST_F(SceneCommands, GotoANameTheContentLacksStartsNothing)
{
    // One name is no scene at all and the other is an element; neither may set a target or raise
    // the busy count.
    run("goto nosuch\ngoto $door\n");
    EXPECT_EQ(content->transitionState, 0);
    EXPECT_EQ(content->targetScene, nullptr);
    EXPECT_EQ(content->busyCount, 0);
    run("goto c'hall\n");
    // The count of 1 below comes from this command alone, as the two refused ones added nothing.
    EXPECT_EQ(content->targetScene, hall);
    EXPECT_EQ(content->transitionState, 2) << "no main scene: straight to the switch";
    EXPECT_EQ(content->busyCount, 1);
}

TEST_F(SceneCommands, ZoomZoneListsOpenAndClose)
{
    VoScene* box = addScene("box");
    for (VoScene* s : {hall, box})
        s->init();
    run("open c'hall\n");
    ASSERT_EQ(content->lowerZoomZones.count, 1);
    // State 3 is a zone still opening. Its length is counted in updates: after 50 of them "opened"
    // is raised and the zone can block.
    EXPECT_EQ(content->lowerZoomZones[0]->state, 3);
    EXPECT_EQ(content->lowerZoomZones[0]->length, 50) << "hall's own open time";
    EXPECT_EQ(hall->script->findSignal("open")->raised, 1);
    EXPECT_EQ(content->topZoomZone(), hall);

    // The list runs from bottom to top. Box lands above hall, then the second open of hall moves
    // its record behind that of box, to index 1.
    run("open c'box\nopen c'hall\n");
    ASSERT_EQ(content->lowerZoomZones.count, 2) << "opening an open zone adds no record";
    EXPECT_EQ(content->lowerZoomZones[1]->scene, hall) << "only brought to the top";

    // Box is already open when its layer changes, and its record stays in the lower list, as the
    // later check on index 0 shows. The layer picks the list at opening time.
    box->layer->setNumber(2);
    VoScene* menu = addScene("menu");
    menu->init();
    menu->layer->setNumber(1.6f);
    run("open c'menu\n");
    EXPECT_EQ(content->upperZoomZones.count, 1) << "\"#layer\" rounding to 2 is an upper zone";
    EXPECT_EQ(content->topZoomZone(), menu);

    EXPECT_FALSE(content->isBlockingZoomZoneOpen());
    for (int i = 0; i < 50; i++)
        content->updateZoomZones();
    EXPECT_TRUE(content->isBlockingZoomZoneOpen());
    EXPECT_EQ(hall->script->findSignal("opened")->raised, 1);

    // The signal is cleared first, so the check sees just what this close raises.
    hall->script->findSignal("close")->raised = 0;
    content->closeZoomZone(hall, 0);
    EXPECT_EQ(hall->script->findSignal("close")->raised, 1);
    EXPECT_EQ(hall->script->findSignal("closed")->raised, 1) << "closed at once";
    EXPECT_EQ(content->lowerZoomZones.count, 2) << "removed only in the next update";
    content->updateZoomZones();
    ASSERT_EQ(content->lowerZoomZones.count, 1);
    EXPECT_EQ(content->lowerZoomZones[0]->scene, box);

    // The count is set to 0 before each close so that its own single busy tick can be seen. The
    // top zone here is menu, the one record in the upper list.
    content->busyCount = 0;
    run("close c'nosuch\n");
    EXPECT_EQ(content->busyCount, 1);
    EXPECT_EQ(content->upperZoomZones[0]->state, 1) << "no scene: the top one closes";
    content->busyCount = 0;
    content->closeZoomZone(addScene("never_open"), 0);
    EXPECT_EQ(content->busyCount, 1) << "a zone that is not open only counts one busy tick";

    // The fading state is set by hand and put back afterwards, so no real scene change has to be
    // started.
    content->transitionState = 1;
    EXPECT_EQ(content->openZoomZone(hall, nullptr), 0) << "refused while fading out";
    content->transitionState = 0;
}

// A zone opened while an element is dragged ends the drag: the element's
// "on_end_move" handler runs once and nothing stays pressed.
TEST_F(SceneCommands, OpeningAZoneMidDragEndsTheDrag)
{
    hall->init();
    load("action t_slide $lamp {\n on_end_move {\n  add #ended 1\n }\n}\n");
    // The action is enabled by hand, since a handler of a task that is not enabled could not prove
    // anything here. Setting the pressed element then stands for a drag under way.
    script->findTask("t_slide")->state = 2;
    content->pressedElement = lamp;
    run("open c'hall\n");
    EXPECT_EQ(num("#ended"), 1);
    EXPECT_EQ(content->pressedElement, nullptr);
    run("open c'hall\n");
    EXPECT_EQ(num("#ended"), 1) << "no drag, no handler";
}

TEST_F(SceneCommands, ZoomZoneNonBlockingAndClosingTimes)
{
    hall->init();
    // 60 updates are more than the 50 of the opening, so the zone is fully open and it is the flag
    // alone that keeps it from blocking.
    hall->nonBlocking->setNumber(1);
    hall->closeTime->setNumber(0.05f);
    content->openZoomZone(hall, nullptr);
    for (int i = 0; i < 60; i++)
        content->updateZoomZones();
    EXPECT_FALSE(content->isBlockingZoomZoneOpen()) << "\"#non_blocking\" 1";
    // No scene means the top zone, and a time of -1 means the zone's own closing time: 0.05
    // seconds, which is 5 ticks.
    content->closeZoomZone(nullptr, -1);
    EXPECT_EQ(content->lowerZoomZones[0]->length, 5);
    int closedAt = -1;
    // "closed" is cleared before each update, so closedAt holds the update that raised it. The 5th
    // raises it and the 6th removes the record, which ends the loop before its bound of 7.
    for (int i = 1; i <= 7 && content->lowerZoomZones.count; i++) {
        hall->script->findSignal("closed")->raised = 0;
        content->updateZoomZones();
        if (hall->script->findSignal("closed")->raised)
            closedAt = i;
    }
    EXPECT_EQ(closedAt, 5);
    EXPECT_EQ(content->lowerZoomZones.count, 0) << "gone one update after \"closed\"";
}

TEST(ZoomZoneScale, BounceOvershootsAndEndsAtOne)
{
    const float* t = VoContent::ZoneSettings::kBounceDefaults;
    // The middle of the curve is compared within a tolerance, but both ends must be exact: a zone
    // starts from nothing and has to finish at precisely its full size.
    EXPECT_NEAR(VoContent::bounceScale(t, 0.5f), 0.617109375f, 1e-6f);
    EXPECT_EQ(VoContent::bounceScale(t, 0), 0.0f);
    EXPECT_EQ(VoContent::bounceScale(t, 1), 1.0f);
    // 101 samples from 0 to 1 look for the highest point; a value above 1 is the overshoot before
    // the curve settles.
    float highest = 0;
    for (int i = 0; i <= 100; i++)
        highest = std::max(highest, VoContent::bounceScale(t, static_cast<float>(i) / 100));
    EXPECT_GT(highest, 1.0f);
}

TEST(ZoomZoneScale, DurationsInTicks)
{
    NValue v;
    // Seconds become ticks at 100 to the second, with 1 as the least: 1.5 gives 150, while 0.004,
    // 0 and -3 all give 1. A cell holding text also gives 1, but no cell at all gives the default
    // of 50.
    const struct {
        float seconds;
        bool number;
        int ticks;
    } cases[] = {{0.2f, true, 20}, {0, true, 1}, {0.004f, true, 1}, {-3, true, 1}, {1.5f, true, 150}, {0, false, 1}};
    for (const auto& c : cases) {
        if (c.number)
            v.setNumber(c.seconds);
        else
            v.setString("x");
        EXPECT_EQ(VoContent::durationTicks(&v), c.ticks) << c.seconds << " " << c.number;
    }
    EXPECT_EQ(VoContent::durationTicks(nullptr), 50) << "no cell";
}
