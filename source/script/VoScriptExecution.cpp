// The execution model: the five per-tick passes of a script, the sweep of a
// block with its gating, running blocks and functions, closures with their
// captured locals, and the sounds a script holds. Nothing here allocates
// per tick except the closures that commands make.

#include "VoScript.h"

#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoScriptCommandTable.h"

#include <cmath>

// Runs parsed script blocks and keeps track of the context their handlers see. Handlers find that
// context in the content's current task and current frame, so code that runs a block sets these
// first and puts the frame back afterwards. Delayed work is a closure: makeClosure captures the
// frame's locals, a tick pass moves the closure to a RunList when its countdown ends or its signal
// is raised, and the list runs and deletes it. A signal raised by tickSignals is seen by
// tickWaitClosures and stays raised until resetSignals, so the passes depend on that order.
VoScript::SoundHooks VoScript::soundHooks = {};
bool (*VoScript::runtimeSoundLoading)() = nullptr;

namespace {
// Script recursion ("call" of itself) is bounded so that bad data cannot
// exhaust the stack; one counter per thread (the loader runs init blocks).
constexpr int kCallDepthMax = 200;
thread_local int tCallDepth = 0;

VoScriptBlock* blockOf(const NValue* v)
{
    return v && v->kind == NVALUE_BLOCK ? v->as<VoScriptBlock>() : nullptr;
}
}  // namespace

// A tick is a hundredth of a second: 0.25 seconds gives 25 ticks.
int32_t secondsToTicks(float seconds)
{
    return roundToInt(seconds * 100.0f);
}

// ---- statements and blocks ----

NValue* VoScriptCommand::param(int slot)
{
    // Null for a slot outside the row's parameters, so handlers can ask for an optional slot
    // without checking the count first.
    return slot >= 0 && slot < parameterCount() ? &parameters[slot].value : nullptr;
}

char VoScriptCommand::letter(int slot) const
{
    return slot >= 0 && slot < parameterCount() ? row->signature[slot] : 0;
}

int VoScriptCommand::parameterCount() const
{
    // Both the row and the parameter array must exist; otherwise the count is 0 and param() and
    // letter() refuse every slot.
    return row && parameters ? row->parameterCount : 0;
}

// Runs the statements in order without the gating of runTick. It neither sets the current frame
// nor clears locals, so the caller must do both where they are needed. The current statement is
// left at the last one run.
void VoScriptBlock::run(VoScript* script)
{
    for (int i = 0; i < statements.count; i++) {
        VoScriptCommand* statement = statements[i];
        if (!statement || !statement->row->handler)
            continue;
        script->currentStatement = statement;
        statement->row->handler(script, statement);
    }
}

// Only the values become none; the variables stay in place, so parameters that point at them
// remain usable.
void VoScriptBlock::clearLocals()
{
    if (!locals)
        return;
    for (VoScriptVariable* v : *locals)
        if (v && v->value)
            v->value->clear();
}

// One gated sweep of the block in its own frame, with its locals cleared first. The top block
// enters here each tick, and sweepTask enters again for each task body, so sweeps nest.
void VoScriptBlock::runTick(VoScript* script)
{
    VoContent* content = script->content;
    if (!content)
        return;
    VoScriptBlock* savedFrame = content->currentFrame;
    content->currentFrame = this;
    clearLocals();
    script->currentStatement = nullptr;
    // Both flags are read once, so a handler that changes them does not alter the gating for the
    // rest of this sweep. A nested task body reads them afresh.
    const bool hint = content->hintPass;
    const bool busy = content->busy;
    for (int i = 0; i < statements.count; i++) {
        VoScriptCommand* statement = statements[i];
        if (!statement)
            continue;
        const VoScriptCommandInfo* row = statement->row;
        // Task statements are swept even while busy or in the hint pass, because the gating
        // happens statement by statement inside their bodies.
        if (row->kind == COMMAND_TASK) {
            script->sweepTask(statement);
            continue;
        }
        if (!row->handler)
            continue;
        bool runs;
        // The order of these tests matters. While busy, only "on" statements run. In the hint pass
        // the first two tests fail, so event statements run if their task is enabled and all other
        // kinds are skipped.
        if (row->kind == COMMAND_ON && !hint) {
            runs = true;
        } else if (busy && !hint) {
            runs = false;
        } else if (row->kind == COMMAND_EVENT) {
            // State 2 is the one commandEnable sets. Without a current task, event statements do
            // not run.
            runs = content->currentTask && content->currentTask->state == 2;
        } else {
            runs = !hint;
        }
        if (!runs)
            continue;
        script->currentStatement = statement;
        row->handler(script, statement);
    }
    // The enclosing sweep continues with its own frame after a nested one.
    content->currentFrame = savedFrame;
    script->currentStatement = nullptr;
}

// A task or action statement in a sweep: its body once per bound element.
void VoScript::sweepTask(VoScriptCommand* statement)
{
    NValue* taskValue = resolve(statement->param(0), false);
    VoScriptBlock* body = blockOf(statement->param(2));
    if (!taskValue || taskValue->kind != NVALUE_TASK || !taskValue->pointer || !body)
        return;
    VoScriptTask* task = taskValue->as<VoScriptTask>();
    // A task without sub-tasks still gets one run, with the task itself as the current one.
    const int runs = task->subTasks.count > 0 ? task->subTasks.count : 1;
    for (int k = 0; k < runs; k++) {
        VoScriptTask* current = task->subTasks.count > 0 ? task->subTasks[k] : task;
        setCurrentTask(current);
        // Set again before each body, so a value that one body left in the shared root variable
        // does not reach the next.
        if (content->hintPass)
            if (NValue* showHint = rootScript()->showHintValue())
                showHint->setNumber(1);
        body->runTick(this);
        // A completed task (state 4) moves on to state 5 only in a regular pass, and only when no
        // closure is pending on it.
        if (!content->registrationPass && !content->hintPass && task->state == 4 && task->pendingClosures.count == 0) {
            task->state = 5;
            task->enabledValue.setNumber(0);
        }
    }
    // The current task is cleared here, not restored to what it was before the sweep.
    setCurrentTask(nullptr);
}

void VoScriptCommand::runBlockParam(VoScript* script, int slot, bool clearLocals)
{
    VoScriptBlock* block = blockOf(param(slot));
    if (!block)
        return;
    VoContent* content = script->content;
    // Only a 'B' slot gets a frame of its own. Blocks under other letters run in the caller's
    // frame, so closures they make capture the caller's locals.
    if (letter(slot) != 'B' || !content) {
        block->run(script);
        return;
    }
    VoScriptBlock* saved = content->currentFrame;
    content->currentFrame = block;
    if (clearLocals)
        block->clearLocals();
    block->run(script);
    content->currentFrame = saved;
}

// Holds each sound named in the block and, through recursion, in the blocks nested in its
// parameters. A sound named twice is held twice, since holdSound adds an entry per call. With
// runtime loading on, nothing is held ahead.
void VoScriptBlock::preloadSounds(VoScript* script)
{
    if (script->runtimeLoading())
        return;
    for (VoScriptCommand* statement : statements) {
        if (!statement)
            continue;
        for (int i = 0; i < statement->parameterCount(); i++) {
            NValue& v = statement->parameters[i].value;
            if (v.kind == NVALUE_RESOURCE && v.pointer)
                script->holdSound(v.as<VoSound>());
            else if (VoScriptBlock* nested = blockOf(&v))
                nested->preloadSounds(script);
        }
    }
}

// ---- closures ----

VoScriptClosure* VoScriptCommand::makeClosure(VoScript* script, int slot, bool fx)
{
    // The slot is resolved first, so it may hold a variable whose value is a block.
    VoScriptBlock* block = blockOf(script->resolve(param(slot), false));
    if (!block)
        return nullptr;
    VoContent* content = script->content;
    VoScriptTask* task = content ? content->currentTask : nullptr;
    // An empty block still gives a closure when there is a task, because a pending non-fx closure
    // delays that task's step from state 4 to 5.
    if (block->statements.count == 0 && !task)
        return nullptr;
    VoScriptClosure* closure = new VoScriptClosure();
    closure->script = script;
    closure->statement = this;
    closure->block = block;
    closure->task = task;
    closure->frame = content ? content->currentFrame : nullptr;
    closure->fx = fx ? 1 : 0;
    VoScriptBlock* frame = closure->frame;
    if (frame && frame->locals && frame->locals->count > 0) {
        closure->capturedValues.setGrowBy(frame->locals->count);
        for (VoScriptVariable* local : *frame->locals) {
            NValue copy{};
            if (local && local->value)
                copy = *local->value;
            // Appended even when the local is missing, so that captured value i always belongs to
            // local i when the values are swapped.
            closure->capturedValues.append(copy);
        }
    }
    // The task keeps only a pointer for counting; whoever queues the closure must see that it is
    // deleted. An fx closure is not registered and so never holds the task back.
    if (!fx && task)
        task->pendingClosures.append(closure);
    return closure;
}

// Removes the pointer kept by the task, so deleting a closure that never ran leaves nothing
// dangling in the pending list.
VoScriptClosure::~VoScriptClosure()
{
    detachFromTask();
}

// Called at the end of run() and again by the destructor; the second call finds no entry and
// changes nothing. The task must still exist at both times.
void VoScriptClosure::detachFromTask()
{
    if (!task || fx)
        return;
    NArray<VoScriptClosure*>& pending = task->pendingClosures;
    for (int i = 0; i < pending.count; i++) {
        if (pending[i] == this) {
            pending.swapRemove(i);
            return;
        }
    }
}

// Exchanges the captured values with the frame's locals, so calling it twice undoes it. Say a
// local was 5 at capture and is 8 now: the block sees 5 and sets it to 6, then the second call
// puts 8 back and leaves 6 in the captured values.
void VoScriptClosure::swapCapturedValues()
{
    if (!frame || !frame->locals)
        return;
    // The two lists can differ in length if the frame's locals changed after the capture, so only
    // the common part is swapped.
    const int n = capturedValues.count < frame->locals->count ? capturedValues.count : frame->locals->count;
    for (int i = 0; i < n; i++) {
        VoScriptVariable* local = (*frame->locals)[i];
        if (!local || !local->value)
            continue;
        const NValue current = *local->value;
        *local->value = capturedValues[i];
        capturedValues[i] = current;
    }
}

void VoScriptClosure::run()
{
    if (!script || !block)
        return;
    VoContent* content = script->content;
    VoScriptTask* savedTask = content ? content->currentTask : nullptr;
    VoScriptBlock* savedFrame = content ? content->currentFrame : nullptr;
    // Task and frame are set before the block runs, because its statements and any closures they
    // make read both from the content.
    script->setCurrentTask(task);
    if (content)
        content->currentFrame = frame;
    swapCapturedValues();
    block->run(script);
    swapCapturedValues();
    script->setCurrentTask(savedTask);
    // The frame goes back too: a closure run from inside a block (a scene
    // left by a command flushes its closures) must not leave the rest of
    // that block in the closure's frame.
    if (content)
        content->currentFrame = savedFrame;
    // Done last, so the closure still counts as pending on its task while its block runs.
    detachFromTask();
}

// ---- the per-tick passes ----

// The list of closures one pass runs: the script's own scratch list, or a
// private one when a run re-enters a pass of the same script.
class VoScript::RunList {
public:
    // The first list of a script borrows the scratch array. A list made while that one is in use
    // takes its own array, so it cannot overwrite closures the outer pass has yet to run.
    explicit RunList(VoScript* script) : owner(script), borrowed(!script->runListInUse)
    {
        if (borrowed)
            owner->runListInUse = true;
        list = borrowed ? &owner->runList : &own;
        list->count = 0;
    }
    // Only the borrower clears the flag; a nested list doing so would hand out the scratch array
    // while the outer pass still needs it.
    ~RunList()
    {
        list->count = 0;
        if (borrowed)
            owner->runListInUse = false;
    }
    // Runs and deletes the collected closures, the last collected first.
    void runAll()
    {
        // The passes collect from the end of their queue, so running the last collected first
        // brings back queue order: with entries 0, 1 and 2 all due, they are collected as 2, 1, 0
        // and run as 0, 1, 2.
        for (int i = list->count - 1; i >= 0; i--) {
            VoScriptClosure* closure = (*list)[i];
            (*list)[i] = nullptr;
            closure->run();
            delete closure;
        }
        list->count = 0;
    }
    NArray<VoScriptClosure*>* list;

private:
    VoScript* owner;
    bool borrowed;
    NArray<VoScriptClosure*> own;
};

void VoScript::tickAfterClosures()
{
    RunList ready(this);
    // Walking downwards means that an entry moved into slot i by a removal has already been
    // counted down in this pass.
    for (int i = afterClosures.count - 1; i >= 0; i--) {
        VoScriptClosure* closure = afterClosures[i];
        if (!closure) {
            afterClosures.swapRemove(i);
            continue;
        }
        // Decremented before the test, so a countdown of 1 or 0 is due in this very pass.
        closure->countdown--;
        if (closure->countdown <= 0) {
            afterClosures.swapRemove(i);
            ready.list->append(closure);
        } else if (!closure->fx && content) {
            // Each non-fx closure that is still waiting adds one to the content's busy count; fx
            // closures do not.
            content->busyCount++;
        }
    }
    // Runs only after the queue has been walked, so blocks may queue new closures freely; those
    // are first counted down in the next pass.
    ready.runAll();
}

void VoScript::tickSignals()
{
    for (VoScriptSignal* signal : signals) {
        if (!signal)
            continue;
        // A countdown of 0 means none is running. One of 1 drops to 0 here and the signal is
        // raised in the same pass.
        if (signal->countdown > 0 && --signal->countdown == 0)
            signal->raisePending = 1;
        // A request only becomes a raised signal here, so all closures waiting for it find it
        // raised in the same wait pass.
        if (signal->raisePending) {
            signal->raised = 1;
            signal->raisePending = 0;
            signal->waited = 0;
        }
    }
}

void VoScript::tickWaitClosures()
{
    RunList ready(this);
    for (int i = waitClosures.count - 1; i >= 0; i--) {
        VoScriptClosure* closure = waitClosures[i];
        // Without a signal the closure could never become due, so it is deleted without running,
        // and its destructor frees the task from waiting for it.
        if (!closure || !closure->waitedSignal) {
            waitClosures.swapRemove(i);
            delete closure;
            continue;
        }
        // The signal is left raised here, so several closures waiting for the same one all become
        // due.
        if (closure->waitedSignal->raised) {
            waitClosures.swapRemove(i);
            ready.list->append(closure);
        }
    }
    ready.runAll();
}

void VoScript::runTopBlock()
{
    topBlock.runTick(this);
}

// Ends the life of the signals raised this tick, then adds the script's tasks in state 4 to the
// content's count. Tasks that have moved on to 5 are not counted.
void VoScript::resetSignals()
{
    for (VoScriptSignal* signal : signals)
        if (signal)
            signal->raised = 0;
    if (!content)
        return;
    for (VoScriptTask* task : tasks)
        if (task && task->state == 4)
            content->completedTasks++;
}

void VoScript::flushAfterClosures()
{
    // Two rounds: what was pending when the flush began, then once what those
    // runs queued. A closure that queues another "after" each time it runs (an
    // idle loop) would otherwise keep the flush going for ever; what the second
    // round queues stays pending.
    for (int round = 0; round < 2 && afterClosures.count > 0; round++) {
        NArray<VoScriptClosure*> batch;
        batch.setGrowBy(afterClosures.count > 0 ? afterClosures.count : 1);
        for (VoScriptClosure* c : afterClosures)
            if (c)
                batch.append(c);
        // Emptied before anything runs, so closures queued by this batch land in a fresh list and
        // wait for the next round.
        afterClosures.count = 0;
        while (batch.count > 0) {
            int best = -1;
            // Picks the smallest countdown, the closure that would have run first. On a tie the
            // later entry of the batch wins: with 5, 2, 2 the last one goes first.
            for (int i = batch.count - 1; i >= 0; i--)
                if (best < 0 || batch[i]->countdown < batch[best]->countdown)
                    best = i;
            VoScriptClosure* closure = batch.swapRemove(best);
            closure->run();
            delete closure;
        }
    }
}

// ---- the current task and the root variables that mirror it ----

NValue* VoScript::rootVariableValue(NValue** cache, const char* name)
{
    // The cell is remembered once the variable is found; until then each call looks it up again,
    // so a variable created later is still picked up.
    if (!*cache)
        if (VoScriptVariable* v = findVariable(name))
            *cache = v->value;
    return *cache;
}

NValue* VoScript::showHintValue()
{
    return rootVariableValue(&showHintCell, "##show_hint");
}

// Sets the content's current task and copies it, with its element, into the root script's "#@" and
// "#$", where script statements can read them. A null task clears both.
void VoScript::setCurrentTask(VoScriptTask* task)
{
    if (content)
        content->currentTask = task;
    VoScript* root = rootScript();
    NValue* taskCell = root->rootVariableValue(&root->currentTaskCell, "#@");
    NValue* elementCell = root->rootVariableValue(&root->currentElementCell, "#$");
    if (taskCell) {
        if (task)
            *taskCell = task->selfValue;
        else
            taskCell->clear();
    }
    if (elementCell) {
        if (task)
            *elementCell = task->elementValue;
        else
            elementCell->clear();
    }
}

// ---- functions and tasks ----

VoScriptBlock* VoScriptFunction::body() const
{
    // Slot 9 of the defining statement holds the body; a function without a defining statement has
    // none.
    return definingStatement ? blockOf(definingStatement->param(9)) : nullptr;
}

NValue* VoScriptFunction::formalValue(int k) const
{
    NValue* p = definingStatement ? definingStatement->param(k) : nullptr;
    if (!p || p->kind != NVALUE_VARIABLE || !p->pointer)
        return nullptr;
    return p->as<VoScriptVariable>()->value;
}

// Writes the arguments straight into the formals' cells and stops at the first slot without one.
// With first 1 and formals in slots 1 and 2, a third value is dropped. A call() that follows must
// not clear locals.
void VoScriptFunction::setNumberArguments(const float* values, int count, int first)
{
    for (int k = 0; k < count; k++) {
        NValue* local = formalValue(first + k);
        if (!local)
            return;
        local->setNumber(values[k]);
    }
}

void VoScriptFunction::call(bool clearLocals, VoScriptCommand* statement)
{
    if (!script)
        return;
    // Tested before any state changes, so this return has nothing to undo.
    if (tCallDepth >= kCallDepthMax) {
        VoScript::reportTo(script->content, "Function calls nested too deeply - %s", name ? name : "");
        return;
    }
    VoContent* content = script->content;
    VoScriptTask* savedTask = content ? content->currentTask : nullptr;
    // A function without an owning task runs under whatever task its caller has.
    if (owningTask)
        script->setCurrentTask(owningTask);
    tCallDepth++;
    VoScriptBlock* block = body();
    if (block) {
        VoScriptBlock* savedFrame = content ? content->currentFrame : nullptr;
        if (content)
            content->currentFrame = block;
        // Callers that have already stored arguments in the locals pass false, or those arguments
        // would be wiped here.
        if (clearLocals)
            block->clearLocals();
        block->run(script);
        if (content)
            content->currentFrame = savedFrame;
    } else if (nativeCallback) {
        nativeCallback(nativeScript ? nativeScript : script, statement);
    }
    tCallDepth--;
    if (owningTask)
        script->setCurrentTask(savedTask);
}

void VoScriptFunction::callWithArgument(const NValue* value)
{
    // body() is only non-null with a defining statement, so the pointer can be followed here.
    NValue* formal = body() ? definingStatement->param(1) : nullptr;
    VoScriptVariable* local = formal && formal->kind == NVALUE_VARIABLE ? formal->as<VoScriptVariable>() : nullptr;
    if (!local || !local->value) {
        call(false, nullptr);
        return;
    }
    // Kept so that a nested call of the same function gives the outer call its argument back when
    // it returns.
    const NValue saved = *local->value;
    if (value)
        *local->value = *value;
    else
        local->value->clear();
    call(false, nullptr);
    *local->value = saved;
}

void VoScriptTask::endHandler()
{
    // Acts only on state 3. A handler that has already moved its task to another state, by
    // "complete" for instance, keeps that state.
    if (state != 3)
        return;
    // A real task must not end its handler in state 3: that is reported and the task is forced to
    // complete. Anything else returns to state 2 and can run again.
    if (isTask) {
        VoScene* scene = script ? script->scene : nullptr;
        VoScript::reportTo(script ? script->content : nullptr, "State of task %s in script %s is invalid!",
                           name ? name : "", scene && scene->name ? scene->name : "");
        state = 4;
        completedValue.setNumber(1);
        enabledValue.setNumber(0);
        return;
    }
    state = 2;
    enabledValue.setNumber(1);
}

// ---- held sounds ----

bool VoScript::runtimeLoading()
{
    if (runtimeSoundLoading && runtimeSoundLoading())
        return true;
    // Read, never created: a scene that does not set it has none.
    VoStringTable::VoStringTableEntry* name = theEngine ? theEngine->findString("#runtime_loading") : nullptr;
    VoScriptVariable* v = name ? variables.find(name->string) : nullptr;
    return v && v->value && v->value->isNumber() && v->value->number == 1.0f;
}

void VoScript::holdSound(VoSound* sound)
{
    if (!sound)
        return;
    const bool runtime = runtimeLoading();
    // Such a sound gets no entry in heldSounds, so this script's later releases do not touch it.
    if (runtime && soundHooks.heldForPlaying && soundHooks.heldForPlaying(sound))
        return;
    if (soundHooks.acquire)
        soundHooks.acquire(sound, runtime);
    heldSounds.append(sound);
}

// Drops one entry only: a sound held twice needs two calls. A sound not in the list is ignored and
// the unlock hook is not called.
void VoScript::releaseSound(VoSound* sound)
{
    for (int i = 0; i < heldSounds.count; i++) {
        if (heldSounds[i] != sound)
            continue;
        if (soundHooks.unlock)
            soundHooks.unlock(sound);
        heldSounds.swapRemove(i);
        return;
    }
}

void VoScript::releaseSounds()
{
    // Read once, so that all sounds are released under the same mode.
    const bool runtime = runtimeLoading();
    for (VoSound* sound : heldSounds)
        if (sound && soundHooks.release)
            soundHooks.release(sound, runtime);
    heldSounds.count = 0;
}
