// The animation commands against the small test content, with the office
// scene's update after the script passes as the content's tick does: key-frame
// segments of elements and groups, closures replaced in a task, fades, and
// Bezier paths with their checks and their one pair of tracks per element.

#include "ScriptRunFixture.h"

#include "NSceneElementProperty.h"

#include <cmath>
#include <string>

namespace {

// Drives the animation commands by loading short scripts whose init blocks start the animation
// during the load, then stepping ticks and reading the element's state. A step runs the script
// passes first and the office's update after them, so a block that the update queues at an
// animation's end runs one step later. Element time is in hundredths of a second and counts
// downward from zero, so second 1 is -100. Tests that load several scripts share one content: they
// empty the top block between loads, while script variables keep their values unless cleared.
class AnimationCommandTest : public ScriptRunFixture {
protected:
    void SetUp() override
    {
        // Must come first: it creates the office scene and the script that the lines below use.
        ScriptRunFixture::SetUp();
        lamp = office->addElement("lamp");
        // Binds the script name $lamp to the element's own value, as the base fixture does for
        // $door, so commands in the test scripts can name it.
        script->findVariable("$lamp", &lamp->selfValue);
        // The scene update walks its update order, which loading builds.
        office->updateOrder.append(door);
        office->updateOrder.append(lamp);
    }

    // n content ticks: the script passes, then the office's update.
    void step(int n)
    {
        // Ticks one at a time, because the update has to fall between the passes of one tick and
        // those of the next; tick(n) followed by a single update would move the elements once.
        for (int i = 0; i < n; i++) {
            tick(1);
            office->update();
        }
    }

    // The tracks of the office that a Bezier path made.
    int pathTracks() const
    {
        int n = 0;
        // Sums the flag itself, so a track made by a path adds 1 and another adds 0; a path on one
        // element gives 2, one track for x and one for y.
        for (const NSceneElementProperty* t : office->tracks)
            n += t->bezierPath;
        return n;
    }

    // Finds a path's track by the address of the value it moves, such as &lamp->x. It returns the
    // first match or null, so a duplicate pair would not show here but in pathTracks().
    NSceneElementProperty* pathTrack(const NValue* target) const
    {
        for (NSceneElementProperty* t : office->tracks)
            if (t->bezierPath && t->target == target)
                return t;
        return nullptr;
    }

    // "#p" holds three control points: (100, 300), (200, 100), (300, 300),
    // whose curve passes (200, 200) half way.
    static std::string threePoints()
    {
        // At the middle the three points weigh 1/4, 1/2 and 1/4: x is 25 + 100 + 75 = 200 and y is
        // 75 + 50 + 75 = 200. The curve does not touch the middle point itself.
        return "init {\n set #p[0] 100\n set #p[1] 300\n set #p[2] 200\n set #p[3] 100\n"
               " set #p[4] 300\n set #p[5] 300\n}\n";
    }

    // Made anew by the office scene for each test and not deleted here.
    NSceneElement* lamp = nullptr;
};

}  // namespace

TEST_F(AnimationCommandTest, AnimatePlaysTheSegmentAtItsSpeed)
{
    const struct {
        const char* speed;
        float expected;
        // Updates needed to cover the 100 units from -100 to -200: 100 at speed 1, 25 at speed 4.
        // Zero means the end is not waited for, since speed 0.01 would need 10000.
        int ticksToEnd;
        const char* what;
    } cases[] = {
        {"1", 1.0f, 100, "one tick of time a tick"},
        {"4", 4.0f, 25, "four a tick"},
        {"0.001", 0.01f, 0, "too slow runs at 0.01"},
        {"#inf", 1.0f, 100, "a speed that is no finite number runs at 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to the opposite of what is expected later, so the checks show that the command
        // itself changed these two fields.
        lamp->positionOverride = 1;
        lamp->saveFlag = 0;
        // The variables must be ready before the load, because the init block reads the speed
        // while load() runs.
        var("#inf")->setNumber(INFINITY);
        var("#done")->clear();
        load((std::string("init {\n animate $lamp 1 2 ") + c.speed + " {\n  set #done 1\n }\n}\n").c_str());
        EXPECT_EQ(lamp->start, -100);
        EXPECT_EQ(lamp->end, -200);
        EXPECT_FLOAT_EQ(lamp->time, -100);
        EXPECT_FLOAT_EQ(lamp->speed, c.expected);
        EXPECT_EQ(lamp->playing, 1);
        EXPECT_EQ(lamp->positionOverride, 0) << "the tracks move it again";
        EXPECT_EQ(lamp->saveFlag, 1);
        step(10);
        // Time moves down by the speed on each update, so at speed 4 ten steps lead from -100 to
        // -140.
        EXPECT_NEAR(lamp->time, -100 - 10 * c.expected, 0.001);
        if (c.ticksToEnd == 0) {
            script->topBlock.statements.count = 0;
            continue;
        }
        // Ten steps are already done, so this stops one short of the end: at speed 4 it makes 14
        // more, 24 in all, and time stands at -196.
        step(c.ticksToEnd - 11);
        EXPECT_EQ(lamp->playing, 1);
        step(1);
        EXPECT_FLOAT_EQ(lamp->time, -200);
        EXPECT_EQ(lamp->playing, 0);
        EXPECT_TRUE(var("#done")->isNone()) << "queued at the end, run in the next after pass";
        step(1);
        EXPECT_EQ(num("#done"), 1);
        // Empties the top block so the next case loads its init block alone.
        script->topBlock.statements.count = 0;
    }
}

TEST_F(AnimationCommandTest, AnimateWithoutEndHoldsTheStartAndAGroupPlaysItsOwnRange)
{
    // With the end left out, start and end are both -300, so the segment has no length and the
    // lamp stays at second 3.
    load("init {\n animate $lamp 3 {\n }\n}\n");
    EXPECT_EQ(lamp->start, -300);
    EXPECT_EQ(lamp->end, -300);
    script->topBlock.statements.count = 0;

    // The group's "C grp:10:20" range in tenths of a second, speed 1, each
    // member with its own closure, whatever the command gives.
    group->animationStart = 10;
    // Tenths become hundredths with the sign turned: 10 gives -100 and 20 gives -200. The 5, 7 and
    // 3 in the command below must leave no trace in either member.
    group->animationEnd = 20;
    group->members.append(lamp);
    load("init {\n animate $$grp 5 7 3 {\n  add #runs 1\n }\n}\n");
    for (NSceneElement* e : {door, lamp}) {
        EXPECT_EQ(e->start, -100) << e->name;
        EXPECT_FLOAT_EQ(e->time, -100) << e->name;
        EXPECT_EQ(e->end, -200) << e->name;
        EXPECT_FLOAT_EQ(e->speed, 1) << e->name;
        EXPECT_EQ(e->saveFlag, 1) << e->name;
        EXPECT_NE(e->endClosure, nullptr) << e->name;
    }
    // Separate closures are what make the block run once per member; a shared one could not be
    // told apart by the fields checked above.
    EXPECT_NE(door->endClosure, lamp->endClosure);
    // The members reach -200 on update 100 and their blocks run in the passes of step 101; the
    // last step shows that nothing runs a second time.
    step(102);
    EXPECT_EQ(num("#runs"), 2);
}

TEST_F(AnimationCommandTest, ANonElementRunsTheBlockAtOnce)
{
    // The targets are an empty variable, a plain number and a group. The group stands under
    // fadein_fx because animate does accept groups, while this fade treats one as no element.
    const char* const cases[] = {
        "animate #nothing 1 2 1 {\n  set #ran 1\n }",
        "animate_fx 5 1 2 1 {\n  set #ran 1\n }",
        "fadeout #nothing 1 {\n  set #ran 1\n }",
        "fadein_fx $$grp 1 {\n  set #ran 1\n }",
    };
    for (const char* c : cases) {
        var("#ran")->clear();
        load((std::string("init {\n ") + c + "\n}\n").c_str());
        // Read straight after the load, with no step between, so the block must have run inside
        // the command instead of being queued.
        EXPECT_EQ(num("#ran"), 1) << c;
        script->topBlock.statements.count = 0;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(AnimationCommandTest, ReplacedClosuresNeverRunAndTheTaskStillCompletes)
{
    // Each pair of commands aims at the same element, so the second takes the place of the first.
    // All of them run inside a task that has already said complete, so it has to wait for their
    // closures.
    load("task t1 $door {\n on !go {\n  complete\n"
         "  animate $lamp 1 2 1 {\n   set #first 1\n  }\n"
         "  animate $lamp 1 1.5 1 {\n   set #second 1\n  }\n"
         "  after_animate $lamp {\n   set #waited_first 1\n  }\n"
         "  after_animate $lamp {\n   set #waited_second 1\n  }\n"
         "  fadeout $door 1 {\n   set #fade_first 1\n  }\n"
         "  fadein $door 0.5 {\n   set #fade_second 1\n  }\n"
         " }\n}\n");
    VoScriptTask* t = script->findTask("t1");
    script->findSignal("go")->raisePending = 1;
    // One tick is enough for the raised signal to reach the on block, since the signal pass comes
    // before the top-block pass. tick() is used instead of step(), so nothing animates before the
    // state is read.
    tick(1);
    EXPECT_EQ(t->state, 4);
    // Longer than the 100 ticks of the replaced segment and of the first fade, so a closure kept
    // by mistake would have had time to run.
    step(120);
    EXPECT_TRUE(var("#first")->isNone());
    EXPECT_TRUE(var("#waited_first")->isNone());
    EXPECT_EQ(num("#second"), 1);
    EXPECT_EQ(num("#waited_second"), 1);
    // A fade restarted with another block ends the running one first.
    EXPECT_EQ(num("#fade_first"), 1);
    EXPECT_EQ(num("#fade_second"), 1);
    EXPECT_EQ(door->visible, 1);
    // A replaced closure must also leave this list; if it stayed, the task would wait in state 4
    // for a block that can no longer run.
    EXPECT_EQ(t->pendingClosures.count, 0);
    EXPECT_EQ(t->state, 5) << "completed once nothing is pending";
}

TEST_F(AnimationCommandTest, AfterAnimateWaitsForTheSegmentsEnd)
{
    load("init {\n animate_fx $lamp 0 0.5 1 {\n }\n after_animate_fx $lamp {\n  set #after 1\n }\n}\n");
    EXPECT_EQ(lamp->afterAnimatePending, 1);
    EXPECT_EQ(lamp->afterAnimateNonBlocking, 1);
    EXPECT_EQ(lamp->saveFlag, 1);
    // Fifty updates bring the lamp from 0 to -50, the segment's end, but the waiting block is due
    // in the passes of the next step.
    step(50);
    EXPECT_TRUE(var("#after")->isNone());
    step(1);
    EXPECT_EQ(num("#after"), 1);
    EXPECT_EQ(lamp->afterAnimatePending, 0);
}

TEST_F(AnimationCommandTest, FadesRunTheirBlockAtTheEnd)
{
    const struct {
        const char* command;
        int length;
        int visible;
        // One more than the length, because the block runs in the passes after the last update: 50
        // updates, then step 51. A length of zero still needs one step, as the block is queued and
        // not run inside the command.
        int ticksToBlock;
        const char* what;
    } cases[] = {
        {"fadeout $lamp 0.5", 50, 0, 51, "half a second out"},
        {"fadein_fx $lamp 0.25", 25, 1, 26, "a quarter second in"},
        {"fadeout $lamp 1000000000000", 0, 0, 1, "past the int range: ends at once"},
        {"fadeout $lamp #nan", 0, 0, 1, "not a number: ends at once"},
        {"fadein $lamp -3", 0, 1, 1, "negative: ends at once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the opposite visibility, so the check at the end proves that the fade
        // changed it.
        lamp->visible = c.visible ? 0 : 1;
        lamp->saveFlag = 0;
        var("#nan")->setNumber(NAN);
        var("#done")->clear();
        load((std::string("init {\n ") + c.command + " {\n  set #done 1\n }\n}\n").c_str());
        EXPECT_EQ(lamp->fadeLength, c.length);
        EXPECT_EQ(lamp->saveFlag, 1);
        step(c.ticksToBlock - 1);
        EXPECT_TRUE(var("#done")->isNone());
        step(1);
        EXPECT_EQ(num("#done"), 1);
        EXPECT_EQ(lamp->visible, c.visible);
        script->topBlock.statements.count = 0;
    }
}

TEST_F(AnimationCommandTest, ABezierPathRunsThroughItsPointsOverItsTime)
{
    load((threePoints() + "init {\n beizer_animate $lamp #p 1 {\n  set #landed 1\n }\n}\n").c_str());
    // The streamed text is evaluated only when the check fails, so errors()[0] is not read from an
    // empty list.
    EXPECT_TRUE(errors().empty()) << errors()[0];
    NSceneElementProperty* xs = pathTrack(&lamp->x);
    NSceneElementProperty* ys = pathTrack(&lamp->y);
    ASSERT_NE(xs, nullptr);
    ASSERT_NE(ys, nullptr);
    // One key for each hundredth of a second plus one for the closing end: 1 second gives 100 + 1.
    EXPECT_EQ(xs->count, 101);
    EXPECT_EQ(ys->count, 101);
    // Keys ascend while the lamp's time falls from 0 to -100, so the last key holds the start of
    // the flight and the first key its landing.
    EXPECT_EQ(xs->times[0], -100);
    EXPECT_EQ(xs->times[100], 0);
    EXPECT_EQ(lamp->start, 0);
    EXPECT_EQ(lamp->end, -100);
    EXPECT_EQ(lamp->saveFlag, 1);

    // Evaluated before any step, to see the position at time 0 before an update moves it on.
    office->evaluateTracks();
    EXPECT_FLOAT_EQ(lamp->x.number, 100) << "at the first point at the start";
    EXPECT_FLOAT_EQ(lamp->y.number, 300);
    step(50);
    EXPECT_NEAR(lamp->x.number, 200, 0.01);
    EXPECT_NEAR(lamp->y.number, 200, 0.01);
    step(50);
    EXPECT_FLOAT_EQ(lamp->x.number, 300) << "at the third at the end";
    EXPECT_FLOAT_EQ(lamp->y.number, 300);
    EXPECT_TRUE(var("#landed")->isNone());
    step(1);
    EXPECT_EQ(num("#landed"), 1);
}

TEST_F(AnimationCommandTest, ABezierPathFlownAgainReusesItsPairOfTracks)
{
    const int before = office->tracks.count;
    std::string text = threePoints() + "init {\n";
    // Ten flights of the lamp and one of the door make 11 commands but may add just 4 tracks, an x
    // and a y for each element.
    for (int i = 0; i < 10; i++)
        text += " beizer_animate_fx $lamp #p 1 {\n }\n";
    text += " beizer_animate_fx $door #p 0.5 {\n }\n}\n";
    load(text.c_str());
    EXPECT_EQ(office->tracks.count, before + 4) << "one pair for each element";
    NSceneElementProperty* xs = pathTrack(&lamp->x);
    int32_t* keys = xs->times;

    // A shorter path keeps the keys; a longer one gets room in the same place.
    script->topBlock.statements.count = 0;
    // The points are not set again: #p keeps its values from the first load.
    load("init {\n beizer_animate $lamp #p 0.25 {\n }\n}\n");
    EXPECT_EQ(pathTrack(&lamp->x), xs);
    EXPECT_EQ(xs->times, keys);
    EXPECT_EQ(xs->count, 26);
    script->topBlock.statements.count = 0;
    load("init {\n beizer_animate $lamp #p 3 {\n }\n}\n");
    EXPECT_EQ(pathTrack(&lamp->x), xs);
    // 3 seconds need 301 keys, more than the 101 of the first path, so here the track's identity
    // is compared and not the address of its keys.
    EXPECT_EQ(xs->count, 301);
    EXPECT_EQ(xs->times[0], -300);
    EXPECT_EQ(office->tracks.count, before + 4);
    EXPECT_EQ(pathTracks(), 4);
    EXPECT_TRUE(errors().empty());
}

TEST_F(AnimationCommandTest, ABezierPathsChecksReportAndStartNothing)
{
    // The bad inputs in turn: no element, no array, one point, five numbers so that an x lacks its
    // y, less than 0.01 seconds, a word for the time, and more than an hour. The messages are
    // compared letter for letter.
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"beizer_animate #nothing #p 1", "Error: Prvi parametar mora biti element koji ce se animirat"},
        {"beizer_animate $lamp 5 1", "Error: Drugi parametar mora biti niz sa x i y koordinatama!"},
        {"beizer_animate $lamp #two 1",
         "Error: Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]"},
        {"beizer_animate $lamp #odd 1",
         "Error: Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]"},
        {"beizer_animate $lamp #p 0.005",
         "Error: Treci parametar mora biti duzina animacije u sekundama, ne manji od 1 stotinke"},
        {"beizer_animate_fx $lamp #p word",
         "Error: Treci parametar mora biti duzina animacije u sekundama, ne manji od 1 stotinke"},
        {"beizer_animate $lamp #p 3600.5", "Error: beizer_animate: a path of 3600.5 seconds is longer than an hour"},
    };
    load((threePoints() + "init {\n set #two[0] 1\n set #two[1] 2\n"
                          " set #odd[0] 1\n set #odd[1] 2\n set #odd[2] 3\n set #odd[3] 4\n set #odd[4] 5\n}\n")
             .c_str());
    for (const auto& c : cases) {
        messages.clear();
        load((std::string("init {\n ") + c.command + " {\n  set #ran 1\n }\n}\n").c_str());
        // An assert, so the test stops here before errors()[0] is read from an empty list.
        ASSERT_EQ(errors().size(), 1u) << c.command;
        EXPECT_EQ(errors()[0], c.message);
        EXPECT_EQ(pathTracks(), 0) << c.command;
        EXPECT_EQ(lamp->playing, 0) << c.command;
        script->topBlock.statements.count = 0;
    }
    // Two steps give a wrongly queued block its chance to run. A rejected path drops its block,
    // unlike animate on a non-element, which runs it at once.
    step(2);
    EXPECT_TRUE(var("#ran")->isNone());
    // An hour exactly is still a path.
    messages.clear();
    script->topBlock.statements.count = 0;
    load("init {\n beizer_animate_fx $lamp #p 3600 {\n }\n}\n");
    EXPECT_TRUE(errors().empty());
    // 3600 seconds of 100 keys each, plus the closing one.
    EXPECT_EQ(pathTrack(&lamp->x)->count, 360001);
}
