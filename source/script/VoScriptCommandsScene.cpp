// The scene, inventory, signal and task commands: transitions and zoom
// zones, items to and from the inventory, signals and element events, and
// the states of tasks and actions. Each acts in the tick in which it runs.

#include "VoScriptCommands.h"

#include "NSceneElement.h"
#include "NScriptEvent.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoSceneHo.h"
#include "VoScript.h"
#include "VoSceneElementHoInfo.h"

#include <cmath>

namespace {

// Carries out script statements that change scenes, move items, raise signals and set task states.
// A command resolves its parameters by slot and narrows them to the object kind it needs; a value
// of another kind reads as null, which leads to a fallback or an early return. Scene changes go
// through the script's content, and also through engine->next once another content is being
// switched to. Task commands share one state setter and one loop over a scene's tasks, and write
// straight into the task records.
NValue* p(VoScript* s, VoScriptCommand* st, int slot)
{
    return s->resolve(st->param(slot), false);
}

// The kind tag is the sole check before an unchecked cast, so kind must be the tag that belongs to
// T. Null and a wrong kind both give null, which lets callers chain lookups.
template <typename T>
T* pointerOf(const NValue* v, int kind)
{
    return v && v->kind == kind ? static_cast<T*>(v->pointer) : nullptr;
}

VoScene* sceneOf(const NValue* v) { return pointerOf<VoScene>(v, NVALUE_SCENE); }
NSceneElement* elementOf(const NValue* v) { return pointerOf<NSceneElement>(v, NVALUE_ELEMENT); }
VoScriptSignal* signalOf(const NValue* v) { return pointerOf<VoScriptSignal>(v, NVALUE_SIGNAL); }
VoScriptTask* taskOf(const NValue* v) { return pointerOf<VoScriptTask>(v, NVALUE_TASK); }
VoInventoryItem* itemOf(const NValue* v) { return pointerOf<VoInventoryItem>(v, NVALUE_ITEM); }

// An empty string still counts as text and comes back non-null; a value of another kind gives
// null.
const char* textOf(const NValue* v)
{
    return v && v->isString() && v->string ? v->string : nullptr;
}

// Infinity and NaN are turned away, so later conversions to integers start from a finite value.
bool isNumber(const NValue* v)
{
    return v && v->isNumber() && std::isfinite(v->number);
}

// The scene name a parameter gives: its text, or the name of the scene it
// holds (scene words are linked against the running content, whose scene of
// that name the next content may not share).
const char* sceneNameOf(const NValue* v)
{
    if (const char* t = textOf(v))
        return t;
    const VoScene* s = sceneOf(v);
    return s ? s->name : nullptr;
}

// Null when the script has no content or the content no engine; there is no fallback to a global
// engine here.
VoEngine* engineOf(VoScript* s)
{
    return s->content && s->content->engine ? s->content->engine : nullptr;
}

// Loads the content named on the main thread and takes it as the one being
// switched to; refused (logged) while the loader thread is busy.
void loadContentNow(VoEngine* engine, const char* name)
{
    // Nothing is returned on refusal, so callers look at engine->next afterwards to learn whether
    // a switch is under way.
    if (!engine->loaderAvailable(name))
        return;
    engine->loadContent(name);
    engine->takeLoadedContent();
}

}  // namespace

// ---- scenes and zoom zones ----

void commandGoto(VoScript* script, VoScriptCommand* statement)
{
    // The destination is settled in steps: a scene or an element in slot 0, then a content named
    // in slot 1, then a scene name looked up in the next content or, failing that, in the running
    // one.
    VoContent* content = script->content;
    VoEngine* engine = engineOf(script);
    if (!content || !engine)
        return;
    NValue* first = p(script, statement, 0);
    VoScene* target = sceneOf(first);
    NSceneElement* portal = nullptr;
    if (NSceneElement* e = elementOf(first)) {
        portal = e;
        // For an element the "goto_scene" property wins over portalScene, and hoScene is used when
        // neither is set.
        NValue* gotoScene = e->getProperty("goto_scene", false);
        if (VoScene* s = sceneOf(gotoScene)) {
            target = s;
        } else if (e->portalScene) {
            target = e->portalScene;
            // A back portal still leads to its scene, but gotoScene is then told of no portal.
            if (e->backPortal)
                portal = nullptr;
        } else {
            target = e->hoScene;
        }
    }
    // A load is started only when no switch is under way, so a second goto cannot replace the
    // content already chosen. This comes before the target test, so a content in slot 1 is loaded
    // even if slot 0 gave a scene.
    if (!engine->next)
        if (const char* contentName = textOf(p(script, statement, 1)))
            loadContentNow(engine, contentName);
    if (target) {
        content->gotoScene(target, portal);
        return;
    }
    if (VoContent* next = engine->next) {
        // The first goto to set the next content's scene wins unless slot 2 is a non-zero number.
        // After a goto to A, one to B leaves A with slot 2 absent or 0, and replaces it with 1.
        const NValue* override = p(script, statement, 2);
        if (!next->targetScene || (isNumber(override) && override->number != 0))
            next->targetScene = next->findScene(sceneNameOf(first));
        // The destination already sits in next->targetScene, so the running content is asked to
        // leave with no scene of its own.
        content->gotoScene(nullptr, nullptr);
        return;
    }
    // No scene, no other content: the name is tried in the running content, and an unknown one
    // changes nothing.
    if (VoScene* named = content->findScene(textOf(first)))
        content->gotoScene(named, nullptr);
}

void commandGotoClean(VoScript* script, VoScriptCommand* statement)
{
    VoContent* content = script->content;
    VoEngine* engine = engineOf(script);
    if (!content || !engine)
        return;
    NValue* first = p(script, statement, 0);
    VoScene* target = nullptr;
    // While a switch is under way the name is looked up in the next content alone. Without one,
    // slot 0 must hold a scene, or slots 0 and 1 must both be text.
    if (VoContent* next = engine->next) {
        target = next->findScene(textOf(first));
        if (target)
            next->targetScene = target;
    } else if ((target = sceneOf(first)) == nullptr) {
        const char* sceneName = textOf(first);
        const char* contentName = textOf(p(script, statement, 1));
        if (!sceneName || !contentName)
            return;
        loadContentNow(engine, contentName);
        if (VoContent* next = engine->next) {
            target = next->findScene(sceneName);
            if (target)
                next->targetScene = target;
        } else {
            // The load left no next content, so the name is tried in the running one.
            target = content->findScene(sceneName);
        }
    }
    // The request goes to the running content even when the target is a scene of the next one.
    if (target)
        content->requestCleanRebuild(target);
}

void commandOpen(VoScript* script, VoScriptCommand* statement)
{
    VoContent* content = script->content;
    if (!content)
        return;
    NValue* first = p(script, statement, 0);
    VoScene* zone = sceneOf(first);
    NSceneElement* element = elementOf(first);
    if (!zone && textOf(first))
        zone = content->findScene(textOf(first));
    // An element in slot 0 opens its own zoom zone scene, or else the scene that bears the
    // element's name.
    if (element)
        zone = element->zoomZoneScene ? element->zoomZoneScene : content->findScene(element->name);
    // A zone opened mid-drag takes the pointer: the drag ends here, so its
    // "on_end_move" handlers run now rather than never.
    if (NSceneElement* pressed = content->pressedElement) {
        // Cleared before the handlers run, so a zone opened from within them does not end the same
        // drag a second time.
        content->pressedElement = nullptr;
        pressed->runEndMoveHandlers();
    }
    // The last hovered element is recorded as left only if the pointer is no longer on it.
    if (content->lastHoveredElement && content->lastHoveredElement != content->slots.hoveredElement)
        content->slots.leftElement = content->lastHoveredElement;
    content->openZoomZone(zone, element);
}

void commandClose(VoScript* script, VoScriptCommand* statement)
{
    // A parameter that is not a scene is passed on as null.
    if (script->content)
        script->content->closeZoomZone(sceneOf(p(script, statement, 0)), -1);
}

// ---- inventory ----

void commandPick(VoScript* script, VoScriptCommand* statement)
{
    // There are three ways through: an item is taken at once, an element with an item or a journal
    // flag flies, and any other element takes the place of a hidden object given in slot 1.
    VoContent* content = script->content;
    if (!content)
        return;
    NValue* first = p(script, statement, 0);
    if (VoInventoryItem* item = itemOf(first)) {
        item->take(1, 0);
        return;
    }
    NSceneElement* e = elementOf(first);
    if (!e)
        return;
    NValue* second = p(script, statement, 1);
    int type = 3;
    VoInventoryItem* item = itemOf(&e->inventory);
    if (item) {
        // Hidden before the check below, so a repeated pick still hides the element though it
        // starts no second flight.
        e->visible = 0;
        // Only the first pick of an element flies.
        if (e->pickedOnce)
            return;
        e->pickedOnce = 1;
        type = 1;
    } else if (!e->journalFlag) {
        // Slot 1 has two meanings: here it is the element whose hidden-object record is used,
        // while for a flight it is the signal handed to the animation.
        NSceneElement* from = elementOf(second);
        if (!from || !from->hoInfo)
            return;
        VoScene* scene = e->scene;
        // A hidden-object scene's tick walks only the elements it gave a
        // record to: without that E's flight would never run.
        if (VoSceneHo* ho = VoSceneHo::of(scene))
            ho->recordFor(e);
        // An element without a record gets one from its scene's pool; if there is still none, the
        // command stops before anything is marked found.
        if (!e->hoInfo && scene && scene->hoInfoPool) {
            e->hoInfo = scene->hoInfoPool->produce();
            e->hoInfo->reset(e, screenWidth, screenHeight);
        }
        if (!e->hoInfo)
            return;
        // E joins the item that the slot 1 element belongs to. It takes over that element's
        // position, so [a, from, b] becomes [a, e, b] and the length stays the same; it is
        // appended only if the element was not listed.
        VoSceneHOItem* hoItem = from->hoInfo->item;
        e->hoInfo->item = hoItem;
        if (hoItem) {
            bool replaced = false;
            for (NSceneElement*& member : hoItem->elements)
                if (member == from) {
                    member = e;
                    replaced = true;
                }
            if (!replaced)
                hoItem->elements.append(e);
        }
        // This path ends here: e is not hidden and startPickingAnimation is not called.
        e->markFound();
        return;
    }
    e->visible = 0;
    content->startPickingAnimation(type, e, item, signalOf(second));
}

void commandUse(VoScript* script, VoScriptCommand* statement)
{
    VoContent* content = script->content;
    if (!content)
        return;
    NValue* first = p(script, statement, 0);
    // A missing item is the one used of this tick.
    VoInventoryItem* item = first && !first->isNone() ? itemOf(first) : content->slots.itemUsed;
    if (!item)
        return;
    // Slot 1 is how many to use, 1 if it holds no number. The amount is held between 0 and count,
    // so count cannot fall below zero.
    const NValue* countParam = p(script, statement, 1);
    const int count = item->count.isNumber() ? roundToInt(item->count.number) : 0;
    const int maxCount = item->maxCount.isNumber() ? roundToInt(item->maxCount.number) : 0;
    int n = isNumber(countParam) ? roundToInt(countParam->number) : 1;
    n = n < 0 ? 0 : (n > count ? count : n);
    item->count.setNumber(static_cast<float>(count - n));
    item->maxCount.setNumber(static_cast<float>(maxCount - n));
    // maxCount is tested first, so an item with both at zero is used up rather than untaken. With
    // count 2, maxCount 5 and 3 asked for, n is 2: count becomes 0, maxCount 3, and the item is
    // untaken.
    if (maxCount - n == 0)
        item->use();
    else if (count - n == 0)
        item->untake();
}

void commandUntake(VoScript* script, VoScriptCommand* statement)
{
    VoContent* content = script->content;
    if (!content)
        return;
    if (content->takenElement)
        content->putBackTakenElement();
    content->takenElement = nullptr;
    // Only a flag of exactly 1 makes the held item fly; otherwise it is just let go. The animation
    // is started before heldItem is cleared.
    if (VoInventoryItem* held = content->heldItem) {
        const NValue* flag = p(script, statement, 0);
        if (isNumber(flag) && flag->number == 1)
            content->startPickingAnimation(4, nullptr, held, nullptr);
        content->heldItem = nullptr;
    }
}

void commandInventoryState(VoScript* script, VoScriptCommand* statement)
{
    VoContent* content = script->content;
    const NValue* v = p(script, statement, 0);
    if (!content || !isNumber(v))
        return;
    // Fractions are cut toward zero, so 2.9 gives 2 and 3.9 gives 3, while 4 is ignored. The range
    // is checked before the cast, because converting a value that does not fit an int32_t is
    // undefined.
    const double state = std::trunc(static_cast<double>(v->number));
    if (state >= 0 && state <= 3)
        content->inventorySlideState = static_cast<int32_t>(state);
}

// ---- signals and element events ----

void commandEvent(VoScript* script, VoScriptCommand* statement)
{
    VoScriptSignal* signal = signalOf(p(script, statement, 0));
    NSceneElement* e = elementOf(p(script, statement, 1));
    if (!signal || !e)
        return;
    const NValue* time = p(script, statement, 2);
    const int32_t t = secondsToTicks(isNumber(time) ? time->number : -0.01f);
    // The index of the element's entry for this signal, or -1. Zero or more ticks create or retime
    // that entry; a negative time removes it.
    int at = -1;
    for (int i = 0; i < e->events.count; i++)
        if (e->events[i] && e->events[i]->signal == signal)
            at = i;
    if (t >= 0) {
        if (at < 0) {
            // The entry is made with new and deleted when it is removed below, so the list owns
            // it.
            NScriptEvent* ev = new NScriptEvent;
            ev->signal = signal;
            e->events.append(ev);
            at = e->events.count - 1;
        }
        e->events[at]->time = t;
        return;
    }
    if (at >= 0)
        delete e->events.swapRemove(at);
}

void commandSignal(VoScript* script, VoScriptCommand* statement)
{
    VoScriptSignal* signal = signalOf(p(script, statement, 0));
    if (!signal)
        return;
    const NValue* delay = p(script, statement, 1);
    // A delay of no ticks, or none given, marks the signal to be raised; a longer one overwrites
    // any countdown already running.
    const int32_t ticks = secondsToTicks(isNumber(delay) ? delay->number : 0);
    if (ticks <= 0)
        signal->raisePending = 1;
    else
        signal->countdown = ticks;
}

void commandWait(VoScript* script, VoScriptCommand* statement)
{
    VoScriptSignal* signal = signalOf(p(script, statement, 0));
    if (!signal)
        return;
    // Set even if no closure results; a closure is tied to the signal before it joins the script's
    // waiting list.
    signal->waited = 1;
    if (VoScriptClosure* c = statement->makeClosure(script, 1, false)) {
        c->waitedSignal = signal;
        script->waitClosures.append(c);
    }
}

void commandAbort(VoScript* script, VoScriptCommand* statement)
{
    if (VoScriptSignal* signal = signalOf(p(script, statement, 0)))
        signal->countdown = 0;
}

// ---- tasks ----

namespace {

// Without a task in slot 0 the content's current task is meant. An element in slot 1 narrows this
// to its sub-task, but if no sub-task has that element the whole task is set.
void setTaskState(VoScript* script, VoScriptCommand* statement, int32_t state)
{
    VoScriptTask* task = taskOf(p(script, statement, 0));
    if (!task && script->content)
        task = script->content->currentTask;
    if (!task)
        return;
    if (NSceneElement* e = elementOf(p(script, statement, 1)))
        for (VoScriptTask* sub : task->subTasks)
            if (sub && sub->element == e) {
                task = sub;
                break;
            }
    task->state = state;
    // Completion sets completedValue to 1 and other states leave it alone, whereas enabledValue is
    // rewritten each time and is 1 only for state 2.
    if (state == 4)
        task->completedValue.setNumber(1);
    task->enabledValue.setNumber(state == 2 ? 1.0f : 0.0f);
}

// The tasks (isTask 1) or actions (0) of the scene's script.
template <typename F>
void forEachTask(VoScript* script, VoScriptCommand* statement, int32_t isTask, F f)
{
    VoScene* scene = sceneOf(p(script, statement, 0));
    if (!scene || !scene->script)
        return;
    // Both sides are reduced to yes or no, so any non-zero isTask counts as a task.
    for (VoScriptTask* t : scene->script->tasks)
        if (t && (t->isTask != 0) == (isTask != 0))
            f(t);
}

// Only enabled tasks (state 2) are touched and marked, so one that was already disabled is not
// enabled by tmpEnable later.
void tmpDisable(VoScriptTask* t)
{
    if (t->state != 2)
        return;
    t->state = 1;
    t->temporarilyDisabled = 1;
}

// A marked task returns to 2 only if it is still at 1; one completed meanwhile keeps state 4. The
// mark goes either way.
void tmpEnable(VoScriptTask* t)
{
    if (!t->temporarilyDisabled)
        return;
    if (t->state == 1)
        t->state = 2;
    t->temporarilyDisabled = 0;
}

// Each element is held once: null, the task's own element and one already among the sub-tasks are
// ignored.
void addSubTask(VoScript* script, VoScriptTask* task, NSceneElement* x)
{
    if (!x || x == task->element)
        return;
    for (VoScriptTask* sub : task->subTasks)
        if (sub && sub->element == x)
            return;
    // A new sub-task copies the kind, state and defining statement of its parent, so it starts out
    // enabled or disabled like it.
    auto make = [script, task](NSceneElement* e) {
        VoScriptTask* sub = script->taskPool.produce();
        sub->init(task->script ? task->script : script, nullptr);
        sub->isTask = task->isTask;
        sub->element = e;
        sub->elementValue.setPointer(NVALUE_ELEMENT, e);
        sub->state = task->state;
        sub->definingStatement = task->definingStatement;
        task->subTasks.append(sub);
    };
    // A task bound to one element gives it up: it becomes a sub-task first.
    if (NSceneElement* own = task->element) {
        // With a task bound to A, adding B leaves the task with no element and the sub-tasks A and
        // B.
        task->element = nullptr;
        task->elementValue.clear();
        make(own);
    }
    make(x);
}

}  // namespace

// As used here, state 1 is disabled, 2 enabled and 4 completed.
void commandDisable(VoScript* script, VoScriptCommand* statement) { setTaskState(script, statement, 1); }
void commandEnable(VoScript* script, VoScriptCommand* statement) { setTaskState(script, statement, 2); }
void commandComplete(VoScript* script, VoScriptCommand* statement) { setTaskState(script, statement, 4); }

void commandTmpDisableAllTasks(VoScript* script, VoScriptCommand* statement)
{
    forEachTask(script, statement, 1, tmpDisable);
}

void commandEnableTmpDisabledTasks(VoScript* script, VoScriptCommand* statement)
{
    forEachTask(script, statement, 1, tmpEnable);
}

// Actions share the record type and the mark with tasks, but isTask keeps the two groups apart, so
// each is brought back by its own command.
void commandTmpDisableAllActions(VoScript* script, VoScriptCommand* statement)
{
    forEachTask(script, statement, 0, tmpDisable);
}

void commandEnableTmpDisabledActions(VoScript* script, VoScriptCommand* statement)
{
    forEachTask(script, statement, 0, tmpEnable);
}

void commandTaskAdd(VoScript* script, VoScriptCommand* statement)
{
    VoScriptTask* task = taskOf(p(script, statement, 0));
    if (!task)
        return;
    NValue* second = p(script, statement, 1);
    if (NSceneElement* e = elementOf(second)) {
        e->saveFlag = 1;
        addSubTask(script, task, e);
        return;
    }
    // Members already present are skipped by addSubTask, so overlapping groups add no duplicates.
    if (NSceneGroup* g = pointerOf<NSceneGroup>(second, NVALUE_GROUP)) {
        for (int i = 0; i < g->members.count; i++)
            addSubTask(script, task, g->members[i]);
        return;
    }
    NValue* created = script->resolve(statement->param(1), true);
    // Array entries that are not elements become null and are skipped.
    if (NValueArray* array = pointerOf<NValueArray>(created, NVALUE_ARRAY))
        for (int i = 0; i < array->count; i++)
            addSubTask(script, task, elementOf((*array)[i]));
}
