// The event-handler statements. "on": the signal handler, whose block runs
// in every tick its signal is raised (busy or not, registration pass too,
// never in the hint pass). The "on_..." task handlers act by pass: the
// registration pass marks the task's element for the hit test, the hint pass
// offers it to the hint search, the dispatch pass runs the block when this
// tick's input slots name the element.

#include "VoScriptCommands.h"

#include "KTextCodec.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstdio>
#include <cstring>

namespace {
// Items of this kind get a use hint in offerUseHint only when their "disable_scene" property is
// the number 1.
constexpr int kPlusItemKind = 3;

// Derived afresh by passOf from two flags of the content and stored nowhere, so a handler acts by
// the flags as they stand when it runs.
enum Pass { PASS_DISPATCH, PASS_REGISTRATION, PASS_HINT };

// The hint flag is asked first and wins if both flags are set; dispatch is what remains when
// neither is.
Pass passOf(const VoContent* c)
{
    return c->hintPass ? PASS_HINT : c->registrationPass ? PASS_REGISTRATION : PASS_DISPATCH;
}

// The slot of this tick whose element fires a handler.
enum Trigger : uint8_t {
    TRIGGER_NONE,
    TRIGGER_LOOK_CLICK,
    TRIGGER_PICK_CLICK,
    TRIGGER_GOTO_CLICK,
    TRIGGER_DRAG_START,
    TRIGGER_PRESSED,
    TRIGGER_RELEASED,
    TRIGGER_SHORT_PRESS,
    TRIGGER_CLICKED,
    TRIGGER_ENTERED,
    TRIGGER_HOVERED,
    TRIGGER_LEFT,
};

// An empty slot gives null, and so does TRIGGER_NONE. runEvent compares the result with a task
// element it has already found to be non-null, so null can never fire a handler. The pressed
// element is read from the content itself, the others from the slots.
NSceneElement* triggerElement(const VoContent* c, Trigger t)
{
    switch (t) {
    case TRIGGER_LOOK_CLICK: return c->slots.lookClick;
    case TRIGGER_PICK_CLICK: return c->slots.pickClick;
    case TRIGGER_GOTO_CLICK: return c->slots.gotoClick;
    case TRIGGER_DRAG_START: return c->slots.dragStartElement;
    case TRIGGER_PRESSED: return c->pressedElement;
    case TRIGGER_RELEASED: return c->slots.releasedElement;
    case TRIGGER_SHORT_PRESS: return c->slots.shortPressElement;
    case TRIGGER_CLICKED: return c->slots.clickedElement;
    case TRIGGER_ENTERED: return c->slots.enteredElement;
    case TRIGGER_HOVERED: return c->slots.hoveredElement;
    case TRIGGER_LEFT: return c->slots.leftElement;
    default: return nullptr;
    }
}

// What each pass does for one handler. A handler run moves the task to state
// 3 around its block and settles it afterwards; a plain block changes no
// state.
enum HintRule : uint8_t { HINT_NONE, HINT_LOOK, HINT_PICK, HINT_CLICK, HINT_GOTO };
// One row holds everything that differs between the simple handlers, and runEvent is the code they
// share. A handler that needs more parameters or conditions than a row can express, such as
// "on_move" or "on_use", has a function of its own.
struct EventRow {
    uint8_t NSceneElementFields::*mark;  // set by registration (null: none)
    int8_t cursorSlot;                   // registered with the mark (-1: none)
    Trigger trigger;
    // True goes through runHandler, false through runPlainBlock.
    bool handlerRun;
    const char* defaultSound;  // script function called after the block
    HintRule hint;
};

// In the rows with a cursor slot the cursor is parameter 0 and the block is the last parameter.
const EventRow kLook = {&NSceneElementFields::lookMark, 0, TRIGGER_LOOK_CLICK, true, nullptr, HINT_LOOK};
const EventRow kPick = {&NSceneElementFields::pickMark, 0, TRIGGER_PICK_CLICK, true, nullptr, HINT_PICK};
const EventRow kGoto = {&NSceneElementFields::gotoMark, 0, TRIGGER_GOTO_CLICK, false, nullptr, HINT_GOTO};
// Without a mark the registration pass returns early, so the cursor slot of such a row is not
// read.
const EventRow kStartMove = {nullptr, -1, TRIGGER_DRAG_START, false, nullptr, HINT_NONE};
const EventRow kEndMove = {nullptr, -1, TRIGGER_RELEASED, false, nullptr, HINT_NONE};
// Registers a mark but no cursor, so the element keeps whatever cursorIndex it had.
const EventRow kRotate = {&NSceneElementFields::rotateMark, -1, TRIGGER_SHORT_PRESS, true, nullptr, HINT_NONE};
// The same clickMark is also set by "on_use" on an element that can be taken.
const EventRow kClick = {&NSceneElementFields::clickMark, 0, TRIGGER_CLICKED, true, "en_on_sound_click", HINT_CLICK};
const EventRow kHover = {nullptr, -1, TRIGGER_ENTERED, false, "en_on_sound_hover", HINT_NONE};
const EventRow kHovering = {nullptr, -1, TRIGGER_HOVERED, false, nullptr, HINT_NONE};
const EventRow kMouseOut = {nullptr, -1, TRIGGER_LEFT, false, "en_on_sound_mouse_out", HINT_NONE};

// Callers pass the parameter unresolved, so only a block written directly in the statement is
// found. Anything else gives null, which blockHasNoSoundCommand answers with false, and then no
// default sound is played.
VoScriptBlock* blockOf(const NValue* v)
{
    return v && v->kind == NVALUE_BLOCK ? v->as<VoScriptBlock>() : nullptr;
}

// A function the script defines (a body or a native), never created here.
VoScriptFunction* definedFunction(VoScript* script, const char* functionName)
{
    // The function table is searched with the string table's own pointer, so a name the string
    // table lacks ends the search here.
    VoStringTable::VoStringTableEntry* e = script && theEngine ? theEngine->findString(functionName) : nullptr;
    VoScriptFunction* f = e ? script->functions.find(e->string) : nullptr;
    return f && (f->body() || f->nativeCallback) ? f : nullptr;
}

// A root variable's value when the variable exists (never created here).
NValue* existingVariable(VoScript* script, const char* variableName)
{
    VoStringTable::VoStringTableEntry* e = script && theEngine ? theEngine->findString(variableName) : nullptr;
    VoScriptVariable* v = e ? script->variables.find(e->string) : nullptr;
    return v ? v->value : nullptr;
}

// Asked in the registration and hint passes. Dispatch in runEvent does not ask again: there the
// match with the input slot decides.
bool isEligible(const NSceneElement* e)
{
    return e->visible || e->isProActive();
}

// A cursor parameter: rounded, -1 (255 as a byte) when missing or no number.
uint8_t cursorParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = script->resolve(statement->param(slot), false);
    const int cursor = v && v->isNumber() ? roundToInt(v->number) : -1;
    // The cast keeps the low eight bits, so 256 would be stored as 0 and could not be told from
    // cursor 0.
    return static_cast<uint8_t>(cursor);
}

NSceneElement* elementParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    NValue* v = script->resolve(statement->param(slot), false);
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

// "on_use" tries this before elementParam, as its first parameter may be either an item or an
// element.
VoInventoryItem* itemParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    NValue* v = script->resolve(statement->param(slot), false);
    return v && v->kind == NVALUE_ITEM ? v->as<VoInventoryItem>() : nullptr;
}

// Counting from the end finds the block with or without a cursor before it: slot 1 of two
// parameters, slot 0 of one. A statement without parameters gives -1.
int lastSlot(const VoScriptCommand* statement)
{
    return statement->parameterCount() - 1;
}

// The value comes from the root script, so every script below it follows one setting. The
// comparison is strict: with a value of 2, levels 0 and 1 pass and level 2 does not. A missing
// value or one that is no number fails at any level.
bool showHintAbove(VoScript* script, int level)
{
    const NValue* v = script->rootScript()->showHintValue();
    return v && v->isNumber() && roundToInt(v->number) > level;
}

bool startsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Compares the scenes the entries lead to, not the portals, so two portals into one scene count as
// the same.
bool queueHolds(const NArray<VoContent::ScenePortal*>& queue, const VoScene* scene)
{
    for (const VoContent::ScenePortal* p : queue)
        if (p && p->scene == scene)
            return true;
    return false;
}

// The default interface sound: the script's function of that name with the
// element, unless the block plays a sound of its own.
void playDefaultSound(VoScript* script, VoScriptBlock* block, const char* functionName, NSceneElement* element)
{
    // Checked after the block has run, but the answer depends on the statements the block
    // contains, not on which of them were executed. A sound command in a branch that was skipped
    // still silences the default.
    if (!functionName || !blockHasNoSoundCommand(script, block))
        return;
    if (VoScriptFunction* f = definedFunction(script, functionName))
        f->callWithArgument(&element->selfValue);
}

// The order matters: state and enabled value are set first, so whatever the block assigns to them
// stands when endHandler settles the task. The default sound is played before endHandler, so its
// script function still runs inside the handler state.
void runHandler(VoScript* script, VoScriptCommand* statement, VoScriptTask* task, int slot, const char* sound)
{
    task->state = 3;
    task->enabledValue.setNumber(0);
    statement->runBlockParam(script, slot, true);
    playDefaultSound(script, blockOf(statement->param(slot)), sound, task->element);
    task->endHandler();
}

// Leaves state and enabled value alone, so the same task can fire again in the next tick, as
// hovering and dragging need.
void runPlainBlock(VoScript* script, VoScriptCommand* statement, VoScriptTask* task, int slot, const char* sound)
{
    statement->runBlockParam(script, slot, true);
    playDefaultSound(script, blockOf(statement->param(slot)), sound, task->element);
}

// Each rule filters on its own terms. A forced search overrides the no-hint mark for look, click
// and goto, but only look also drops the show-hint level under force.
void offerHint(VoScript* script, const EventRow& row, VoScriptTask* task, NSceneElement* t)
{
    VoContent* c = script->content;
    const bool force = c->hints.force;
    if (!isEligible(t))
        return;
    switch (row.hint) {
    case HINT_LOOK: {
        if (t->isNoHint() && !force)
            return;
        // A mini-game element, told by its name prefix, is normally no candidate itself; the scene
        // it opens is queued instead. Under force it is treated like any other look element and
        // nothing is queued.
        const bool miniGame = startsWith(t->name, "mg_");
        if ((!miniGame || force) && task->isTask && (force || showHintAbove(script, 0)))
            c->addHintCandidate(t, nullptr);
        if (!miniGame || force)
            return;
        NValue* target = t->getProperty("goto_scene", false);
        if (!target || target->kind != NVALUE_SCENE || !target->pointer)
            return;
        // The portal is what the player can act on from the active scene. An element of that scene
        // is its own portal; one found deeper in the search inherits the portal of the entry being
        // searched, or null when there is none.
        NSceneElement* portal = t->scene == c->activeScene ? t : c->hints.current ? c->hints.current->portal : nullptr;
        c->queueHintPortal(c->hints.locations, portal, target->as<VoScene>());
        return;
    }
    case HINT_PICK:
        // Unlike the other rules, this one ignores the no-hint mark.
        if (task->isTask && showHintAbove(script, 0))
            c->addHintCandidate(t, nullptr);
        return;
    case HINT_CLICK:
        if ((!t->isNoHint() || force) && task->isTask && showHintAbove(script, 0))
            c->addHintCandidate(t, nullptr);
        return;
    case HINT_GOTO: {
        if ((t->isNoHint() && !force) || !showHintAbove(script, 0))
            return;
        // Keeps the portal the search came through, so a scene several steps away still leads back
        // to the first one; at the start of a chain the element itself becomes the portal.
        NSceneElement* portal = c->hints.current && c->hints.current->portal ? c->hints.current->portal : t;
        // True only for a show-hint value that rounds to 2: the goto element itself is then the
        // hint, and the scene behind it is not queued. Values of 1, or of 3 and more, go on to the
        // queues below.
        if (showHintAbove(script, 1) && !showHintAbove(script, 2)) {
            c->addHintCandidate(t, nullptr);
        } else if (t->zoomZoneScene) {
            // A zoom zone is preferred when the element has both kinds of scene, and it is queued
            // even in a forced or glitter search.
            c->queueHintPortal(c->hints.zoomZones, portal, t->zoomZoneScene);
        } else if (t->portalScene && !force && !c->hints.glitter && !queueHolds(c->hints.visited, t->portalScene)) {
            // The visited check keeps two scenes with portals into each other from being queued in
            // turn without end.
            c->queueHintPortal(c->hints.locations, portal, t->portalScene);
        }
        return;
    }
    default:
        return;
    }
}

// The shared body of the handlers that one row describes.
void runEvent(VoScript* script, VoScriptCommand* statement, const EventRow& row)
{
    // Outside a running task, or for a task without an element, the statement does nothing in any
    // pass.
    VoContent* c = script->content;
    VoScriptTask* task = c ? c->currentTask : nullptr;
    NSceneElement* t = task ? task->element : nullptr;
    if (!t)
        return;
    switch (passOf(c)) {
    case PASS_REGISTRATION:
        if (!row.mark || !isEligible(t))
            return;
        // The row's member pointer selects which mark is set. Registration runs no block; it only
        // prepares the element for the hit test.
        t->*row.mark = 1;
        if (row.cursorSlot >= 0)
            t->cursorIndex = cursorParam(script, statement, row.cursorSlot);
        return;
    case PASS_HINT:
        offerHint(script, row, task, t);
        return;
    case PASS_DISPATCH:
        // At most the tasks whose own element is named by the slot get past this line; the others
        // leave the tick untouched.
        if (triggerElement(c, row.trigger) != t)
            return;
        if (row.handlerRun)
            runHandler(script, statement, task, lastSlot(statement), row.defaultSound);
        else
            runPlainBlock(script, statement, task, lastSlot(statement), row.defaultSound);
        return;
    }
}

// The text key of the dummy-use message: "%s_dummy_use_%s" of the location
// and the task when the localisation has it, else "msg_dummy_use".
void genericDummyUse(VoScript* script, VoScriptTask* task)
{
    VoScriptFunction* f = definedFunction(script->rootScript(), "on_generic_dummy_use");
    if (!f || !theEngine)
        return;
    const VoScene* scene = script->scene;
    // A scene with a parent uses the parent's name. For a scene inside "kitchen" and a task "lamp"
    // the key is "kitchen_dummy_use_lamp".
    const VoScene* place = scene && scene->parent ? scene->parent : scene;
    char key[512];
    // A longer key is cut to 511 characters, and a missing name becomes an empty part of the key.
    std::snprintf(key, sizeof key, "%s_dummy_use_%s", place && place->name ? place->name : "",
                  task->name ? task->name : "");
    NValue argument{};
    const bool own = theEngine->getLocalText(key, KTextCodec::kUtf8) != nullptr;
    // Interned, so the argument does not point into the local buffer.
    argument.setString(theEngine->intern(own ? key : "msg_dummy_use"));
    f->callWithArgument(&argument);
}

// Exactly one of item and element is set, as commandOnUse has already returned when both are
// missing. With an item the hint is to use it on t; with an element it is to take that element or
// to go to its target.
void offerUseHint(VoScript* script, VoScriptTask* task, NSceneElement* t, VoInventoryItem* item,
                  NSceneElement* element)
{
    VoContent* c = script->content;
    const bool force = c->hints.force;
    if (!isEligible(t))
        return;
    if (item) {
        if (item->kind == kPlusItemKind) {
            NNamedValue* disable = item->properties.find(theEngine ? theEngine->intern("disable_scene") : nullptr, false);
            if (!disable || !disable->value.isNumber() || disable->value.number != 1)
                return;
        }
        if (!task->isTask || !showHintAbove(script, 0) || (t->isNoHint() && !force))
            return;
        // The item must be in hand and complete: with 2 of 3 parts collected the counts differ and
        // only a forced search offers the hint. A count that is no number is taken as 0.
        const bool ready = !item->isUsed() && item->isPicked() &&
                           (item->count.isNumber() ? roundToInt(item->count.number) : 0) == item->getTotalCount();
        if (force || ready)
            c->addHintCandidate(t, item);
        return;
    }
    // In a search that came through a portal the target t is offered, otherwise the element to
    // pick up. Force and the show-hint level play no part here.
    if (element && element->visible && !t->isNoHint())
        c->addHintCandidate(c->hints.current && c->hints.current->portal ? t : element, nullptr);
}
}  // namespace

// The answer is kept in the block: negative means not yet worked out, 0 that a sound command was
// found, 1 that there is none. The search covers nested blocks but does not follow calls into
// script functions.
bool blockHasNoSoundCommand(VoScript* script, VoScriptBlock* block)
{
    // A missing block answers false, which makes playDefaultSound stay silent.
    if (!block)
        return false;
    if (block->noSoundCommand >= 0)
        return block->noSoundCommand != 0;
    // Looked up once, on the first call; after that each statement costs only a pointer
    // comparison.
    static const VoScriptCommandInfo* const soundRow = VoScriptCommandTable::findByText("sound");
    bool none = true;
    for (VoScriptCommand* statement : block->statements) {
        if (!statement)
            continue;
        if (statement->row == soundRow) {
            none = false;
            break;
        }
        // Blocks given as parameters, such as the body of a loop, are searched recursively, and
        // each of them keeps its own answer as well.
        for (int i = 0; i < statement->parameterCount() && none; i++) {
            VoScriptBlock* nested = blockOf(&statement->parameters[i].value);
            if (nested && nested->statements.count > 0 && !blockHasNoSoundCommand(script, nested))
                none = false;
        }
        if (!none)
            break;
    }
    // From here on the answer is fixed, so statements added to the block later would not be
    // noticed.
    block->noSoundCommand = none ? 1 : 0;
    return none;
}

void commandOn(VoScript* script, VoScriptCommand* statement)
{
    // The hint pass only collects candidates, so the effects of the block must not happen in it.
    if (script->content && script->content->hintPass)
        return;
    NValue* v = script->resolve(statement->param(0), false);
    if (!v || v->kind != NVALUE_SIGNAL || !v->pointer)
        return;
    VoScriptSignal* signal = v->as<VoScriptSignal>();
    if (!signal->raised)
        return;
    // The value must round to at least 1: 0.4 rounds to 0 and keeps the block from running, and so
    // does a value that is no number.
    const NValue& active = signal->activeValue;
    if (!active.isNumber() || roundToInt(active.number) <= 0)
        return;
    // No task state changes: the block runs as a plain local frame.
    statement->runBlockParam(script, 1, true);
}

void commandOnLook(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kLook);
}

void commandOnPick(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kPick);
}

void commandOnGoto(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kGoto);
}

void commandOnStartMove(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kStartMove);
}

void commandOnEndMove(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kEndMove);
}

void commandOnRotate(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kRotate);
}

void commandOnClick(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kClick);
}

void commandOnHover(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kHover);
}

void commandOnHovering(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kHovering);
}

void commandOnMouseOut(VoScript* script, VoScriptCommand* statement)
{
    runEvent(script, statement, kMouseOut);
}

// "on_move": the bounds element and drag mode go with the mark, so the drag
// handling knows how the element moves.
void commandOnMove(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = script->content;
    VoScriptTask* task = c ? c->currentTask : nullptr;
    NSceneElement* t = task ? task->element : nullptr;
    if (!t)
        return;
    // Parameters are the bounds element, the drag mode, the cursor and the block, in slots 0 to 3.
    const Pass pass = passOf(c);
    if (pass == PASS_REGISTRATION) {
        if (!isEligible(t))
            return;
        t->dragMark = 1;
        // Overwritten at each registration; a parameter that is no element clears the bounds.
        t->dragBounds = elementParam(script, statement, 0);
        const NValue* mode = script->resolve(statement->param(1), false);
        t->dragMode = static_cast<uint8_t>(mode && mode->isNumber() ? roundToInt(mode->number) : 0);
        t->cursorIndex = cursorParam(script, statement, 2);
        return;
    }
    // Runs in each dispatch pass while the element stays pressed. It has to be a plain block, as a
    // handler run would change the task's state in the middle of the drag.
    if (pass == PASS_DISPATCH && c->pressedElement == t)
        runPlainBlock(script, statement, task, 3, nullptr);
}

// "on_pressed" / "on_released": a press on the hovered element, and the
// release of the button that pressed it (seen once: up in this poll while
// the latch still holds the press).
void commandOnPressed(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = script->content;
    VoScriptTask* task = c ? c->currentTask : nullptr;
    NSceneElement* t = task ? task->element : nullptr;
    // Nothing is registered for this handler; it relies on the hovered slot alone to know that the
    // element is under the pointer.
    if (!t || passOf(c) != PASS_DISPATCH || !c->clicked || c->slots.hoveredElement != t)
        return;
    // Remembered before the block runs. commandOnReleased compares with this element and not with
    // the hovered one, so the release still counts when the pointer has moved off in between.
    c->scriptPressedElement = t;
    runHandler(script, statement, task, 1, nullptr);
}

void commandOnReleased(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = script->content;
    VoScriptTask* task = c ? c->currentTask : nullptr;
    NSceneElement* t = task ? task->element : nullptr;
    if (!t || passOf(c) != PASS_DISPATCH || c->scriptPressedElement != t || !c->engine)
        return;
    if (c->engine->buttonCurrent[0] || !c->engine->buttonLatched[0])
        return;
    // Cleared before the block, so one press gives at most one release, even if the latch is still
    // set when the statement is reached again.
    c->scriptPressedElement = nullptr;
    runHandler(script, statement, task, 1, nullptr);
}

void commandOnHint(VoScript* script, VoScriptCommand*)
{
    VoContent* c = script->content;
    VoScriptTask* task = c ? c->currentTask : nullptr;
    // Neither visibility nor the no-hint mark is asked, so a task can give a hint while its
    // element is hidden.
    if (!task || !task->element || passOf(c) != PASS_HINT || !task->isTask)
        return;
    // Declined (no portal to show it at, i.e. in the active scene): the
    // task itself is the hint.
    if (c->addHintCandidate(nullptr, nullptr) == 0)
        c->hints.tasks.append(task);
}

void commandOnUse(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = script->content;
    VoScriptTask* task = c ? c->currentTask : nullptr;
    NSceneElement* t = task ? task->element : nullptr;
    if (!t)
        return;
    // The first parameter is the item or element to be used, the second the cursor, the third the
    // block; the task's element t is the target.
    VoInventoryItem* item = itemParam(script, statement, 0);
    NSceneElement* element = item ? nullptr : elementParam(script, statement, 0);
    // Takeable in every pass, so the element can be picked up from the very
    // first tick its task is enabled.
    if (element) {
        element->takeableMark = 1;
        element->clickMark = 1;
        element->takeTarget = t;
    }
    if (!item && !element)
        return;
    switch (passOf(c)) {
    case PASS_REGISTRATION:
        if (!isEligible(t))
            return;
        if (item) {
            // Registration with an item links the target to the item; the use-target mark below is
            // only for elements taken from the scene.
            item->linkedElements.append(t);
            return;
        }
        t->useTargetMark = 1;
        // Only the element on the pointer takes this target: another
        // "on_use" of the scene must not move the target of the one held.
        if (element == c->takenElement)
            c->slots.takenUseTarget = t;
        return;
    case PASS_HINT:
        offerUseHint(script, task, t, item, element);
        return;
    case PASS_DISPATCH:
        break;
    }
    // The cursor is set during dispatch and only while t is the target or was clicked, unlike the
    // simple handlers, which set it at registration. Several "on_use" statements can thus share a
    // target with different cursors.
    if (t == c->slots.useTarget || t == c->slots.itemClick)
        t->cursorIndex = cursorParam(script, statement, 1);
    // The side that is null is never compared, so an empty pointer cannot pass for a match.
    const bool applied = item ? item == c->slots.itemUsed : element == c->takenElement;
    if (t == c->slots.itemClick && applied) {
        runHandler(script, statement, task, 2, nullptr);
        c->slots.useHandled = true;
        return;
    }
    // With something held, or without a click on this target, there is no dummy use. The item is
    // still noted while t is the current target; for an element that note is null.
    if (c->heldItem || t != c->slots.useClick) {
        if (t == c->slots.useTarget)
            c->slots.hoveredUseItem = item;
        return;
    }
    // An empty pointer clicked the use target.
    genericDummyUse(script, task);
    c->slots.useHandled = true;
}

void commandOnDummyUse(VoScript* script, VoScriptCommand* statement)
{
    VoContent* c = script->content;
    VoScriptTask* task = c ? c->currentTask : nullptr;
    NSceneElement* t = task ? task->element : nullptr;
    // The counterpart of the last step of commandOnUse: it needs the same click on the target with
    // no item held, but runs the task's own block instead of the generic message.
    if (!t || passOf(c) != PASS_DISPATCH || c->heldItem || c->slots.useClick != t)
        return;
    VoScript* root = script->rootScript();
    const NValue* mode = existingVariable(root, "##unique_dummy");
    // Unique is the default: a variable that is missing, empty or any number but 1 counts as
    // unique. The number 1 turns it off, and so does a value of another kind, such as a string.
    const bool unique = !mode || mode->isNone() || (mode->isNumber() && mode->number != 1);
    if (unique) {
        // Saved and put back rather than simply cleared, so a dummy use run from inside another
        // leaves the outer one's flag as it was.
        const bool saved = c->uniqueDummy;
        c->uniqueDummy = true;
        statement->runBlockParam(script, 0, true);
        c->uniqueDummy = saved;
        if (VoScriptFunction* f = definedFunction(root, "on_unique_dummy"))
            f->call(true, nullptr);
    } else {
        statement->runBlockParam(script, 0, true);
    }
    playDefaultSound(script, blockOf(statement->param(0)), "en_on_sound_dummy", t);
}
