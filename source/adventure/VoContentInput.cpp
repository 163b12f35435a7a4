// The content's input of a tick: the pointer and its root variables, the
// click, the per-tick slots, who receives the click (nobody but the dummy
// handlers while busy), drags, Escape, the over-click count and the
// miss-click rule; and the elements, signals and settings found once at
// start for the tick and the drawing.

#include "VoContent.h"

#include "KInput.h"
#include "KTextCodec.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoPlusInventoryItem.h"
#include "VoRenderable.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneElementHoInfo.h"
#include "VoScript.h"
#include "VoTextInput.h"
#include "VoTexture.h"

#include <algorithm>
#include <cstdio>

namespace {
// Turns the pointer, button and Escape state of a tick into filled slots and script calls.
// handleInput first resets the slots, then lets drag and Escape fill theirs, and only then runs
// the scene or HUD scripts, so that these see a complete state. A click is one shared flag which
// whoever uses it may clear, which makes the order of the steps matter. The held item and the
// taken element last across ticks, and Escape, a right click over the HUD or a miss-click gives
// them up. The cells and elements looked up once at the start may be null and are tested where
// they are used.
constexpr int kEscapeKey = 24;

// A missing cell or one that holds no number counts as not set. Any number but 0 counts as set,
// while isOne below accepts exactly 1.
bool isSet(const NValue* cell)
{
    return cell && cell->isNumber() && cell->number != 0;
}

int roundedOr(const NValue* cell, int fallback)
{
    return cell && cell->isNumber() ? roundToInt(cell->number) : fallback;
}

NValue* rootCell(VoScript* root, const char* name)
{
    VoScriptVariable* v = root ? root->findVariable(name) : nullptr;
    return v ? v->value : nullptr;
}

bool isOne(const NValue* cell)
{
    return cell && cell->isNumber() && cell->number == 1;
}

// Runs a script function when it has a body (or is native).
bool runIfDefined(VoScriptFunction* f)
{
    // The result tells the caller whether anything ran, so that a scene without a handler, or with
    // an empty one, falls back to the root script's.
    if (!f || (!f->body() && !f->nativeCallback))
        return false;
    f->call(true, nullptr);
    return true;
}
}  // namespace

// The root, images and pointers scenes must exist before this runs, because a name not found now
// is not looked up again here.
void VoContent::bindContentElements()
{
    VoScript* root = rootScene ? rootScene->script : nullptr;
    if (root) {
        waitingSignal = root->findSignal("waiting");
        idleSignal = root->findSignal("idle");
        alwaysSignal = root->findSignal("always");
        genericClickFunction = root->findFunction("on_generic_click");
        invalidUseFunction = root->findFunction("on_invalid_use");
        hoverItemFunction = root->findFunction("on_hover_inventory_item");
    }
    dummyClickName = engine->intern("dummy_click");
    pointerXCell = rootCell(root, "##pointer_x");
    pointerYCell = rootCell(root, "##pointer_y");
    transitionSceneCell = rootCell(root, "##transition_scene");
    overclickLimitCell = rootCell(root, "##overclick_limit");
    pointersDisabledCell = rootCell(root, "##pointers_disabled");

    if (imagesScene) {
        NSceneElement* white = imagesScene->findElement("white");
        dimmingElement = white;
        dimmingPicture = white && white->content ? white->content->getGraphic() : nullptr;
        tooltipBack = imagesScene->findElement("tooltip_back");
        tooltipLeft = imagesScene->findElement("tooltip_left");
        tooltipRight = imagesScene->findElement("tooltip_right");
    }
    if (pointersScene) {
        pointerSheet = pointersScene->findElement("pointers");
        for (int i = 0; i < 16; i++) {
            char name[32];
            // The number is padded to two digits, so the names run from pointer_00 to pointer_15.
            std::snprintf(name, sizeof name, "pointer_%.2d", i);
            pointerElements[i] = pointersScene->findElement(name);
            std::snprintf(name, sizeof name, "pointer_light_%.2d", i);
            pointerLights[i] = pointersScene->findElement(name);
        }
    }

    // game.cfg values the tick and drawing read, so that neither looks a
    // key up by text.
    VoConfiguration* cfg = engine->gameConfig;
    if (!cfg)
        return;
    lightTimeout = roundToInt(cfg->getFloat("pointers.lights.timeout", 0) * 100.0f);
    DrawSettings& d = drawSettings;
    d.elementOffsetX = cfg->getFloat("pointer.element.offset_x", 5);
    d.elementOffsetY = cfg->getFloat("pointer.element.offset_y", 5);
    d.upscale = cfg->getFloat("hud.inventory.upscale_size", 0.3f);
    d.tooltipOffsetX = cfg->getFloat("pointer.tooltip.offset_x", 40);
    d.tooltipOffsetY = cfg->getFloat("pointer.tooltip.offset_y", 20);
    d.planeHeight = cfg->getFloat("tooltip.plane.height", 22);
    d.plane[0] = cfg->getFloat("tooltip.plane.color_r", 1);
    d.plane[1] = cfg->getFloat("tooltip.plane.color_g", 1);
    d.plane[2] = cfg->getFloat("tooltip.plane.color_b", 1);
    d.plane[3] = cfg->getFloat("tooltip.plane.alpha", 1);
    d.tooltipFont = cfg->getInt("hud.tooltip.font", 0);
    // The custom text colour is given in 0 to 255 and scaled to 0 to 1, while the plane's colour
    // above is taken as it is. Without the switch the text keeps the colour it had.
    if (cfg->getInt("tooltip.font.custom_color", 0) == 1) {
        d.text[0] = cfg->getFloat("tooltip.font.color_r", 255) / 255.0f;
        d.text[1] = cfg->getFloat("tooltip.font.color_g", 255) / 255.0f;
        d.text[2] = cfg->getFloat("tooltip.font.color_b", 255) / 255.0f;
    }
    // The factor 100 turns the setting into ticks, which handleOverclick counts down one per call:
    // the default window of 0.2 becomes 20 and the default pause of 20 becomes 2000.
    overclickSettings[0] = roundToInt(cfg->getFloat("hud.overclick.timeout", 0.2f) * 100.0f);
    overclickSettings[1] = roundToInt(cfg->getFloat("hud.overclick.pause", 20) * 100.0f);
    overclickLimitY = cfg->getFloat("hud.overclick.limit_y", 1300);
}

// The first target in this order wins when several lie under the pointer, and a goto target comes
// last. Null means that the pointer is over nothing, which is what the over-click rule asks.
NSceneElement* VoContent::getPointerTarget() const
{
    NSceneElement* const order[] = {slots.lookTarget, slots.pickTarget, slots.itemTarget, slots.useTarget,
                                    slots.hoveredElement};
    for (NSceneElement* e : order)
        if (e)
            return e;
    return slots.gotoTarget;
}

void VoContent::handleInput()
{
    // Must be saved before the slots are reset below, or the enter and leave tests at the end
    // would have nothing to compare with.
    lastHoveredElement = slots.hoveredElement;
    clicked = false;
    missClickPending = false;
    clickableItem = nullptr;
    hoveredItem = nullptr;
    slots = InputSlots();
    clearItemUseTargets();

    // The screen offset is added to x once here, so everything below works with the shifted
    // position.
    pointer.x = KInput::mouseX() + screenOffsetX;
    pointer.y = KInput::mouseY();
    if (pointerXCell)
        pointerXCell->setNumber(pointer.x);
    if (pointerYCell)
        pointerYCell->setNumber(pointer.y);
    updateInventorySlide();

    if (engine->buttonPressed[0]) {
        // The press is consumed, so it makes a click in one tick only. From here on the clicked
        // flag stands for it.
        engine->buttonPressed[0] = 0;
        clicked = true;
    }
    if (clicked) {
        // A click on the box gives the focus back in the element's update.
        if (NSceneElement* box = activeScene ? activeScene->findFocusedTextInput() : nullptr)
            box->textInput->focused = 0;
        runIfDefined(genericClickFunction);
    }
    // Both run before any scene script, so that the drag slots are filled and Escape has emptied
    // the pointer when the scripts look.
    handleDrag();
    handleEscape();

    if (!busy) {
        bool consumed = false;
        // A scene on layer 2 or above lies over the HUD and is asked first. On layer 0 or 1 the
        // HUD comes first and the scene runs only if the HUD did not take the pointer. A missing
        // layer counts as 0.
        if (activeScene && roundedOr(activeScene->layer, 0) > 1)
            consumed = activeScene->runScripts();
        if (!consumed) {
            bool hud = false;
            if (mainScene && !isSet(mainScene->noHud) && activeScene && !isSet(activeScene->noInventory))
                hud = handleHudInput();
            // The layer test keeps a scene that already ran above from running twice in a tick.
            if (!hud && activeScene && roundedOr(activeScene->layer, 0) < 2)
                activeScene->runScripts();
        }
    } else if (clicked) {
        // While busy, a click reaches only the active scene's dummy handler, or the root's when
        // the scene has none that can run.
        VoScript* a = activeScene ? activeScene->script : nullptr;
        if (!(a && runIfDefined(a->dummyClickFunction)) && rootScene && rootScene->script)
            runIfDefined(rootScene->script->dummyClickFunction);
    }
    // With an element on the pointer the click is spent here, before handleOverclick could count
    // it as an empty one.
    if (takenElement)
        clicked = false;
    handleOverclick();

    // Moving straight from one element to another sets both the entered and the left slot in the
    // same tick.
    if (slots.hoveredElement && slots.hoveredElement != lastHoveredElement)
        slots.enteredElement = slots.hoveredElement;
    if (lastHoveredElement && lastHoveredElement != slots.hoveredElement)
        slots.leftElement = lastHoveredElement;
}

void VoContent::handleDrag()
{
    NSceneElement* e = pressedElement;
    if (!e)
        return;
    pressTicks++;
    // More than 10 units on either axis makes the press a move. The flag stays set, so going 11
    // units away and back is no short press.
    if (pointer.x - pressX > 10 || pressX - pointer.x > 10 || pointer.y - pressY > 10 || pressY - pointer.y > 10)
        pressMoved = true;
    if (!engine->buttonCurrent[0]) {
        slots.releasedElement = e;
        // A press that never moved beyond the threshold is also a short
        // press (what "on_rotate" waits for).
        if (!pressMoved)
            slots.shortPressElement = e;
        pressedElement = nullptr;
        return;
    }
    // The start slot is filled in the first tick of the press only, the drag slot in each tick the
    // button stays down.
    if (!dragStarted) {
        slots.dragStartElement = e;
        dragStarted = true;
    }
    slots.dragElement = e;
    // Without a bounds element the drag is only reported through the slots and the element is not
    // moved here.
    NSceneElement* b = e->dragBounds;
    if (!b)
        return;
    // The grab offset keeps the point that was grabbed under the pointer, instead of making the
    // element jump to it.
    const float px = pointer.x + grabX, py = pointer.y + grabY;
    auto clampTo = [](float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; };
    const float bx = b->x.isNumber() ? b->x.number : 0, by = b->y.isNumber() ? b->y.number : 0;
    // The pivot is a fraction of the size. Bounds at 400 with a width of 200 and a pivot of 0.25
    // reach from 350 to 550.
    const float loX = bx - b->baseWidth * b->world.cx, hiX = bx + (1 - b->world.cx) * b->baseWidth;
    const float loY = by - b->baseHeight * b->world.cy, hiY = by + (1 - b->world.cy) * b->baseHeight;
    const float parentX = e->parent && e->parent->x.isNumber() ? e->parent->x.number : 0;
    const float parentY = e->parent && e->parent->y.isNumber() ? e->parent->y.number : 0;
    e->positionOverride = 1;
    // Mode 0 moves freely inside the bounds, 1 only sideways, 3 only up and down, and 2 ignores
    // the bounds. Modes 1 and 3 subtract the parent's position on the moving axis and hold the
    // other at its home value.
    switch (e->dragMode) {
    case 0:
        e->x.setNumber(clampTo(px, loX, hiX));
        e->y.setNumber(clampTo(py, loY, hiY));
        break;
    case 1:
        e->x.setNumber(clampTo(px, loX, hiX) - parentX);
        e->y.setNumber(e->homeY);
        break;
    case 2:
        e->x.setNumber(px);
        e->y.setNumber(py);
        if (NValue* fx = e->getProperty("forced_x", true))
            fx->setNumber(px);
        if (NValue* fy = e->getProperty("forced_y", true))
            fy->setNumber(py);
        if (e->scene && e->scene->script) {
            // The script function runs before x and y are copied to the override below, so a
            // position it sets there is the one that is kept.
            VoScriptFunction* f = e->scene->script->findFunction("pre_process_move");
            if (f && (f->body() || f->nativeCallback))
                f->callWithArgument(&e->selfValue);
        }
        break;
    case 3:
        e->x.setNumber(e->homeX);
        e->y.setNumber(clampTo(py, loY, hiY) - parentY);
        break;
    default:
        break;
    }
    // The override holds the dragged position; without it the next update
    // would put the element at a stale override.
    e->overrideX = e->x.isNumber() ? e->x.number : 0;
    e->overrideY = e->y.isNumber() ? e->y.number : 0;
}

void VoContent::handleEscape()
{
    // While busy the key press is left unconsumed here.
    if (busy || !engine->keyPressed[kEscapeKey])
        return;
    engine->keyPressed[kEscapeKey] = 0;
    // The pointer is emptied before the script handler runs, so that the handler finds nothing
    // held. The scene's handler goes before the root's.
    putBackTakenElement();
    heldItem = nullptr;
    VoScript* a = activeScene ? activeScene->script : nullptr;
    if (!(a && runIfDefined(a->escapeFunction)) && rootScene && rootScene->script)
        runIfDefined(rootScene->script->escapeFunction);
}

// Returns true when something of the HUD lies under the pointer, clicked or not, and handleInput
// then leaves out the scene's scripts. When HUD input is switched off, nothing here runs and a
// right click stays unconsumed.
bool VoContent::handleHudInput()
{
    if ((mainScene && isOne(mainScene->noHudInput)) || (activeScene && isOne(activeScene->noHudInput)))
        return false;
    if (overHudScene)
        overHudScene->runScripts();
    if (hudScene)
        hudScene->runScripts();
    if ((heldItem || takenElement) && engine->buttonPressed[1]) {
        engine->buttonPressed[1] = 0;
        heldItem = nullptr;
        if (takenElement) {
            // The script is told before the element goes back, while takenElement still names it.
            if (rootScene && rootScene->script)
                runIfDefined(rootScene->script->findFunction("on_generic_right_click"));
            putBackTakenElement();
        }
    }
    // The HUD scripts must have run by now: the arrows are recognised by the clicked element in
    // the slots.
    handleBarItemInput();
    handleBarArrows();
    return slots.lookTarget || slots.pickTarget || slots.itemTarget || slots.gotoTarget || slots.dragElement ||
           slots.hoveredElement || hoveredItem;
}

// Counts quick clicks on nothing and, at the limit, calls the scene's punishment function and
// keeps the game busy for a pause. The dummy_click signal is raised for an empty click even in
// scenes that do not count them.
void VoContent::handleOverclick()
{
    const int32_t window = overclickSettings[0];
    const int limit = roundedOr(overclickLimitCell, 0);
    const int32_t pause = overclickSettings[1];
    if (clicked && activeScene && !getPointerTarget() && activeScene->script && dummyClickName)
        if (VoScriptSignal* s = activeScene->script->signals.find(dummyClickName))
            s->raised = 1;
    if (mainScene && isOne(mainScene->singleplay))
        return;
    if (overclickWindow > 0) {
        overclickWindow--;
        // Each window that runs out takes one click off the count and starts another. With a
        // window of 20 and a count of 3, the count is back to 0 after 60 quiet ticks.
        if (overclickWindow == 0 && overclickCount > 0) {
            overclickWindow = window;
            overclickCount--;
        }
    }
    const bool pausedNow = pausedCell && pausedCell->isNumber() && pausedCell->number >= 1;
    if (!pausedNow && overclickPause > 0) {
        // Together with the raise on the punishing click, a pause of 3 raises busyCount three
        // times: on that click and on the next two ticks. While the game is paused the countdown
        // stands still.
        if (overclickPause >= 2)
            busyCount++;
        overclickPause--;
    }
    if (busy || !activeScene)
        return;
    const bool counts = activeScene->hiddenObject ||
                        (activeScene->hasOverclick && activeScene->hasOverclick->isNumber() &&
                         activeScene->hasOverclick->number > 0);
    if (!counts)
        return;
    if (getPointerTarget()) {
        // A click that hits a target clears the count, while merely passing over one leaves it as
        // it is.
        if (clicked)
            overclickCount = 0;
        return;
    }
    if (!clicked)
        return;
    // The first empty click only opens the window, and those within it count. With a limit of 3
    // the fourth quick click is punished. Clicks at or beyond the y limit are not counted, but
    // they still restart the window.
    if (overclickWindow > 0 && pointer.y < overclickLimitY) {
        overclickCount++;
        if (overclickCount >= limit) {
            // The punished click is spent, so nothing after this can act on it.
            clicked = false;
            overclickCount = 0;
            overclickPause = pause;
            runIfDefined(activeScene->punishmentFunction);
            busyCount++;
        }
    }
    overclickWindow = window;
}

// Acts only on a pending click that no slot has claimed and that is not part of a press. It then
// reports the useless attempt to the script and empties the pointer.
void VoContent::handleMissClick()
{
    if (!missClickPending || slots.useHandled || slots.lookClick || slots.pickClick || slots.itemClick ||
        slots.gotoClick || pressedElement || slots.shortPressElement)
        return;
    // Clicking an element while another is carried is no miss: the carried one stays on the
    // pointer.
    if (slots.clickedElement && takenElement)
        return;
    // Neither is a click on the bar while its slide state is 1 or 2.
    if ((inventorySlideState == 1 || inventorySlideState == 2) && barBackground &&
        isInGameArea(pointer.x, pointer.y) && barBackground->hitTest(pointer))
        return;
    // The animation needs the held item, so it starts before heldItem is cleared at the end.
    if (heldItem)
        startPickingAnimation(4, nullptr, heldItem, nullptr);
    if (invalidUseFunction && (invalidUseFunction->body() || invalidUseFunction->nativeCallback)) {
        NValue argument{};
        if (heldItem) {
            const char* item = heldItem->name ? heldItem->name : "";
            char key[256];
            // The clicked element's own message when the table has one.
            bool specific = false;
            if (slots.clickedElement && slots.clickedElement->name) {
                // An item "key" clicked on "door" asks for the text "key_miss_door" and falls back
                // to "key_miss". With no item held the function gets an empty argument.
                std::snprintf(key, sizeof key, "%s_miss_%s", item, slots.clickedElement->name);
                specific = engine->getLocalText(key, KTextCodec::kUtf8) != nullptr;
            }
            if (!specific)
                std::snprintf(key, sizeof key, "%s_miss", item);
            // Interned, so that the argument does not depend on the local buffer.
            argument.setString(engine->intern(key));
        }
        invalidUseFunction->callWithArgument(&argument);
    }
    heldItem = nullptr;
    putBackTakenElement();
}

// May be called with nothing taken. It also gives up the picture lock, so takenElement should be
// emptied through here and not by hand.
void VoContent::putBackTakenElement()
{
    NSceneElement* e = takenElement;
    if (e)
        e->putBack();
    unlockTakenElementImage();
    takenElement = nullptr;
}

// Holds a reference on the picture of the taken element while it is carried. An earlier lock is
// released first, so there is one at most, and unlockTakenElementImage must balance it.
void VoContent::lockTakenElementImage()
{
    unlockTakenElementImage();
    NSceneElement* e = takenElement;
    if (!e || !engine->resources)
        return;
    // In a hidden-object scene the carried picture is that of the record's partner, or else of the
    // element named "picked_" plus the name. If neither exists, the element's own picture is
    // locked.
    if (activeScene && activeScene->hiddenObject) {
        NSceneElement* partner = e->hoInfo ? e->hoInfo->partner : nullptr;
        if (!partner && e->name && e->scene) {
            char partnerName[300];
            std::snprintf(partnerName, sizeof partnerName, "picked_%s", e->name);
            partner = e->scene->findElement(partnerName);
        }
        if (partner)
            e = partner;
    }
    VoTexture* picture = e->content ? e->content->getTexture() : nullptr;
    if (!picture)
        return;
    engine->resources->acquire(picture);
    takenLock = picture;
}

void VoContent::unlockTakenElementImage()
{
    if (!takenLock)
        return;
    VoTexture* picture = takenLock;
    // Emptied before the release, so that a second call finds nothing and the reference is given
    // back once.
    takenLock = nullptr;
    if (engine->resources)
        engine->resources->release(picture);
}

// Returns true for any click made with an element in hand. The element goes back and the click is
// spent only if the element or its partner belongs to the given scene.
bool VoContent::dropTakenElement(VoScene* scene)
{
    NSceneElement* e = takenElement;
    if (!clicked || !e)
        return false;
    const NSceneElement* partner = e->hoInfo ? e->hoInfo->partner : nullptr;
    if (e->scene == scene || (partner && partner->scene == scene)) {
        putBackTakenElement();
        clicked = false;
    }
    return true;
}

void VoContent::handleBarItemInput()
{
    if (!mainScene || mainScene->hiddenObject || mainScene->interactiveHo)
        return;
    if (isSet(blockItemInputCell.of(activeScene)) || (inventorySlideState != 1 && inventorySlideState != 2))
        return;
    // With something on the pointer the test point is where its picture
    // hangs, below the pointer.
    KVector2 at = pointer;
    if (heldItem || takenElement)
        at.y += drawSettings.elementOffsetY;
    // The game area is tested with the pointer itself, the bar with the shifted point.
    if (!barBackground || !isInGameArea(pointer.x, pointer.y) || !barBackground->hitTest(at))
        return;
    for (VoInventoryItem* item : barItems) {
        // The rectangle is x, y, width and height, with the far edges left out, so a point on the
        // border of two neighbours hits one of them.
        const float* r = item->rect;
        if (!(at.x >= r[0] && at.x < r[0] + r[2] && at.y >= r[1] && at.y < r[1] + r[3]))
            continue;
        // A used item ends the search without being hovered, so a click on it counts as one on an
        // empty place.
        if (item->isUsed())
            break;
        hoveredItem = item;
        // An item not picked up yet, or still in flight, can be hovered but not clicked.
        if (item->isPicked() && item->flightCount == 0)
            clickableItem = item;
        break;
    }
    if (!clicked)
        return;
    // A click on the bar that meets no clickable item lets go of the held one, and so does a
    // second click on the held item itself.
    if (!clickableItem) {
        heldItem = nullptr;
        return;
    }
    if (clickableItem == heldItem) {
        heldItem = nullptr;
        return;
    }
    heldItem = clickableItem;
    NValue v{};
    v.setPointer(NVALUE_ITEM, heldItem);
    // heldItem is tested again after this call instead of being taken as unchanged.
    callBarFunction(kOnTakeInventoryItem, &v);
    // A plus item opens its own scene instead of staying on the pointer,
    // unless its scene is switched off.
    if (heldItem && heldItem->kind == 3) {
        // The cast relies on kind 3 standing for plus items, the same value the hint search uses.
        VoPlusInventoryItem* plus = static_cast<VoPlusInventoryItem*>(heldItem);
        if (!plus->sceneDisabled())
            plus->onClick();
    }
}

void VoContent::handleBarArrows()
{
    NSceneElement* e = slots.clickedElement;
    if (!e || (e != arrowLeft && e != arrowRight))
        return;
    callBarFunction(kOnScrollInventory, nullptr);
    if (e == arrowLeft) {
        // Stops at 0. The begin function is also called when the bar was already there.
        scrollIndex = scrollIndex - 1 < 0 ? 0 : scrollIndex - 1;
        if (scrollIndex == 0)
            callBarFunction(kOnScrollInventoryBegin, nullptr);
        return;
    }
    // With 10 items and 6 visible the index stops at 4. With fewer items than places the minimum
    // is negative and becomes 0, and the end test below then fails, so no end call is made.
    int next = std::min(barItems.count - visibleItems, scrollIndex + 1);
    scrollIndex = next < 0 ? 0 : next;
    if (scrollIndex + visibleItems == barItems.count)
        callBarFunction(kOnScrollInventoryEnd, nullptr);
}
