// The execution model: small scripts and their values after a number of
// ticks (timed and signal closures, busy gating, captured locals, task
// completion with pending closures, flushing on scene leave), the gating of
// a sweep by pass, and the core statements "set", "add", "call", "print"
// and the comparison of conditions.

#include "ScriptRunFixture.h"

// One second is 100 ticks. The closure runs in tick 100, but the statement outside init is still
// held back in that tick and first runs in tick 101.
TEST_F(ScriptRunFixture, AfterRunsInTickHundredAndKeepsTheGameBusy)
{
    load("init {\n after 1 { set #done 1 }\n}\nadd #free 1");
    tick(99);
    EXPECT_TRUE(var("#done")->isNone());
    tick(1);
    EXPECT_EQ(num("#done"), 1);
    EXPECT_TRUE(var("#free")->isNone());  // busy all along: top-level statements paused
    tick(1);
    EXPECT_EQ(num("#free"), 1);
}

// The same script with after_fx: the top-level statement runs in all 100 ticks, including the one
// in which the closure runs.
TEST_F(ScriptRunFixture, AfterFxDoesNotMakeTheGameBusy)
{
    load("init {\n after_fx 1 { set #done 1 }\n}\nadd #free 1");
    tick(100);
    EXPECT_EQ(num("#done"), 1);
    EXPECT_EQ(num("#free"), 100);
}

TEST_F(ScriptRunFixture, SecondsRoundHalfAwayFromZero)
{
    const struct {
        float seconds;
        int ticks;
    } cases[] = {{1, 100}, {0.004f, 0}, {0.005f, 1}, {0.015f, 2}, {-0.005f, -1}, {-2.5f, -250}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(secondsToTicks(c.seconds), c.ticks) << c.seconds;
}

// The closure is queued while %x is 1, and the frame sets it to 2 afterwards. The closure must
// read 1, and its own write of 5 must not reach the frame.
TEST_F(ScriptRunFixture, AClosureSeesTheLocalsOfItsMoment)
{
    load("init {\n set %x 1\n after_fx 0 {\n  set #seen %x\n  set %x 5\n }\n set %x 2\n}");
    // The first top-level statement is the init, and its parameter 0 is the block whose locals are
    // looked at.
    VoScriptBlock* frame = script->topBlock.statements[0]->param(0)->as<VoScriptBlock>();
    NValue* x = frame->locals->find(engine.intern("%x"))->value;
    EXPECT_EQ(x->number, 2);
    tick(1);
    EXPECT_EQ(num("#seen"), 1);
    EXPECT_EQ(x->number, 2);  // the frame has its own value back
    EXPECT_EQ(content->currentFrame, nullptr);
}

// Both signal statements fall in one tick and are merged into one raise, so the handler adds 1 and
// not 2. Setting #fire back to 0 keeps the block from signalling again in the next tick.
TEST_F(ScriptRunFixture, TwoSignalsInOneTickRaiseOnce)
{
    load("on !go {\n add #n 1\n}\nif #fire = 1 {\n signal !go\n signal !go\n set #fire 0\n}");
    var("#fire")->setNumber(1);
    tick(1);
    EXPECT_TRUE(var("#n")->isNone());  // raised in the next tick's signal pass
    tick(1);
    EXPECT_EQ(num("#n"), 1);
    EXPECT_EQ(script->findSignal("go")->raised, 0);  // reset at the tick's end
    tick(3);
    EXPECT_EQ(num("#n"), 1);
}

// The signal is sent before the wait is registered, but its delay of one second lets the wait
// still catch it. Once it fires, the waiting count and the closure list must both be back at zero.
TEST_F(ScriptRunFixture, WaitForADelayedSignalFiresHundredTicksLater)
{
    load("init {\n signal !later 1\n wait !later { set #woke 1 }\n}");
    EXPECT_EQ(script->findSignal("later")->waited, 1);
    tick(99);
    EXPECT_TRUE(var("#woke")->isNone());
    tick(1);
    EXPECT_EQ(num("#woke"), 1);
    EXPECT_EQ(script->findSignal("later")->waited, 0);
    EXPECT_EQ(script->waitClosures.count, 0);
}

// The closures are written in the order 3, 1, 2 seconds, and each stores the counter it reaches.
// The values 1, 2 and 3 therefore prove that the flush goes by delay and not by the order of
// writing.
TEST_F(ScriptRunFixture, LeavingASceneFlushesItsAfterClosuresShortestFirst)
{
    load("init {\n set #k 0\n after 3 {\n  add #k 1\n  set #third #k\n }\n after 1 {\n  add #k 1\n  set #first #k\n  after 5 { set #late 1 }\n }\n"
         " after 2 {\n  add #k 1\n  set #second #k\n }\n wait !never { set #waited 1 }\n}");
    script->flushAfterClosures();
    EXPECT_EQ(num("#first"), 1);
    EXPECT_EQ(num("#second"), 2);
    EXPECT_EQ(num("#third"), 3);
    EXPECT_EQ(num("#late"), 1);  // added by a flushed run, flushed too
    EXPECT_EQ(script->afterClosures.count, 0);
    EXPECT_EQ(script->waitClosures.count, 1);  // wait-closures stay
}

TEST_F(ScriptRunFixture, FlushingAnIdleLoopStops)
{
    // Each run queues the next one: the flush runs what was pending and, once,
    // what that queued, then leaves the rest pending.
    load("fun &idle {\n add #runs 1\n after 1 {\n  call &idle\n }\n}\ninit {\n call &idle\n}");
    // Init makes the first run and leaves one closure queued. The flush adds a run for that
    // closure and one for its successor, which gives 3, and the next closure stays in the queue.
    EXPECT_EQ(num("#runs"), 1);
    script->flushAfterClosures();
    EXPECT_EQ(num("#runs"), 3);
    EXPECT_EQ(script->afterClosures.count, 1);
}

// State 4 is a completed task that still has closures to wait for, and state 5 is a settled one.
// The task counts as completed at once, in the first tick, although it settles 50 ticks later.
TEST_F(ScriptRunFixture, ACompletedTaskWaitsForItsPendingClosure)
{
    load("task t1 $door {\n on !go {\n  complete\n  after 0.5 { set #done 1 }\n }\n}");
    VoScriptTask* t = script->findTask("t1");
    // Setting the pending flag stands in for a signal statement; the next tick raises the signal
    // and runs the handler.
    script->findSignal("go")->raisePending = 1;
    tick(1);
    EXPECT_EQ(t->state, 4);
    EXPECT_EQ(t->pendingClosures.count, 1);
    EXPECT_EQ(content->completedTasks, 1);
    tick(49);
    EXPECT_EQ(t->state, 4);
    tick(1);  // 50 ticks on the closure runs in pass 1; that tick's sweep settles the task
    EXPECT_EQ(num("#done"), 1);
    EXPECT_EQ(t->state, 5);
    EXPECT_EQ(t->enabledValue.number, 0);
    EXPECT_EQ(t->completedValue.number, 1);
}

// The signal never comes, so the task would stay in state 4 for good. Deleting the closure must
// take it off the task's pending list, and the next sweep can then settle the task.
TEST_F(ScriptRunFixture, AClosureDroppedWithoutRunningReleasesItsTask)
{
    load("task t1 $door {\n on !go {\n  complete\n  wait !never { set #x 1 }\n }\n}");
    VoScriptTask* t = script->findTask("t1");
    script->findSignal("go")->raisePending = 1;
    tick(3);
    EXPECT_EQ(t->state, 4);
    ASSERT_EQ(script->waitClosures.count, 1);
    // Removing the closure from the queue does not free it, so the delete is needed here; it is
    // also what releases the task.
    delete script->waitClosures.swapRemove(0);  // a queue emptied
    EXPECT_EQ(t->pendingClosures.count, 0);
    tick(1);
    EXPECT_EQ(t->state, 5);
}

// The rows give four rules. A click handler needs an enabled task and neither busy nor hint pass.
// An offer needs an enabled task and the hint pass, busy or not. A signal handler runs outside the
// hint pass, even when busy. A plain statement needs both flags down.
TEST_F(ScriptRunFixture, SweepGatingByPassAndState)
{
    load("task t1 $door {\n on_click {\n  add #clicked 1\n  complete\n }\n}\non !go {\n add #signalled 1\n}\n"
         "add #plain 1");
    VoScriptTask* t = script->findTask("t1");
    // The door is this tick's clicked element: outside the hint pass an
    // enabled task's "on_click" runs; in the hint pass it offers the door.
    content->slots.clickedElement = door;
    const struct {
        int state;
        bool busy;
        bool hint;
        bool clicked;
        bool offered;
        bool signalled;
        bool plain;
    } cases[] = {
        {1, false, false, false, false, true, true}, {2, false, false, true, false, true, true},
        {2, true, false, false, false, true, false}, {2, false, true, false, true, false, false},
        {2, true, true, false, true, false, false},  {4, false, false, false, false, true, true},
    };
    VoScriptSignal* go = script->findSignal("go");
    for (const auto& c : cases) {
        // Results of the row before are cleared, so that what is found afterwards comes from this
        // row's single sweep.
        for (const char* name : {"#clicked", "#signalled", "#plain"})
            var(name)->clear();
        content->hints.elements.count = 0;
        // The state is set again for each row because the click handler contains "complete" and
        // changes it.
        t->state = c.state;
        content->busy = c.busy;
        content->hintPass = c.hint;
        // The block is run directly, without a tick, so nothing else would raise the signal.
        go->raised = 1;
        script->runTopBlock();
        content->hintPass = false;
        EXPECT_EQ(!var("#clicked")->isNone(), c.clicked) << c.state << c.busy << c.hint;
        EXPECT_EQ(content->hints.elements.count == 1, c.offered) << c.state << c.busy << c.hint;
        EXPECT_EQ(!var("#signalled")->isNone(), c.signalled) << c.state << c.busy << c.hint;
        EXPECT_EQ(!var("#plain")->isNone(), c.plain) << c.state << c.busy << c.hint;
    }
    content->slots.clickedElement = nullptr;
    content->busy = false;
    // Neither the hint pass nor the registration pass completes a task.
    t->state = 4;
    // The two rounds set one pass flag each. A normal sweep would settle the task, which has no
    // pending closures, and move it on from state 4.
    for (bool hint : {true, false}) {
        content->hintPass = hint;
        content->registrationPass = !hint;
        script->runTopBlock();
        EXPECT_EQ(t->state, 4);
    }
    content->hintPass = content->registrationPass = false;
    EXPECT_EQ(num("##show_hint", root->script), 1);
}

// Both start in state 3. The task moves on to 4 and counts as completed, while the action returns
// to 2, enabled, and can be used again. The error is logged for the task alone.
TEST_F(ScriptRunFixture, EndHandlerSettlesTasksAndActions)
{
    load("task t1 $door {\n}\naction a1 $door {\n}");
    VoScriptTask* t = script->findTask("t1");
    VoScriptTask* a = script->findTask("a1");
    t->state = 3;
    a->state = 3;
    t->endHandler();
    a->endHandler();
    EXPECT_EQ(t->state, 4);
    EXPECT_EQ(t->completedValue.number, 1);
    EXPECT_EQ(a->state, 2);
    EXPECT_EQ(a->enabledValue.number, 1);
    EXPECT_EQ(errors(), std::vector<std::string>{"Error: State of task t1 in script office is invalid!"});
}

// The call passes one argument for two formals, so %a is 4 and %b is empty. Inside a task's
// function, #@ is the task and #$ its element; after the call #@ must be empty again.
TEST_F(ScriptRunFixture, CallBindsArgumentsToFormals)
{
    load("fun &f %a %b {\n set #ra %a\n set #rb %b\n set %a 9\n}\ntask t1 $door {\n fun .who {\n  set #who #@\n  set #el #$\n }\n}\n"
         "init {\n set %v 4\n call &f %v\n call @t1.who\n set #after #@\n}");
    EXPECT_EQ(num("#ra"), 4);
    EXPECT_TRUE(var("#rb")->isNone());
    VoScriptBlock* body = script->findFunction("f")->body();
    // The function had set %a to 9 itself; that value must not survive into a later call.
    EXPECT_TRUE(body->locals->find(engine.intern("%a"))->value->isNone());  // none again after the call
    EXPECT_EQ(var("#who")->pointer, script->findTask("t1"));
    EXPECT_EQ(var("#el")->pointer, door);
    EXPECT_TRUE(var("#after")->isNone());
}

// The function has no end condition. Call 200 still runs and adds to #depth; the next one is
// refused with a single error, and the script goes on.
TEST_F(ScriptRunFixture, RunawayRecursionIsReportedNotACrash)
{
    load("fun &r {\n add #depth 1\n call &r\n}\ninit {\n call &r\n}");
    EXPECT_EQ(num("#depth"), 200);
    EXPECT_EQ(errors(), std::vector<std::string>{"Error: Function calls nested too deeply - r"});
}

TEST_F(ScriptRunFixture, NativeFunctionsReceiveTheCallingStatement)
{
    // Static, because a lambda that captures nothing can still write to it. The callback is set
    // before the load, as init runs during the load.
    static VoScriptCommand* seen = nullptr;
    VoScriptFunction* f = script->findFunction("native");
    f->nativeCallback = [](VoScript*, VoScriptCommand* st) { seen = st; };
    load("init {\n call &native 1 2\n}");
    ASSERT_NE(seen, nullptr);
    // Parameter 0 of the statement is the function's name, so the arguments start at 1.
    EXPECT_EQ(seen->param(1)->number, 1);
}

// A set without a value empties the variable, and an add to an empty one starts from 0. In print,
// numbers get two decimals, an element appears as $scene:element whether named directly or held in
// a variable, and an empty variable prints as a question mark.
TEST_F(ScriptRunFixture, SetAddAndPrint)
{
    load("init {\n set #a 2\n add #a 1.5\n set #s hello\n add #s 1\n set #e $door\n set #gone\n add #fresh 3\n"
         " set #n 1.5\n print hello #n $door #e\n print #missing x\n}");
    EXPECT_EQ(num("#a"), 3.5f);
    EXPECT_EQ(num("#s"), 1);  // a text counts as 0 and becomes a number
    EXPECT_EQ(var("#e")->pointer, door);
    EXPECT_TRUE(var("#gone")->isNone());
    EXPECT_EQ(num("#fresh"), 3);
    EXPECT_TRUE(logged("hello 1.50 $office:door $office:door"));
    EXPECT_TRUE(logged("? x"));
}

// Numbers are compared with a tolerance: 1 and 1.00005 count as equal, so "<=" holds and "<" does
// not. A missing right side counts as an empty value. An unknown operator such as "<x" or "!", or
// none at all, gives false.
TEST(ScriptCompare, OperatorsAndKinds)
{
    NValue one{}, near{}, two{}, text{}, other{}, none{}, element{}, element2{};
    one.setNumber(1);
    near.setNumber(1.00005f);
    two.setNumber(2);
    text.setString("door");
    other.setString("hall");
    // The two integers just supply different addresses for the element values; equality of
    // elements is equality of pointers.
    int a = 0, b = 0;
    element.setPointer(NVALUE_ELEMENT, &a);
    element2.setPointer(NVALUE_ELEMENT, &b);
    const struct {
        const NValue* left;
        const NValue* right;
        const char* op;
        bool result;
    } cases[] = {
        {&one, &near, "<=", true}, {&one, &near, "<", false}, {&one, &near, "=", true},
        {&one, &two, "<", true},   {&two, &one, ">", true},   {&two, &one, ">=", true},
        {&one, &two, "<>", true},  {&one, &two, "<x", false}, {&one, &two, "!", false},
        {&one, &text, "=", false}, {&text, nullptr, "<", true}, // a text side wins: the number side is 0
        {&element, &text, "=", false}, {&text, &text, "==", true}, {&text, &other, ">", true},
        {&none, nullptr, "=", true}, {&none, &element, "<>", true}, {&none, &none, "<>", false},
        {&element, &element, "=", true}, {&element, &element2, "=", false}, {&element, &element2, "<", true},
        {&one, &one, nullptr, false},
    };
    // The operator can be null in the last row, and a null string must not be streamed into the
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(compareValues(c.left, c.right, c.op), c.result) << (c.op ? c.op : "(null)");
}
