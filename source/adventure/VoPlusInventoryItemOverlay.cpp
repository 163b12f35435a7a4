// The plus item's overlay template: the figures built from the groups
// "back", "front_inactive" and "front_active" of the "inventory_plus" scene,
// laid out relative to its "ROOT" (`placements`), ticked with the bar and
// drawn around the state picture at the slot's centre.

#include "VoPlusInventoryItem.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoFigure.h"
#include "VoScene.h"

namespace {
const char* const kGroupNames[VoPlusInventoryItem::kOverlayParts] = {"back", "front_inactive", "front_active"};

// The overlay scene is never entered, so its elements may not have been
// placed yet: a pass per level of parents places every chain (a parent
// later in the list than its child takes one more pass).
void placeElements(VoScene* scene)
{
    constexpr int kLevels = 4;
    for (int pass = 0; pass < kLevels; pass++)
        for (NSceneElement* e : scene->mainGroup.members)
            if (e)
                e->updateWorldTransform();
}

// Every node of the tree where its element stands in the overlay: the
// slot placement then moves each subtree as one, keeping its shape.
void standAtElements(VoFigure* f)
{
    if (f->element) {
        f->x = f->element->world.x;
        f->y = f->element->world.y;
    }
    for (VoFigure* c : f->children)
        standAtElements(c);
}
}  // namespace

VoFigure** VoPlusInventoryItem::overlaySlot(int which)
{
    VoFigure** const slots[kOverlayParts] = {&backFigure, &frontInactiveFigure, &frontActiveFigure};
    return which >= 0 && which < kOverlayParts ? slots[which] : nullptr;
}

void VoPlusInventoryItem::buildOverlayFigures()
{
    deleteOverlayFigures();
    if (!overlayScene || !overlayRoot || !content || !content->engine)
        return;
    placeElements(overlayScene);
    const float rootX = overlayRoot->world.x, rootY = overlayRoot->world.y;
    for (int which = 0; which < kOverlayParts; which++) {
        NSceneGroup* group = overlayScene->findGroupInterned(content->engine->intern(kGroupNames[which]));
        if (!group)
            continue;
        // A holder without a picture of its own: the group's top elements
        // hang from it, each with its children.
        VoFigure* holder = new VoFigure(overlayScene);
        for (NSceneElement* e : group->members) {
            if (!e || e->parent)
                continue;
            VoFigure* top = new VoFigure(overlayScene, e, holder);
            standAtElements(top);
            holder->addChild(top);
            Placement p;
            p.x = e->world.x - rootX;
            p.y = e->world.y - rootY;
            p.scaleX = e->world.sx;
            p.scaleY = e->world.sy;
            placements[which].append(p);
        }
        *overlaySlot(which) = holder;
        sortPlacements(which);
    }
}

void VoPlusInventoryItem::sortPlacements(int which)
{
    // Back to front as the scene draws them (the deepest first); stable, so
    // equal depths keep the group's order. Children and placements move
    // together.
    VoFigure* holder = *overlaySlot(which);
    NArray<VoFigure*>& kids = holder->children;
    NArray<Placement>& where = placements[which];
    for (int i = 1; i < kids.count; i++) {
        VoFigure* f = kids[i];
        const Placement p = where[i];
        int j = i - 1;
        while (j >= 0 && kids[j]->elementDepth < f->elementDepth) {
            kids[j + 1] = kids[j];
            where[j + 1] = where[j];
            j--;
        }
        kids[j + 1] = f;
        where[j + 1] = p;
    }
}

void VoPlusInventoryItem::updateOverlayFigures()
{
    for (int which = 0; which < kOverlayParts; which++)
        if (VoFigure* f = *overlaySlot(which))
            f->update();
}

void VoPlusInventoryItem::drawOverlayFigure(VoFigure* figure, float cx, float cy, float scale, float alphaFactor)
{
    if (!figure || !(alphaFactor > 0))
        return;
    const int which = figure == backFigure ? 0 : figure == frontInactiveFigure ? 1 : 2;
    const NArray<Placement>& where = placements[which];
    // The overlay is drawn in the slot's units: ROOT's size becomes the
    // slot's, then grows with the hover like the icon.
    const float kx = scale / scaleX, ky = scale / scaleY;
    for (int i = 0; i < figure->children.count && i < where.count; i++) {
        VoFigure* c = figure->children[i];
        const Placement& p = where[i];
        c->setX(cx + p.x * kx);
        c->setY(cy + p.y * ky);
        c->setScaleX(p.scaleX * kx);
        c->setScaleY(p.scaleY * ky);
        c->draw(alphaFactor);
    }
    if (content && content->engine)
        content->engine->endBatch();
}

void VoPlusInventoryItem::deleteOverlayFigures()
{
    for (int which = 0; which < kOverlayParts; which++) {
        VoFigure** slot = overlaySlot(which);
        delete *slot;
        *slot = nullptr;
        placements[which].count = 0;
    }
}
