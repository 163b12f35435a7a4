// The inventory list and the bar: items made from the list's lines, the
// bar's elements and settings, joining and leaving the bar, the slide in
// and out, the scroll toward the last picked item, the arrows and the
// items' fades.

#include "VoContent.h"

#include "KResourceStore.h"
#include "KSystem.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoAparatusInventoryItem.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoGroupInventoryItem.h"
#include "VoPickingAnimation.h"
#include "VoPlusInventoryItem.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneIho.h"
#include "VoScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Longest list line accepted, in characters. The name buffers in loadInventoryItems are sized from
// it, with one byte for the terminator or eight where a short prefix or suffix is added, so a line
// of exactly 100 characters still fits.
constexpr int kLineMax = 100;

// A null cell or one that holds no number counts as not set. A negative number counts as set,
// since the test is for non-zero.
bool isSet(const NValue* cell)
{
    return cell && cell->isNumber() && cell->number != 0;
}

// Hands back the variable's own value cell, so a caller can keep the pointer and read or write the
// variable without another lookup by name. Null when the scene, its script or the variable is
// absent.
NValue* rootCell(VoScene* root, const char* name)
{
    VoScriptVariable* v = root && root->script ? root->script->findVariable(name) : nullptr;
    return v ? v->value : nullptr;
}

bool sceneFileExists(const char* path)
{
    KResourceInfo info;
    return KResourceStore::queryFile(KSystem::resolveDataPath(path).c_str(), &info) && info.exists;
}

// The hud's draw callback on "inventory_background": the HUD layer.
void drawHudLayer(VoScene* scene)
{
    if (scene)
        scene->drawHud();
}
}  // namespace

// Looks the variable up by name just when the scene differs from the last one asked for, and
// otherwise returns the remembered cell. A variable that was not found is remembered too, as null,
// so callers must test the result.
NValue* VoContent::SceneCell::of(VoScene* s)
{
    if (s != scene) {
        scene = s;
        VoScriptVariable* v = s && s->script ? s->script->findVariable(name) : nullptr;
        cell = v ? v->value : nullptr;
    }
    return cell;
}

void VoContent::readInventorySettings()
{
    InventorySettings& k = inventorySettings;
    // Starting from a fresh struct keeps values of an earlier read from surviving, and leaves the
    // struct's own defaults in force when there is no configuration.
    k = InventorySettings();
    VoConfiguration* cfg = engine ? engine->gameConfig : nullptr;
    if (!cfg)
        return;
    // One key moves both folders, the list's and the icons'.
    if (cfg->find("scenes.paths.inventory")) {
        const char* path = engine->intern(cfg->getText("scenes.paths.inventory", ""));
        k.iconPath = path;
        k.listPath = path;
    }
    k.cellW = cfg->getFloat("hud.inventory.w", 76);
    k.cellH = cfg->getFloat("hud.inventory.h", 76);
    k.dx = cfg->getFloat("hud.inventory.dx", 76);
    k.bound1 = cfg->getFloat("hud.inventory.bound1", 10);
    k.bound2 = cfg->getFloat("hud.inventory.bound2", 11);
    k.upscaleSpeed = cfg->getFloat("hud.inventory.upscale_speed", 3);
    k.upscalePsFactor = cfg->getFloat("hud.inventory.upscale_ps_factor", 0.5f);
    k.takenUpscaleSpeed = cfg->getFloat("hud.inventory.taken_upscale_speed", 1);
    k.scrollSpeed = cfg->getFloat("hud.inventory.scroll_speed", 0.04f);
    k.slideoutTimeout = cfg->getFloat("hud.inventory.slideout_timeout", 1);
    k.animateFrom = cfg->getInt("hud.inventory.animate_from", 70);
    k.animateTo = cfg->getInt("hud.inventory.animate_to", 0);
    k.xRange = cfg->getFloat("hud.inventory.x_range", 150);
    k.xRangeIn = cfg->getFloat("hud.inventory.x_range_in", 0);
    k.xRangeOut = cfg->getFloat("hud.inventory.x_range_out", 0);
    k.yRangeIn = cfg->getFloat("hud.inventory.y_range_in", 40);
    k.yRangeOut = cfg->getFloat("hud.inventory.y_range_out", 140);
    // Times are given in seconds and kept in hundredths: the default 1.5 becomes 150 here, and the
    // message fade of 0.5 becomes 50.
    k.pickingTicks = roundToInt(cfg->getFloat("hud.inventory.picking_anim_time", 1.5f) * 100.0f);
    k.journalX = cfg->getFloat("journal.pick_to_x", 60);
    k.journalY = cfg->getFloat("journal.pick_to_y", 673);
    k.counterX = cfg->getInt("hud.inventory.num.counter.x", 0);
    k.counterY = cfg->getInt("hud.inventory.num.counter.y", 0);
    k.font = cfg->getInt("hud.inventory.font", 0);
    k.messageFade = roundToInt(cfg->getFloat("hud.msg.fade_time", 0.5f) * 100.0f);
}

// Turns each usable line of inventory.cfg into an item, or into one more state of a plus item
// already made. The settings are read first because the list's path is built from them. A missing
// list leaves the items as they are.
void VoContent::loadInventoryItems()
{
    readInventorySettings();
    if (!engine || !engine->resources)
        return;
    char path[600];
    // Nothing is put between listPath and the file name, so a listPath that names a folder has to
    // end in a slash: "inv/" gives data/<folder>/inv/inventory.cfg.
    std::snprintf(path, sizeof path, "data/%s/%sinventory.cfg", folder ? folder : "",
                  inventorySettings.listPath);
    if (!sceneFileExists(path))
        return;
    VoConfiguration* list = engine->resources->getConfiguration(engine->intern(path), true);
    if (!list)
        return;
    VoScript* root = rootScene ? rootScene->script : nullptr;
    VoPlusInventoryItem* lastPlus = nullptr;
    const char* skippedPlus = nullptr;  // a base without its scene, reported once
    for (VoConfigurationValue* entry : list->values()) {
        if (!entry)
            continue;
        // The line is the key; a line without "=" is all value.
        const char* line = entry->key && entry->key[0] ? entry->key : entry->getText();
        if (!line || !line[0] || line[0] == ';')
            continue;
        if (std::strlen(line) > kLineMax) {
            engine->log("Inventory line longer than %d characters skipped: %.40s...", kLineMax, line);
            continue;
        }
        char itemName[kLineMax + 1];
        std::snprintf(itemName, sizeof itemName, "%s", line);
        VoInventoryItem* made = nullptr;
        if (char* colon = std::strchr(itemName, ':')) {
            // The suffix must be compared before the colon is overwritten with the terminator on
            // the next step. "lamp:group" makes a group item named "lamp"; a colon followed by
            // anything else makes an aparatus item.
            const bool group = std::strcmp(colon, ":group") == 0;
            *colon = 0;
            made = group ? static_cast<VoInventoryItem*>(new VoGroupInventoryItem(this, itemName))
                         : new VoAparatusInventoryItem(this, itemName);
        } else {
            char base[kLineMax + 1];
            int state = 0;
            const bool numbered = VoPlusInventoryItem::splitState(itemName, base, sizeof base, &state);
            // A name without a state number is its own base, so the scene path below can be built
            // the same way for both forms.
            if (!numbered)
                std::snprintf(base, sizeof base, "%s", itemName);
            char scenePath[700];
            // The presence of this scene file decides between a plus item and a plain one. For the
            // base "lamp" it is lamp/lamp.scene under the list's path.
            std::snprintf(scenePath, sizeof scenePath, "data/%s/%s%s/%s.scene", folder ? folder : "",
                          inventorySettings.listPath, base, base);
            if (sceneFileExists(scenePath)) {
                // Interning gives equal names the same pointer, which is what lets the comparisons
                // below use == in place of strcmp.
                const char* baseName = engine->intern(base);
                if (baseName == skippedPlus)
                    continue;
                // Lines of one base need not stand together. If the last plus item has another
                // base, the items already made are searched, and lastPlus stays null when this is
                // the first line of its base.
                if (!lastPlus || lastPlus->name != baseName) {
                    lastPlus = nullptr;
                    for (VoInventoryItem* it : items)
                        if (it && it->kind == 3 && it->name == baseName)
                            lastPlus = static_cast<VoPlusInventoryItem*>(it);
                }
                if (lastPlus) {
                    // Later lines of a base only add their state.
                    if (numbered)
                        lastPlus->states.append(state);
                    continue;
                }
                char first[kLineMax + 8];
                // The item is created under state 01 whichever numbered line comes first. The
                // line's real number goes into states afterwards, so a list that starts at state 3
                // still records 3.
                std::snprintf(first, sizeof first, numbered ? "%s_s01" : "%s", base);
                lastPlus = new VoPlusInventoryItem(this, first);
                if (!lastPlus->itemScene) {
                    // The scene file is there but the scene list does not
                    // name it: an item without its scene cannot open it.
                    engine->log("Inventory plus item %s has no scene; line skipped", lastPlus->name);
                    skippedPlus = baseName;
                    // The item has not been passed to addItem yet, so it can be deleted here.
                    // lastPlus is cleared with it, or the next line would compare against a freed
                    // object.
                    delete lastPlus;
                    lastPlus = nullptr;
                    continue;
                }
                if (numbered)
                    lastPlus->states.append(state);
                made = lastPlus;
            } else {
                made = new VoInventoryItem(this, itemName, 0);
            }
        }
        // Reached for newly made items alone, since lines that just add a state or are skipped
        // have already gone on to the next line.
        addItem(made);
        char variable[kLineMax + 8];
        // itemName has lost its colon suffix by now, so "lamp:group" is bound to the root script
        // variable "#^lamp". A script that does not declare the variable gets no binding.
        std::snprintf(variable, sizeof variable, "#^%s", itemName);
        if (root)
            if (VoScriptVariable* v = root->findVariable(variable))
                v->value->setPointer(NVALUE_ITEM, made);
    }
    engine->resources->release(list);
}

// Caches the script functions, cells and hud elements that the per-tick methods use, then prepares
// the items. It must run after loadInventoryItems, because icons and default handlers go to the
// items that exist at this point. Functions and elements are looked up even when the list is
// empty.
void VoContent::initInventoryBar()
{
    VoScript* root = rootScene ? rootScene->script : nullptr;
    // The position in this array is the BarFunction value used to index barFunctions, so names and
    // enum must keep the same order.
    static const char* const kFunctions[kBarFunctionCount] = {
        "on_take_inventory_item", "on_pick_inventory_item", "on_picked_inventory_item",
        "on_diary_picked",        "on_inventory_scrolling", "on_use_inventory",
        "on_scroll_inventory",    "on_scroll_inventory_begin", "on_scroll_inventory_end",
        "on_inventory_slidein",   "on_inventory_slideout",
    };
    for (int i = 0; i < kBarFunctionCount; i++)
        barFunctions[i] = root ? root->findFunction(kFunctions[i]) : nullptr;
    inventoryIndexCell = rootCell(rootScene, "##inventory_index");
    inventoryItemsCell = rootCell(rootScene, "##inventory_items");
    pickedInventoryCell = rootCell(rootScene, "##picked_inventory");
    forceInventoryCell = rootCell(rootScene, "#force_inventory");
    if (VoScene* hud = hudScene) {
        struct Slot {
            const char* name;
            NSceneElement* VoContent::*slot;
        };
        static const Slot kSlots[] = {
            {"inventory_background", &VoContent::barBackground},
            {"_hud_inventory_background", &VoContent::hudBarBackground},
            {"_hud_inventory_left", &VoContent::arrowLeft},
            {"_hud_inventory_right", &VoContent::arrowRight},
            {"pickup_back", &VoContent::pickupBack},
            {"pickup_front", &VoContent::pickupFront},
        };
        // The result is stored even when it is null, so a hud without an element clears the old
        // pointer. The code that uses these members tests them for null.
        for (const Slot& s : kSlots)
            this->*s.slot = hud->findElement(s.name);
        message.back = hud->findElement("msg_back");
        message.text = hud->findElement("msg_text");
        message.face = hud->findElement("face_icon");
        // Keeps the face icon's content as it stands at start-up, before a message has a chance to
        // change it.
        message.faceDefault = message.face ? message.face->content : nullptr;
        if (barBackground) {
            barBackground->drawCallback = drawHudLayer;
            // Half the base size is taken off the element's position to get the bar's left and top
            // edge: x 512 with a width of 800 gives 112. A position that is not a number counts as
            // 0.
            barOriginX = (barBackground->x.isNumber() ? barBackground->x.number : 0) - barBackground->baseWidth * 0.5f;
            barOriginY = (barBackground->y.isNumber() ? barBackground->y.number : 0) - barBackground->baseHeight * 0.5f;
        }
    }
    if (inventoryItemsCell)
        inventoryItemsCell->setNumber(0);
    if (items.count == 0)
        return;
    VoConfiguration* cfg = engine ? engine->gameConfig : nullptr;
    visibleItems = cfg ? cfg->getInt("hud.inventory.visible_items", 8) : 8;
    // At least one slot is needed for the scroll sums, which use visibleItems - 1 as the distance
    // from the first shown item to the last.
    if (visibleItems < 1)
        visibleItems = 1;
    for (VoInventoryItem* item : items)
        if (item)
            item->setupIcons();
    if (!inventoryScene || !inventoryScene->script)
        return;
    VoScript* inv = inventoryScene->script;
    VoScriptFunction* hover = inv->findFunction("s_inventory_item_hover");
    VoScriptFunction* hovering = inv->findFunction("s_inventory_item_hovering");
    VoScriptFunction* out = inv->findFunction("s_inventory_item_mouse_out");
    for (VoInventoryItem* item : items) {
        if (!item)
            continue;
        // The inventory scene's shared handlers are fallbacks: an item that already has a function
        // of its own keeps it. The same holds for the two handlers below.
        if (item->onHover.kind != NVALUE_FUNCTION && hover)
            item->onHover.setPointer(NVALUE_FUNCTION, hover);
        if (item->onHovering.kind != NVALUE_FUNCTION && hovering)
            item->onHovering.setPointer(NVALUE_FUNCTION, hovering);
        if (item->onMouseOut.kind != NVALUE_FUNCTION && out)
            item->onMouseOut.setPointer(NVALUE_FUNCTION, out);
    }
}

// Calls a cached bar function, with the argument if there is one. A function the script lacks, or
// one with neither a body nor a native callback, is passed over, so callers need not check first.
void VoContent::callBarFunction(BarFunction which, const NValue* argument)
{
    VoScriptFunction* f = which >= 0 && which < kBarFunctionCount ? barFunctions[which] : nullptr;
    if (!f || (!f->body() && !f->nativeCallback))
        return;
    if (argument)
        f->callWithArgument(argument);
    else
        f->call(true, nullptr);
}

void VoContent::callBarFunction(BarFunction which, float number)
{
    NValue v{};
    v.setNumber(number);
    callBarFunction(which, &v);
}

// Appends an item at the end of the bar. An item with a barIndex of 0 or more is already there and
// is refused, which prevents duplicates; used items and items of kind 2 are refused too.
void VoContent::addToInventoryBar(VoInventoryItem* item)
{
    if (!item || item->barIndex >= 0 || item->isUsed() || item->kind == 2)
        return;
    // Index and position are taken from the count before the append, so they name the slot the
    // item is about to fill. Both must be set before layoutInBar.
    item->barIndex = barItems.count;
    item->barPosition = static_cast<float>(barItems.count);
    barItems.append(item);
    item->layoutInBar();
    if (inventoryItemsCell)
        inventoryItemsCell->setNumber(static_cast<float>(barItems.count));
}

// Takes an item out and closes the gap. For an item that is not in the bar it just resets
// barIndex, leaving the scroll and the count cell alone.
void VoContent::removeFromInventoryBar(VoInventoryItem* item)
{
    if (!item)
        return;
    int at = -1;
    for (int i = 0; i < barItems.count; i++)
        if (barItems[i] == item)
            at = i;
    if (at < 0) {
        item->barIndex = -1;
        return;
    }
    barItems.removeAt(at);
    // Items behind the gap move down one slot. Their barIndex has to match their place in
    // barItems, since the scroll toward a picked item relies on it.
    for (int i = at; i < barItems.count; i++)
        barItems[i]->barIndex = i;
    // Scrolls back one slot when fewer than visibleItems items remain from the removed place on.
    // With 8 visible and 9 left, removing slot 5 gives 9 < 13 and steps back; removing slot 0
    // gives 9 < 8 and leaves the scroll alone.
    if (barItems.count < visibleItems + at && scrollIndex > 0)
        scrollIndex--;
    item->barIndex = -1;
    // Without this, updateInventoryScroll would go on to treat the item as picked although its
    // barIndex is now -1.
    if (lastPickedItem == item)
        lastPickedItem = nullptr;
    if (inventoryItemsCell)
        inventoryItemsCell->setNumber(static_cast<float>(barItems.count));
}

// Puts the bar straight into its shown or hidden state, without a slide and without calling the
// slide functions. It also drops the pending timers, so nothing from before can move the bar
// afterwards.
void VoContent::resetInventoryBar()
{
    if (mainScene && hudScene) {
        // Hidden-object scenes and ordinary scenes each have their own hud flag. Elements with
        // neither flag keep their visibility.
        const bool ho = mainScene->hiddenObject != 0;
        for (NSceneElement* e : hudScene->mainGroup.members)
            if (e && (e->hudFlag || e->hoHudFlag))
                e->visible = ho ? e->hoHudFlag : e->hudFlag;
    }
    if (pickupBack)
        pickupBack->visible = 0;
    if (pickupFront)
        pickupFront->visible = 0;
    const bool shown = (mainScene && mainScene->hiddenObject) ||
                       (forceInventoryCell && forceInventoryCell->isNumber() &&
                        roundToInt(forceInventoryCell->number) >= 1);
    inventorySlideState = shown ? 2 : 0;
    hideDelay = keepVisible = slideOutCountdown = 0;
    // Start and end are the same value, so the animation holds the bar at one end of the slide.
    // The settings are stored positive and negated here: 70 becomes -70.
    const int t = shown ? -inventorySettings.animateTo : -inventorySettings.animateFrom;
    for (NSceneElement* e : {barBackground, hudBarBackground})
        if (e)
            e->startAnimation(1, t, t, false, nullptr);
}

// Starts both backgrounds on the same range so they move together. With the defaults the bar runs
// from -70 to 0 going in and from 0 to -70 going out.
void VoContent::slideInventoryBar(bool in)
{
    const int from = -inventorySettings.animateFrom, to = -inventorySettings.animateTo;
    for (NSceneElement* e : {barBackground, hudBarBackground})
        if (e)
            e->startAnimation(1, in ? from : to, in ? to : from, false, nullptr);
}

// Tests a strip along the bottom of the screen. It is taller while the bar is out or moving, so
// the pointer can travel over the bar without losing it: at a screen height of 768 the defaults
// start it at 728 when hidden and at 628 otherwise.
bool VoContent::isPointerInInventoryZone() const
{
    const InventorySettings& k = inventorySettings;
    const bool out = inventorySlideState != 0;
    float xr = k.xRange;
    // The separate side margins apply when both are above zero; if either is missing, xRange
    // serves for both states.
    if (k.xRangeIn > 0 && k.xRangeOut > 0)
        xr = out ? k.xRangeOut : k.xRangeIn;
    const float yr = out ? k.yRangeOut : k.yRangeIn;
    return xr < pointer.x && pointer.x <= screenFullWidth - xr && screenHeight - yr <= pointer.y &&
           pointer.y < screenHeight;
}

// Runs the bar through its states: 0 hidden, 1 sliding in, 2 shown, 3 sliding out. First it works
// out whether the bar is wanted, then it moves at most one state per call. The timers run down
// even when there is no active scene.
void VoContent::updateInventorySlide()
{
    if (keepVisible > 0)
        keepVisible--;
    if (slideOutCountdown > 0)
        slideOutCountdown--;
    if (!activeScene)
        return;
    bool flying = false;
    // A picking animation that carries an item and has a non-zero type keeps the bar wanted while
    // it lasts.
    for (const VoPickingAnimation* p : pickings)
        if (p->type != 0 && p->item)
            flying = true;
    const bool inZone = isPointerInInventoryZone();
    const NValue* disabledCell = disableInventoryCell.of(activeScene);
    const bool disabled = disabledCell && disabledCell->isNumber() && disabledCell->number > 0;
    const bool forced = forceInventoryCell && forceInventoryCell->isNumber() && roundToInt(forceInventoryCell->number) > 0;
    bool show = false;
    if (mainScene && (mainScene->hiddenObject || mainScene->interactiveHo)) {
        show = true;
    } else {
        // While the pointer is in the zone the countdown is set anew on each call, so it starts to
        // run down when the pointer leaves. The default timeout of 1 gives 100 calls.
        if (mainScene && !isSet(mainScene->noHud) && !isSet(activeScene->noInventory) && !disabled && !busy &&
            inZone)
            slideOutCountdown = roundToInt(inventorySettings.slideoutTimeout * 100.0f);
        show = flying || forced || keepVisible > 0 || slideOutCountdown > 0;
    }
    switch (inventorySlideState) {
    case 0:
        if (!show)
            break;
        // The end of a slide is read from barBackground. Without that element there is nothing to
        // wait for, so the state goes directly to shown, and to hidden on the way out.
        inventorySlideState = barBackground ? 1 : 2;
        callBarFunction(kOnInventorySlidein, nullptr);
        slideInventoryBar(true);
        break;
    case 1:
        if (!barBackground || !barBackground->playing)
            inventorySlideState = 2;
        break;
    case 2:
        // A delay that is already running is left alone. Otherwise it becomes 1, which the check
        // below uses up in the same call, so the slide out starts at once.
        if (!show && hideDelay == 0)
            hideDelay = 1;
        if (hideDelay <= 0)
            break;
        // The pointer in the zone cancels the hiding, even when the bar is no longer wanted for
        // other reasons.
        if (inZone) {
            hideDelay = 0;
            break;
        }
        // The delay is used up even when the inventory is disabled, but the bar then stays out. It
        // is armed again on the next call, so the slide starts once the disabling ends.
        if (hideDelay-- == 1 && !disabled) {
            inventorySlideState = barBackground ? 3 : 0;
            callBarFunction(kOnInventorySlideout, nullptr);
            slideInventoryBar(false);
        }
        break;
    case 3:
        if (!barBackground || !barBackground->playing)
            inventorySlideState = 0;
        break;
    default:
        break;
    }
}

// Moves the drawn position toward scrollIndex, after first aiming scrollIndex at a newly picked
// item. The items are laid out after the position has changed and before the inventory scene
// updates, so the scene works with the new layout.
void VoContent::updateInventoryScroll()
{
    if (mainScene && mainScene->hiddenObject) {
        if (inventoryScene)
            inventoryScene->update();
        return;
    }
    // An interactive hidden-object scene runs its own bar here.
    if (mainScene && mainScene->interactiveHo) {
        if (VoSceneIho* iho = VoSceneIho::of(mainScene))
            iho->updateItemBar();
        return;
    }
    if (VoInventoryItem* picked = lastPickedItem) {
        const int c = picked->barIndex;
        // Scrolls by the least amount that brings the item into view. With 8 visible and the
        // scroll at 0, item 10 gives 10 - 8 + 1 = 3, which puts it in the last slot.
        int next = scrollIndex;
        if (c >= 0 && c < scrollIndex)
            next = c;
        else if (c >= scrollIndex + visibleItems)
            next = c - visibleItems + 1;
        if (next != scrollIndex) {
            // The step grows with the distance, so a scroll from rest takes about 40 calls however
            // far it goes: 3 slots give 0.075 a call.
            scrollStep = static_cast<float>(std::abs(next - scrollIndex)) * 0.025f;
            scrollIndex = next;
        }
        VoScriptFunction* f = barFunctions[kOnPickInventoryItem];
        if (f && (f->body() || f->nativeCallback)) {
            if (pickedInventoryCell)
                pickedInventoryCell->setPointer(NVALUE_ITEM, picked);
            // The function gets the slot counted from the first shown item, 10 - 3 = 7 in the
            // example above. The picked cell holds the item just for the length of this call.
            callBarFunction(kOnPickInventoryItem, static_cast<float>(picked->barIndex - scrollIndex));
            if (pickedInventoryCell)
                pickedInventoryCell->clear();
        }
        // Clearing it makes the pick count once; the scrolling itself goes on through scrollIndex.
        lastPickedItem = nullptr;
    }
    if (scrollIndex < 0)
        scrollIndex = 0;
    const float target = static_cast<float>(scrollIndex);
    // A pick's own step takes precedence. When scrollStep is 0, the configured speed applies.
    const float step = scrollStep > 0 ? scrollStep : inventorySettings.scrollSpeed;
    if (scrollPosition < target)
        scrollPosition = scrollPosition + step > target ? target : scrollPosition + step;
    else if (scrollPosition > target)
        scrollPosition = scrollPosition - step < target ? target : scrollPosition - step;
    else
        scrollStep = 0;
    // Called while the bar is still on its way; the call that reaches the target does not report
    // it.
    if (scrollPosition != target)
        callBarFunction(kOnInventoryScrolling, scrollPosition);
    if (inventoryIndexCell)
        inventoryIndexCell->setNumber(scrollPosition);
    for (VoInventoryItem* item : barItems)
        if (item)
            item->layoutInBar();
    if (inventoryScene)
        inventoryScene->update();
}

// Clears both marks, then sets those that apply, so an early return leaves both arrows off. That
// happens during a scroll, in hidden-object scenes and where the scene turns off the hud or
// inventory.
void VoContent::updateInventoryArrows()
{
    for (NSceneElement* arrow : {arrowLeft, arrowRight})
        if (arrow)
            arrow->clickMark = 0;
    if (scrollPosition != static_cast<float>(scrollIndex) || !mainScene || mainScene->hiddenObject ||
        isSet(mainScene->noHud) || isSet(mainScene->noInventory))
        return;
    if (arrowLeft && scrollIndex > 0)
        arrowLeft->clickMark = 1;
    // True while items remain beyond the last shown slot. With 8 visible and 10 items it holds at
    // scroll 0 and 1, and stops at 2, where 10 < 10 fails.
    if (arrowRight && visibleItems + scrollIndex < barItems.count)
        arrowRight->clickMark = 1;
}

// Fades every item on the list, in the bar or not, toward 1 when picked and not yet used and
// toward 0 otherwise. At 0.02 a call a full fade takes about 50 calls, and the clamp keeps alpha
// from passing its target.
void VoContent::updateItemFades()
{
    for (VoInventoryItem* item : items) {
        if (!item)
            continue;
        const float target = item->isPicked() && !item->isUsed() ? 1.0f : 0.0f;
        if (item->alpha < target)
            item->alpha = item->alpha + 0.02f > target ? target : item->alpha + 0.02f;
        else if (item->alpha > target)
            item->alpha = item->alpha - 0.02f < target ? target : item->alpha - 0.02f;
    }
}
