// The group item: its group of the inventory scene checked against its
// root at set-up, the members' pictures held with the item's textures, the
// root placed and scaled into the slot every tick, and the group drawn by
// the inventory scene.

#include "VoGroupInventoryItem.h"

#include "NSceneElement.h"
#include "VoConfiguration.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoRenderable.h"
#include "VoScene.h"

#include <cstdio>

namespace {
// game.cfg "hud.inventory.upscale_size", read once per process: the first
// group item to lay out fixes it.
float upscaleSize(const VoContent* content)
{
    static float size = -1;
    if (size < 0) {
        const VoConfiguration* cfg = content && content->engine ? content->engine->gameConfig : nullptr;
        size = cfg ? cfg->getFloat("hud.inventory.upscale_size", 0.3f) : 0.3f;
        if (size < 0)
            size = 0;
    }
    return size;
}

void lockMember(NSceneElement* e, bool lock)
{
    if (!e || !e->content || e->contentSource)
        return;
    if (lock)
        e->content->lock();
    else
        e->content->unlock();
}
}  // namespace

VoGroupInventoryItem::~VoGroupInventoryItem()
{
    unlockTextures();
}

bool VoGroupInventoryItem::isLinkedTo(const NSceneElement* root, const NSceneElement* element)
{
    // A parent loop in bad data ends the climb: no scene holds this many.
    int steps = 0;
    for (const NSceneElement* e = element; e && steps < 100000; e = e->parent, steps++)
        if (e == root)
            return true;
    return false;
}

void VoGroupInventoryItem::sortGroupByDepth(NSceneGroup* group)
{
    if (!group)
        return;
    NArray<NSceneElement*>& m = group->members;
    for (int i = 1; i < m.count; i++) {
        NSceneElement* e = m[i];
        const float z = e ? e->worldDepth : 0;
        int j = i - 1;
        while (j >= 0 && (m[j] ? m[j]->worldDepth : 0) > z) {
            m[j + 1] = m[j];
            j--;
        }
        m[j + 1] = e;
    }
}

void VoGroupInventoryItem::setupIcons()
{
    VoInventoryItem::setupIcons();
    VoScene* inventory = content ? content->inventoryScene : nullptr;
    if (!inventory || !name)
        return;
    NSceneGroup* group = inventory->findGroupInterned(name);
    if (!group)
        return;
    char rootName[300];
    std::snprintf(rootName, sizeof rootName, "%s_root", name);
    const char* interned = content->engine->intern(rootName);
    NSceneElement* root = nullptr;
    for (NSceneElement* e : group->members)
        if (e && e->name == interned)
            root = e;
    if (!root) {
        content->engine->log("ERROR: Inventory group item %s: Missing element %s_root in group %s", name, name,
                             name);
        return;
    }
    for (NSceneElement* e : group->members) {
        if (!e || isLinkedTo(root, e))
            continue;
        content->engine->log("ERROR: Inventory group item %s: Element %s mora biti linkovan za root element u "
                             "grupi ili neki drugi plen koji je linkovan za root",
                             name, e->name ? e->name : "");
        return;
    }
    roots.append(root);
    groups.append(group);
}

void VoGroupInventoryItem::lockTextures()
{
    if (membersLocked)
        return;
    VoInventoryItem::lockTextures();
    for (NSceneGroup* g : groups)
        for (NSceneElement* e : g->members)
            lockMember(e, true);
    membersLocked = true;
}

void VoGroupInventoryItem::unlockTextures()
{
    if (!membersLocked)
        return;
    VoInventoryItem::unlockTextures();
    for (NSceneGroup* g : groups)
        for (NSceneElement* e : g->members)
            lockMember(e, false);
    membersLocked = false;
}

void VoGroupInventoryItem::layoutInBar()
{
    // The base asks for the lock while its own flag is clear; ours says.
    if (setUp && !membersLocked)
        lockTextures();
    VoInventoryItem::layoutInBar();
    const float u = upscaleSize(content);
    for (NSceneGroup* g : groups)
        sortGroupByDepth(g);
    if (!content || !content->inventoryScene)
        return;
    const float grow = 1 + (upscale > 0 ? upscale : 0) * u;
    const float cx = rect[0] + rect[2] * 0.5f, cy = rect[1] + rect[3] * 0.5f;
    for (NSceneElement* root : roots) {
        root->x.setNumber(cx);
        root->y.setNumber(cy);
        if (root->baseWidth > 0)
            root->sx.setNumber(rect[2] / root->baseWidth * grow);
        if (root->baseHeight > 0)
            root->sy.setNumber(rect[3] / root->baseHeight * grow);
    }
    // The members' hover highlight follows the item's grow.
    const float hover = upscale < 0 ? 0 : upscale > 1 ? 1 : upscale;
    for (NSceneGroup* g : groups)
        for (NSceneElement* e : g->members)
            if (e)
                e->hoverAlpha = hover;
}

void VoGroupInventoryItem::draw(float)
{
    VoScene* inventory = content ? content->inventoryScene : nullptr;
    if (!inventory || groups.count == 0)
        return;
    inventory->draw(alpha * alphaFactor, groups[0], false);
}
