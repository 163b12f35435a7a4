// The content's side of the hint pass: what the event handlers report while
// a scene's top block runs for the hint search (candidates, portals towards
// them) and the queues of scenes still to search. The search that drives
// them is the hint request's own.

#include "VoContent.h"

#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoScene.h"

namespace {
// The location an element lies in: its scene when that is a top-level
// location, else the scene's parent.
VoScene* locationOf(const NSceneElement* e)
{
    VoScene* s = e ? e->scene : nullptr;
    if (!s)
        return nullptr;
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

int VoContent::addHintCandidate(NSceneElement* element, VoInventoryItem* item)
{
    NSceneElement* portal = hints.current ? hints.current->portal : nullptr;
    NSceneElement* q = portal ? portal : element;
    if (!q)
        return 0;
    // A report without an element (a task's own hint) lies where the search
    // is.
    VoScene* where = element ? locationOf(element) : nullptr;
    if (!element && hints.current && hints.current->scene) {
        VoScene* s = hints.current->scene;
        where = s->location || !s->parent ? s : s->parent;
    }
    if (q->portalScene || locationOf(q) != where) {
        // The three lists stay parallel: a portal is listed once, with the
        // first target found behind it.
        if (indexOf(hints.portals, q) < 0) {
            hints.portals.append(q);
            hints.portalLocations.append(where);
            hints.portalTargets.append(q->portalScene);
        }
        return 2;
    }
    if (q->scene != activeScene && q->scene != hudScene) {
        NValue* linked = q->getProperty("inventory_item", false);
        if (linked && linked->kind == NVALUE_ITEM && linked->pointer && !linked->as<VoInventoryItem>()->isPicked())
            return 1;
    }
    if (indexOf(hints.elements, q) < 0) {
        hints.elements.append(q);
        hints.items.append(item);
    }
    return 1;
}

void VoContent::queueHintPortal(NArray<ScenePortal*>& queue, NSceneElement* portal, VoScene* scene)
{
    ScenePortal* record = new ScenePortal();
    record->portal = portal;
    record->scene = scene;
    queue.append(record);
}

void VoContent::clearHintQueues()
{
    // The current record is one of the queued or visited ones.
    hints.current = nullptr;
    hints.zoomZones.deleteAll();
    hints.locations.deleteAll();
    hints.visited.deleteAll();
}
