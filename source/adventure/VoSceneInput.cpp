// A scene's input of one tick: its handlers mark the elements that answer
// input (the registration pass), what is held on the pointer is tried on its
// use targets, then its elements are hit-tested from the top down into the
// content's per-tick slots, which the same tick's script passes read. Also
// the marks the hint search and held items need, and the end-of-drag
// handlers run outside a drag. These are the content's input steps, so they
// live with the content.

#include "VoScene.h"

#include "KVector2.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoSceneElementHoInfo.h"
#include "VoScript.h"
#include "VoScriptCommandTable.h"

namespace {
constexpr int kTakeFadeTicks = 5;
constexpr int32_t kHudCells = 12;

// The marks an element without a click mark answers by, the first present
// wins: the slot it fills, the slot its click fills, whether it is hovered.
struct MarkRow {
    uint8_t NSceneElementFields::*mark;
    NSceneElement* VoContent::InputSlots::*target;
    NSceneElement* VoContent::InputSlots::*click;
    bool hovers;
};
const MarkRow kMarkRows[] = {
    {&NSceneElementFields::lookMark, &VoContent::InputSlots::lookTarget, &VoContent::InputSlots::lookClick, false},
    {&NSceneElementFields::pickMark, &VoContent::InputSlots::pickTarget, &VoContent::InputSlots::pickClick, false},
    {&NSceneElementFields::useTargetMark, &VoContent::InputSlots::useTarget, &VoContent::InputSlots::useClick,
     true},
    {&NSceneElementFields::gotoMark, &VoContent::InputSlots::gotoTarget, &VoContent::InputSlots::gotoClick, true},
};

bool takesPart(const NSceneElement* e)
{
    return e->visible || (e->proActive.isNumber() && roundToInt(e->proActive.number) > 0);
}

bool pointerInGameArea(const VoContent* c)
{
    return isInGameArea(c->pointer.x, c->pointer.y);
}

// The movable element under the pointer; a click presses it.
void pressElement(VoContent* c, NSceneElement* e)
{
    c->slots.dragElement = e;
    c->slots.hoveredElement = e;
    if (!c->clicked)
        return;
    c->pressedElement = e;
    c->pressX = c->pointer.x;
    c->pressY = c->pointer.y;
    c->pressTicks = 0;
    c->grabX = e->world.x - c->pointer.x;
    c->grabY = e->world.y - c->pointer.y;
    c->dragStarted = false;
    c->pressMoved = false;
}

// A takeable element clicked: onto the pointer, fading out.
void takeElement(VoContent* c, NSceneElement* e)
{
    c->overclickCount = 0;
    e->startFade(false, kTakeFadeTicks, true, nullptr);
    c->takenElement = e;
    c->lockTakenElementImage();
}

// One element under the pointer; true when it takes the input.
bool answerInput(VoScene* scene, VoContent* c, NSceneElement* e)
{
    if (!e->clickMark) {
        for (const MarkRow& row : kMarkRows) {
            if (!(e->*row.mark))
                continue;
            c->slots.*row.target = e;
            if (c->clicked)
                c->slots.*row.click = e;
            if (row.hovers)
                c->slots.hoveredElement = e;
            return true;
        }
        if (!e->dragMark && !e->rotateMark)
            return false;
        pressElement(c, e);
        return true;
    }
    VoSceneHOItem* hoItem = e->hoInfo ? e->hoInfo->item : nullptr;
    if (e->isActive())
        c->slots.hoveredElement = e;
    if (scene->hiddenObject && hoItem && hoItem->interactive && hoItem->enabled)
        c->slots.pickTarget = e;
    if (!c->clicked)
        return true;
    c->slots.clickedElement = e;
    if (scene->hiddenObject && hoItem)
        e->pickUp();
    else if (e->takeableMark)
        takeElement(c, e);
    return true;
}

bool hasFunction(const VoScriptFunction* f)
{
    return f && (f->body() || f->nativeCallback);
}
}  // namespace

bool VoScene::runScripts()
{
    VoContent* c = content;
    if (!c)
        return false;
    resetHotspotMarks();
    runRegistrationPass();
    if (this == c->hudScene)
        c->updateInventoryArrows();
    markHintTargets();
    const bool consumed = heldObjectPass();
    if (!consumed && c->dropTakenElement(this))
        return true;
    hitTestPass(consumed);
    resetOverclick();
    const VoContent::InputSlots& s = c->slots;
    if (s.lookTarget || s.pickTarget || s.itemTarget || s.gotoTarget || s.dragElement || s.hoveredElement)
        return true;
    if (c->clicked && script && hasFunction(script->dummyClickFunction))
        script->dummyClickFunction->call(true, nullptr);
    return false;
}

void VoScene::resetHotspotMarks()
{
    for (NSceneElement* e : mainGroup.members) {
        if (!e)
            continue;
        e->lookMark = e->pickMark = e->useTargetMark = e->useMatch = 0;
        e->dragMark = e->rotateMark = e->gotoMark = e->clickMark = 0;
        e->cursorIndex = 255;
        // Objects still to find in the HUD list and text fields answer clicks
        // without a handler.
        const VoSceneElementHoInfo* record = e->hoInfo;
        const VoSceneHOItem* item = record ? record->item : nullptr;
        if ((item && item->slot >= 0 && item->slot < kHudCells && !record->found) || e->textInputFlag)
            e->clickMark = 1;
    }
}

void VoScene::runRegistrationPass()
{
    if (!script || !content)
        return;
    content->registrationPass = true;
    script->runTopBlock();
    content->registrationPass = false;
}

bool VoScene::heldObjectPass()
{
    VoContent* c = content;
    const bool inArea = pointerInGameArea(c);
    if (VoInventoryItem* held = c->heldItem) {
        if ((this != c->activeScene && this != c->hudScene) || !inArea)
            return false;
        for (NSceneElement* e : held->linkedElements) {
            if (!e || e->scene != this || !e->hitTest(c->pointer))
                continue;
            c->slots.itemTarget = e;
            if (c->clicked) {
                c->slots.itemClick = e;
                c->slots.itemUsed = held;
            }
        }
        return c->slots.itemTarget != nullptr;
    }
    NSceneElement* taken = c->takenElement;
    if (!taken)
        return false;
    if (hiddenObject && taken->hoInfo) {
        NSceneElement* target = taken->hoInfo->target;
        if (this != c->activeScene || !target || target->scene != this || !target->visible || !inArea ||
            !target->hitTest(c->pointer))
            return false;
        c->slots.itemTarget = target;
        if (c->clicked) {
            c->slots.itemClick = target;
            taken->markFound();
        }
        return true;
    }
    // Another scene (the HUD, say) leaves the taken element to the active one.
    if (this != c->activeScene)
        return true;
    NSceneElement* target = c->slots.takenUseTarget;
    if (!inArea || !target || !target->hitTest(c->pointer))
        return false;
    c->slots.itemTarget = target;
    if (c->clicked)
        c->slots.itemClick = target;
    return true;
}

void VoScene::hitTestPass(bool consumed)
{
    VoContent* c = content;
    if (!pointerInGameArea(c))
        return;
    // One conversion of the pointer for every element of the scene.
    KVector2 p = c->pointer;
    screenToScene(&p);
    bool soundTarget = false;
    for (int i = 0; i < mainGroup.members.count && !(soundTarget && consumed); i++) {
        NSceneElement* e = mainGroup.members[i];
        if (!e || !takesPart(e) || !e->hitTestScenePoint(p.x, p.y))
            continue;
        // The first element hit with a hover sound sounds, even under an
        // element that took the click.
        if (!soundTarget && e->sound) {
            e->claimHoverSound();
            soundTarget = true;
        }
        if (!consumed)
            consumed = answerInput(this, c, e);
    }
}

void VoScene::resetOverclick()
{
    VoContent* c = content;
    const VoContent::InputSlots& s = c->slots;
    if (s.lookClick || s.pickClick || s.itemClick || s.gotoClick || c->pressedElement || s.shortPressElement) {
        c->overclickCount = 0;
        c->overclickPause = 0;
    }
    if (this != c->hudScene && (c->heldItem || c->takenElement) && c->clicked)
        c->missClickPending = true;
}

void VoScene::markHintTargets()
{
    // Inside an interactive hidden-object scene that scene marks for all.
    for (VoScene* up = parent; up; up = up->parent) {
        if (up->interactiveHo) {
            up->markHintTargets();
            return;
        }
    }
    for (NSceneElement* e : mainGroup.members) {
        const NSceneElement* placed = e && e->hoInfo ? e->hoInfo->placed : nullptr;
        const VoSceneHOItem* item = placed && placed->hoInfo ? placed->hoInfo->item : nullptr;
        if (item && item->foundCount != item->elements.count)
            e->useTargetMark = 1;
    }
    if (!content)
        return;
    for (VoInventoryItem* item : content->items) {
        if (!item || item->isUsed())
            continue;
        for (NSceneElement* e : item->linkedElements) {
            if (!e)
                continue;
            e->useTargetMark = 1;
            if (item->isPicked())
                e->useMatch = 1;
        }
    }
}

void NSceneElement::runEndMoveHandlers()
{
    VoScript* s = scene ? scene->script : nullptr;
    VoContent* c = scene ? scene->content : nullptr;
    if (!s || !c)
        return;
    static const VoScriptCommandInfo* const endMove = VoScriptCommandTable::findByText("on_end_move");
    NSceneElement* const savedReleased = c->slots.releasedElement;
    c->slots.releasedElement = this;
    for (VoScriptCommand* statement : s->topBlock.statements) {
        if (!statement || statement->row->kind != COMMAND_TASK)
            continue;
        NValue* taskValue = s->resolve(statement->param(0), false);
        NValue* bodyValue = statement->param(2);
        if (!taskValue || taskValue->kind != NVALUE_TASK || !taskValue->pointer || !bodyValue ||
            bodyValue->kind != NVALUE_BLOCK)
            continue;
        VoScriptTask* task = taskValue->as<VoScriptTask>();
        VoScriptBlock* body = bodyValue->as<VoScriptBlock>();
        const int runs = task->subTasks.count > 0 ? task->subTasks.count : 1;
        for (int k = 0; k < runs; k++) {
            VoScriptTask* current = task->subTasks.count > 0 ? task->subTasks[k] : task;
            if (!current || current->element != this)
                continue;
            s->setCurrentTask(current);
            for (VoScriptCommand* inner : body->statements) {
                if (!inner || inner->row != endMove)
                    continue;
                s->currentStatement = inner;
                inner->row->handler(s, inner);
            }
        }
    }
    s->setCurrentTask(nullptr);
    c->slots.releasedElement = savedReleased;
}

void VoContent::clearItemUseTargets()
{
    for (VoInventoryItem* item : items)
        if (item)
            item->linkedElements.count = 0;
}
