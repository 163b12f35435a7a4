// The content's side of the hint pass: what the event handlers report while
// a scene's top block runs for the hint search (candidates, portals towards
// them) and the queues of scenes still to search. The search that drives
// them is the hint request's own.

#include "VoContent.h"

#include "KRandomSource.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoSceneCamera.h"
#include "VoSceneElementHoInfo.h"
#include "VoSceneHo.h"
#include "VoScript.h"

#include <cstring>

namespace {
// Finds what to point the player at by running scenes' script top blocks and collecting what they
// report. A search fills the queues, then searchHintRecord takes one record at a time, moves it to
// the visited list and lets collectSceneHints file targets and portals. The result lists outlive
// the queues: they are cleared before a search and read after it. The hint request takes the first
// usable result and publishes it in script cells, the glitter request draws one at random, and the
// location check only asks whether anything was found.
constexpr int32_t kPlusKind = 3;

// The location an element lies in: its scene when that is a top-level
// location, else the scene's parent.
VoScene* locationOf(const NSceneElement* e)
{
    VoScene* s = e ? e->scene : nullptr;
    if (!s)
        return nullptr;
    // Climbs one level at most, and a scene without a parent stands for itself, so the result is
    // null only when the element or its scene is missing.
    return s->location || !s->parent ? s : s->parent;
}

template <typename T>
int indexOf(const NArray<T>& list, T value)
{
    for (int i = 0; i < list.count; i++)
        if (list[i] == value)
            return i;
    return -1;
}
}  // namespace

// Files one report as a target or as a portal. While a record reached through a portal is
// searched, that portal stands in for whatever lies behind it, so the player is shown the way in.
// Returns 0 when there is nothing to file, 2 for a portal and 1 for a target, duplicates included.
int VoContent::addHintCandidate(NSceneElement* element, VoInventoryItem* item)
{
    NSceneElement* portal = hints.current ? hints.current->portal : nullptr;
    NSceneElement* q = portal ? portal : element;
    if (!q)
        return 0;
    // A report without an element (a task's own hint) lies where the search
    // is.
    VoScene* where = element ? locationOf(element) : nullptr;
    // Without an element q is the record's portal here, since a report with neither has already
    // returned.
    if (!element && hints.current && hints.current->scene) {
        VoScene* s = hints.current->scene;
        where = s->location || !s->parent ? s : s->parent;
    }
    // An entrance lying in the same location as its target, and having no portal scene of its own,
    // passes this test and is filed as a direct target below.
    if (q->portalScene || locationOf(q) != where) {
        // The three lists stay parallel: a portal is listed once, with the
        // first target found behind it.
        if (indexOf(hints.portals, q) < 0) {
            hints.portals.append(q);
            hints.portalLocations.append(where);
            // Null when q was chosen only for lying in another location than the target.
            hints.portalTargets.append(q->portalScene);
        }
        return 2;
    }
    // An entry in another scene whose linked item is not picked up yet is accepted but not listed.
    // requestHint looks at the first element only, and a listed element stops the search of
    // further locations, so an unusable one would hide better results.
    if (q->scene != activeScene && q->scene != hudScene) {
        NValue* linked = q->getProperty("inventory_item", false);
        if (linked && linked->kind == NVALUE_ITEM && linked->pointer && !linked->as<VoInventoryItem>()->isPicked())
            return 1;
    }
    // Elements and items share their index. The first report of an element decides its item, which
    // may be null.
    if (indexOf(hints.elements, q) < 0) {
        hints.elements.append(q);
        hints.items.append(item);
    }
    return 1;
}

// The queue owns the new record until it is taken out for searchHintRecord. A null portal means
// that the scene is searched directly and finds stand for themselves.
void VoContent::queueHintPortal(NArray<ScenePortal*>& queue, NSceneElement* portal, VoScene* scene)
{
    ScenePortal* record = new ScenePortal();
    record->portal = portal;
    record->scene = scene;
    queue.append(record);
}

// A record sits in one list at a time: it leaves its queue before it enters the visited list. That
// is why all three lists can be freed here without freeing a record twice.
void VoContent::clearHintQueues()
{
    // The current record is one of the queued or visited ones.
    hints.current = nullptr;
    hints.zoomZones.deleteAll();
    hints.locations.deleteAll();
    hints.visited.deleteAll();
}

// ---- the three searches ----

namespace {
// The scene's first element: what a skippable scene or a running
// hidden-object zoom zone is shown by.
NSceneElement* firstElement(VoScene* scene)
{
    for (NSceneElement* e : scene->mainGroup.members)
        if (e)
            return e;
    return nullptr;
}

// A scene variable read without creating it.
bool sceneFlagIsOne(VoEngine* engine, VoScene* scene, const char* name)
{
    // A missing scene, script or variable reads as false, as does any number other than exactly 1.
    VoScriptVariable* v = scene && scene->script ? scene->script->variables.find(engine->intern(name)) : nullptr;
    return v && v->value && v->value->isNumber() && v->value->number == 1;
}

bool roundedNonZero(const NValue& v)
{
    return v.isNumber() && roundToInt(v.number) != 0;
}

// A plus item's "disable_scene", none until plus items give it.
const NValue* disableSceneOf(VoEngine* engine, VoInventoryItem* item)
{
    NNamedValue* v = item ? item->properties.find(engine->intern("disable_scene"), false) : nullptr;
    return v ? &v->value : nullptr;
}

// A scene counts as its own descendant. A null scene or a null ancestor gives false.
bool descendsFrom(const VoScene* scene, const VoScene* ancestor)
{
    for (const VoScene* s = scene; s; s = s->parent)
        if (s == ancestor)
            return true;
    return false;
}

// int((count - 1 + 0.95) x u), u uniform in [0, 1).
int randomIndex(int count)
{
    // With a count of 3 the factor is 2.95: u below about 0.339 gives 0, below about 0.678 gives
    // 1, the rest gives 2, so the last index is slightly rarer. The count must be at least 1, as 0
    // would return -1.
    const double u = static_cast<double>(KRandomSource::next32()) / 4294967296.0;
    const int i = static_cast<int>((count - 1 + 0.95) * u);
    return i < count ? i : count - 1;
}

// The cell may be null, so the publishing code can write each one without a test of its own.
void setCell(NValue* cell, float number)
{
    if (cell)
        cell->setNumber(number);
}

// A null pointer clears the cell, so that no value of an earlier hint stays behind in it.
void setCellPointer(NValue* cell, int32_t kind, void* pointer)
{
    if (!cell)
        return;
    if (pointer)
        cell->setPointer(kind, pointer);
    else
        cell->clear();
}

void clearCell(NValue* cell)
{
    if (cell)
        cell->clear();
}

// Where the scene's camera looks: the "CAMERA" element's pivot and scale
// when it shows, else the screen centre unscaled. A scale of 0 would
// divide the position by zero: it counts as 1.
void cameraOf(const VoScene* scene, float* x, float* y, float* s)
{
    *x = screenHalfWidth;
    *y = screenHalfHeight;
    *s = 1;
    const NSceneElement* cam = scene && scene->camera ? scene->camera->cameraElement : nullptr;
    if (!cam || !cam->visible)
        return;
    *x = cam->cx.isNumber() ? cam->cx.number : 0;
    *y = cam->cy.isNumber() ? cam->cy.number : 0;
    *s = cam->world.sx != 0 ? cam->world.sx : 1;
}

float numberOr0(const NValue& v)
{
    return v.isNumber() ? v.number : 0;
}
}  // namespace

// Tries three sources in turn: the entrance of a hidden-object zoom zone seen from outside, the
// open items of a hidden-object scene, and last the scene's own script.
void VoContent::collectSceneHints(VoScene* scene, bool glitter)
{
    if (!scene || !scene->script)
        return;
    VoSceneHo* ho = VoSceneHo::of(scene);
    // Seen from another scene, such a zone is shown by its first element and its script is not
    // run. A normal hint does this only while the game there is running, a glitter search in
    // either case.
    if (ho && scene->zoomZone && scene != activeScene) {
        const bool running = ho->active && !ho->finished;
        NSceneElement* first = firstElement(scene);
        if (first && (running || (glitter && !running))) {
            addHintCandidate(first, nullptr);
            return;
        }
    }
    if (ho) {
        for (NSceneElement* e : ho->recordElements) {
            const VoSceneElementHoInfo* r = e ? e->hoInfo : nullptr;
            VoSceneHOItem* item = r ? r->item : nullptr;
            if (!item || r->found || !item->enabled || indexOf(ho->items, item) < 0)
                continue;
            // An invisible element still counts when its proActive value does not round to zero.
            if (!e->visible && !roundedNonZero(e->proActive))
                continue;
            if (!glitter && e->isNoHint())
                continue;
            // A glitter search shows the partner in place of the element, and skips the no-hint
            // mark tested above. Elements that lead to the same shown one are listed once.
            NSceneElement* shown = glitter && r->partner ? r->partner : e;
            if (indexOf(hints.portals, shown) >= 0)
                continue;
            // Open items go into the portal lists with a null target. In a scene searched without
            // a portal they become direct portals, which requestHint shows without naming another
            // scene.
            hints.portals.append(shown);
            hints.portalLocations.append(locationOf(shown));
            hints.portalTargets.append(nullptr);
        }
        // The script is asked only when no portal is listed, including those that earlier records
        // of the same search left.
        if (hints.portals.count > 0)
            return;
    }
    // The flags are up for this one run only, so that an ordinary run of the same block is not
    // taken for a search.
    hintPass = true;
    hints.force = glitter;
    hints.glitter = glitter;
    scene->script->runTopBlock();
    hintPass = false;
    hints.force = false;
    hints.glitter = false;
    // The search does not leave a hidden-object location.
    if (ho && !scene->zoomZone)
        hints.locations.deleteAll();
}

// Takes ownership of the record, which ends up in the visited list or deleted. The caller must
// have removed it from its queue and must not use it after a false result.
bool VoContent::searchHintRecord(ScenePortal* record, bool glitter, bool skipZoomZones)
{
    // A scene already searched is dropped: zoom zones that open each other
    // (or one that opens itself) would loop the search for ever.
    if (!record || !record->scene) {
        delete record;
        return false;
    }
    for (ScenePortal* seen : hints.visited) {
        if (seen && seen->scene == record->scene) {
            delete record;
            return false;
        }
    }
    hints.visited.append(record);
    // addHintCandidate reads the portal and the scene from here, so this has to be set before the
    // script runs and stay set through the skip test below.
    hints.current = record;
    VoScene* scene = record->scene;
    collectSceneHints(scene, glitter);
    // A mini-game, or a zoom zone if the caller asks for it, whose skip flag is 1 is offered
    // through its first element, even when its script reported nothing.
    const bool skippable = scene->miniGame || (skipZoomZones && scene->zoomZone);
    if (scene != activeScene && skippable &&
        (sceneFlagIsOne(engine, scene, "#skip_started") || sceneFlagIsOne(engine, scene, "#skip_enabled")))
        if (NSceneElement* first = firstElement(scene))
            addHintCandidate(first, nullptr);
    hints.current = nullptr;
    // Counts all portals filed so far, not just this record's. A count above zero makes
    // requestHint show the first portal without a target scene.
    if (!record->portal)
        hints.directPortals = hints.portals.count;
    return true;
}

// lastGlitter is left alone, because the next glitter request compares its choice with it.
void VoContent::clearHintResults()
{
    // The lists keep their storage for the next search.
    hints.elements.count = 0;
    hints.items.count = 0;
    hints.tasks.count = 0;
    hints.portals.count = 0;
    hints.portalLocations.count = 0;
    hints.portalTargets.count = 0;
    hints.directPortals = 0;
}

void VoContent::collectHints()
{
    HintCells& h = hintCells;
    // The cells are reset before the test for an active scene, so a request that finds nothing
    // still leaves a plain 0 and no old element for the scripts.
    setCell(h.shown, 0);
    setCell(h.forGlitter, 0);
    clearCell(h.element);
    clearCell(h.elementItem);
    clearCell(h.element2);
    if (!activeScene)
        return;
    clearHintQueues();
    // The active scene is queued first, so its finds come first in the lists and win in
    // requestHint.
    queueHintPortal(hints.locations, nullptr, activeScene);
    const bool hoMain = mainScene && (mainScene->hiddenObject || mainScene->interactiveHo);
    for (VoScene* scene : scenes) {
        if (!scene)
            continue;
        bool wanted = sceneFlagIsOne(engine, scene, "#is_forced_to_hint_scene");
        // An inventory scene is searched when the item of the same name is picked up, not used up
        // and not switched off, but not while the main scene is a hidden-object one.
        if (!wanted && scene->inventory && !hoMain) {
            VoInventoryItem* plus = findInventoryItem(scene->name);
            const NValue* disable = disableSceneOf(engine, plus);
            wanted = plus && !(disable && roundedNonZero(*disable)) && plus->isPicked() && !plus->isUsed();
        }
        if (!wanted)
            continue;
        // The HUD element named like the scene serves as portal, so a find inside that scene is
        // shown at the HUD. The active scene needs none.
        NSceneElement* portal = scene == activeScene || !hudScene ? nullptr : hudScene->findElement(scene->name);
        queueHintPortal(hints.locations, portal, scene);
    }
    clearHintResults();
    for (;;) {
        // Zoom zones are searched to the end, but another location is opened only while no element
        // is found. If the first location gives one element and queues two zones, both zones are
        // searched and the remaining locations are not. Portals alone do not stop the search.
        NArray<ScenePortal*>* queue = hints.zoomZones.count > 0 ? &hints.zoomZones
                                      : hints.elements.count == 0 && hints.locations.count > 0 ? &hints.locations
                                                                                              : nullptr;
        if (!queue)
            break;
        searchHintRecord(queue->removeAt(0), false, true);
    }
    clearHintQueues();
}

void VoContent::requestHint()
{
    if (!hudScene)
        return;
    collectHints();
    HintSearch& s = hints;
    NSceneElement* r = nullptr;
    VoInventoryItem* item = nullptr;
    bool usable = false;
    // Only the first element is considered. If it can't be used from here, the fallbacks below
    // decide.
    if (s.elements.count > 0) {
        NSceneElement* first = s.elements[0];
        VoSceneHo* ho = VoSceneHo::of(activeScene);
        if (first->scene == activeScene || first->scene == hudScene) {
            r = first;
            item = s.items[0];
            usable = true;
        } else if (!(ho && activeScene->zoomZone && ho->active)) {
            // A target in another scene is reached by using its item from
            // the bar.
            NValue* linked = first->getProperty("inventory_item", false);
            VoInventoryItem* it = linked && linked->kind == NVALUE_ITEM ? linked->as<VoInventoryItem>() : nullptr;
            // Without a linked item, the item named like the element's scene is tried, which is
            // how a plus item's scene leads back to its item.
            if (!it && first->scene)
                it = findInventoryItem(first->scene->name);
            const NValue* disable = it && it->kind == kPlusKind ? disableSceneOf(engine, it) : nullptr;
            if (it && it->isPicked() && !(disable && disable->isNumber() && disable->number == 1)) {
                item = it;
                usable = true;
            }
        }
    }
    VoScriptTask* task = nullptr;
    VoScene *targetLocation = nullptr, *targetScene = nullptr;
    bool elsewhere = false;
    // The fallbacks in order: a task, a portal found directly, then a portal towards another place
    // together with its location and target from the same index.
    if (!usable) {
        if (s.tasks.count > 0) {
            task = s.tasks[0];
        } else if (s.directPortals > 0) {
            r = s.portals[0];
        } else if (s.portals.count > 0) {
            r = s.portals[0];
            targetLocation = s.portalLocations[0];
            targetScene = s.portalTargets[0];
            elsewhere = true;
        }
    }
    publishHint(r, item, task, elsewhere, targetLocation, targetScene);
}

// Writes the result as a code in the shown cell: 1 for something to point at here, 2 for a place
// elsewhere, 3 for a task. With nothing to show the 0 from collectHints stays.
void VoContent::publishHint(NSceneElement* r, VoInventoryItem* item, VoScriptTask* task, bool elsewhere,
                            VoScene* targetLocation, VoScene* targetScene)
{
    HintCells& h = hintCells;
    if (task) {
        setCellPointer(h.element, NVALUE_TASK, task);
        setCell(h.shown, 3);
        return;
    }
    if (!r && !item)
        return;
    if (r) {
        setCellPointer(h.element, NVALUE_ELEMENT, r);
        float cx, cy, sc;
        cameraOf(r->scene, &cx, &cy, &sc);
        const float hw = screenHalfWidth, hh = screenHalfHeight, ox = screenOffsetX;
        // Subtracts the left edge of the camera's view. With a half width of 512, no offset and
        // the camera centred at scale 2, the edge is 0 + 512 - 256 = 256, so an element at 600
        // gives 344.
        setCell(h.x, numberOr0(r->x) - ((cx - hw) / sc + hw - (ox + hw) / sc));
        setCell(h.y, numberOr0(r->y) - ((cy - hh) / sc + hh - hh / sc));
        const VoSceneElementHoInfo* record = r->hoInfo;
        // The second element is the record's partner, or the take target when there is no partner
        // or it is the element itself.
        NSceneElement* second = record && record->partner && record->partner != r ? record->partner : r->takeTarget;
        setCellPointer(h.element2, NVALUE_ELEMENT, second);
    }
    int shown = elsewhere ? 2 : 1;
    if (elsewhere && r && r->name && std::strncmp(r->name, "zz_", 3) == 0)
        shown = 1;
    if (shown == 2) {
        // A target inside the main scene needs no journey. Otherwise the target is raised to the
        // scene just below the root, so a zoom zone is reported as its location, unless that is
        // the active scene.
        if (descendsFrom(targetLocation, mainScene) && mainScene) {
            shown = 1;
        } else {
            VoScene* top = targetLocation;
            while (top && top->parent && top->parent != rootScene)
                top = top->parent;
            if (top && top != activeScene)
                targetLocation = top;
        }
    }
    setCell(h.shown, static_cast<float>(shown));
    if (shown == 2) {
        setCellPointer(h.scene, NVALUE_SCENE, targetLocation);
        if (targetScene)
            setCellPointer(h.scene2, NVALUE_SCENE, targetScene);
    }
    if (shown == 1 && item)
        setCellPointer(h.elementItem, NVALUE_ITEM, item);
}

// Searches the active scene and its zoom zones, never other locations, and publishes in cells
// separate from the normal hint's.
void VoContent::requestGlitterHint()
{
    if (!hudScene)
        return;
    HintCells& h = hintCells;
    setCell(h.forGlitter, 1);
    clearCell(h.glitterElement);
    if (!activeScene)
        return;
    clearHintResults();
    clearHintQueues();
    ScenePortal* start = new ScenePortal();
    start->scene = activeScene;
    searchHintRecord(start, true, true);
    while (hints.zoomZones.count > 0)
        searchHintRecord(hints.zoomZones.swapRemove(0), true, true);
    NSceneElement* choice = nullptr;
    if (hints.elements.count > 0) {
        // Never the same place twice in a row when there is a choice.
        int i = randomIndex(hints.elements.count);
        // The loop can end because addHintCandidate lists an element once, so two entries always
        // differ.
        while (hints.elements.count > 1 && hints.elements[i] == hints.lastGlitter)
            i = randomIndex(hints.elements.count);
        choice = hints.elements[i];
    } else if (hints.portals.count > 0) {
        choice = hints.portals[randomIndex(hints.portals.count)];
    }
    // Stored even when null, so after an empty search any place may be chosen again.
    hints.lastGlitter = choice;
    clearHintQueues();
    if (!choice)
        return;
    setCellPointer(h.glitterElement, NVALUE_ELEMENT, choice);
    float cx, cy, sc;
    cameraOf(choice->scene, &cx, &cy, &sc);
    const float hw = screenHalfWidth, hh = screenHalfHeight, ox = screenOffsetX;
    // The screen offset enters unscaled here, scaled in the hint request.
    setCell(h.glitterX, numberOr0(choice->x) - ((cx - hw) / sc + hw - ox - hw / sc));
    setCell(h.glitterY, numberOr0(choice->y) - ((cy - hh) / sc + hh - hh / sc));
}

// The root script names a location and gets 0 back when something is left to do there, or -1 when
// nothing is or no such scene exists. It uses the same lists as the hints and overwrites their
// last results.
void VoContent::checkLocationTasks()
{
    VoScript* root = rootScene ? rootScene->script : nullptr;
    if (!root)
        return;
    VoScriptVariable* nameVar = root->findVariable("##check_location_name");
    const NValue* name = nameVar ? nameVar->value : nullptr;
    VoScene* location =
        name && name->isString() && name->string ? findScene(engine->intern(name->string)) : nullptr;
    clearHintResults();
    clearHintQueues();
    if (location) {
        ScenePortal* start = new ScenePortal();
        start->scene = location;
        searchHintRecord(start, false, false);
        drainHintZoomZones();
        while (hints.elements.count == 0 && hints.locations.count > 0) {
            ScenePortal* record = hints.locations.swapRemove(0);
            // Only what lies within the location counts for it.
            if (!record || !descendsFrom(record->scene, location)) {
                // A record refused here never reaches searchHintRecord, so it has to be deleted on
                // the spot.
                delete record;
                continue;
            }
            searchHintRecord(record, false, false);
            drainHintZoomZones();
        }
        // A portal or open item alone also means work left, so it is copied to the element list
        // that the state is read from.
        if (hints.elements.count == 0 && hints.portals.count > 0) {
            hints.elements.append(hints.portals[0]);
            hints.items.append(nullptr);
        }
    }
    clearHintQueues();
    if (VoScriptVariable* state = root->findVariable("##location_tasks_state"))
        state->value->setNumber(hints.elements.count > 0 ? 0.0f : -1.0f);
}

// Stops at the first element, since its caller needs only a yes or no. Zones left over are freed
// by clearHintQueues.
void VoContent::drainHintZoomZones()
{
    while (hints.elements.count == 0 && hints.zoomZones.count > 0)
        searchHintRecord(hints.zoomZones.swapRemove(0), false, true);
}
