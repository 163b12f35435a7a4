// The plus item: its state pictures and their lock, the hold on its own
// scene's and the overlay scene's pictures, the state shown each tick, its
// drawing between the overlay figures, its properties and its click.

#include "VoPlusInventoryItem.h"

#include "KGraphic.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoRenderable.h"
#include "VoResourceManager.h"
#include "VoSaveArchive.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoTexture.h"

#include <cstdio>
#include <cstring>

namespace {
bool nonZero(const NValue& v)
{
    return v.isNumber() && v.number != 0;
}

float numberOf(const NValue& v)
{
    return v.isNumber() ? v.number : 0;
}

VoResourceManager* managerOf(const VoContent* content)
{
    return content && content->engine ? content->engine->resources : nullptr;
}
}  // namespace

VoPlusInventoryItem::~VoPlusInventoryItem()
{
    unlockTextures();
}

void VoPlusInventoryItem::setupIcons()
{
    setUp = true;
}

void VoPlusInventoryItem::statePath(int n, char* out, int size) const
{
    const char* folder = content && content->folder ? content->folder : "";
    const char* path = content ? content->inventorySettings.iconPath : "";
    std::snprintf(out, static_cast<size_t>(size), "data/%s/%s%s_s%.2d.png", folder, path, name ? name : "", n);
}

void VoPlusInventoryItem::lockTextures()
{
    VoResourceManager* m = managerOf(content);
    if (locked || isUsed() || !m)
        return;
    if (!picturesHeld) {
        // The hover particles start with the pictures: once, not on every
        // retry of the overlay.
        startHoverEffect();
        char path[600];
        for (int n = 1; n <= states.count; n++) {
            statePath(n, path, sizeof path);
            VoTexture* t = content->engine->getTexture(path, true);
            m->acquire(t);
            if (!t || !t->picture) {
                m->release(t);
                continue;
            }
            if (stateTextures.count == 0)
                icon = t;
            stateTextures.append(t);
        }
        // Without states, or with none of their pictures, the base icon.
        if (stateTextures.count == 0) {
            iconPath(path, sizeof path);
            icon = content->engine->getTexture(path, true);
            m->acquire(icon);
            iconHeld = true;
        }
        picturesHeld = true;
    }
    overlayScene = content->findScene(content->engine->intern("inventory_plus"));
    overlayRoot = overlayScene ? overlayScene->findElement("ROOT") : nullptr;
    if (!overlayRoot)
        return;
    holdScenePictures(overlayScene);
    holdScenePictures(itemScene);
    locked = true;
    texturesLocked = true;
    updateSlotScale();
    buildOverlayFigures();
}

void VoPlusInventoryItem::updateSlotScale()
{
    if (!overlayRoot)
        return;
    // A slot without a size yet (the first lock comes before the first
    // layout) counts as the overlay's own size: no division by zero.
    const float w = overlayRoot->baseWidth * (overlayRoot->sx.isNumber() ? overlayRoot->sx.number : 1);
    const float h = overlayRoot->baseHeight * (overlayRoot->sy.isNumber() ? overlayRoot->sy.number : 1);
    const float rw = rect[2], rh = rect[3];
    scaleX = rw > 0 && w > 0 ? w / rw : 1;
    scaleY = rh > 0 && h > 0 ? h / rh : 1;
}

void VoPlusInventoryItem::unlockTextures()
{
    // Pictures held without an overlay (never locked) go back too: a used
    // item keeps nothing.
    if (picturesHeld) {
        VoResourceManager* m = managerOf(content);
        if (m) {
            for (VoTexture* t : stateTextures)
                m->release(t);
            if (iconHeld)
                m->release(icon);
        }
        stateTextures.count = 0;
        iconHeld = false;
        picturesHeld = false;
        endHoverEffect();
    }
    if (!locked)
        return;
    releaseScenePictures();
    deleteOverlayFigures();
    locked = false;
    texturesLocked = false;
}

void VoPlusInventoryItem::holdScenePictures(VoScene* scene)
{
    VoResourceManager* m = managerOf(content);
    if (!scene || !m)
        return;
    NArray<const char*> names;
    for (NSceneElement* e : scene->mainGroup.members)
        if (e && e->content && !e->contentSource)
            e->content->collectResourceNames(names);
    for (const char* n : names)
        if (VoResource* r = m->find(n)) {
            m->acquire(r);
            scenePictures.append(r);
        }
}

void VoPlusInventoryItem::releaseScenePictures()
{
    VoResourceManager* m = managerOf(content);
    if (m)
        for (VoResource* r : scenePictures)
            m->release(r);
    scenePictures.count = 0;
}

void VoPlusInventoryItem::bindSceneCells()
{
    VoScript* s = itemScene ? itemScene->script : nullptr;
    if (s == boundScript)
        return;
    boundScript = s;
    thisItemCell = nullptr;
    alwaysCheck = nullptr;
    if (!s)
        return;
    VoScriptVariable* v = s->findVariable("#this_item");
    thisItemCell = v ? v->value : nullptr;
    alwaysCheck = s->findFunction("always_check");
}

void VoPlusInventoryItem::layoutInBar()
{
    if (isUsed())
        return;
    hoverPointer.setNumber(sceneDisabled() ? plainPointer : plusPointer);
    bindSceneCells();
    if (thisItemCell)
        thisItemCell->setPointer(NVALUE_ITEM, this);
    VoInventoryItem::layoutInBar();
    isPlus.setNumber(1);
    layoutCalls++;
    // The slot has its size from the first layout on, after the first lock.
    if (locked)
        updateSlotScale();
    if (!templateDisabled())
        updateOverlayFigures();
    if (states.count > 0) {
        const int last = stateTextures.count - 1;
        int index = static_cast<int>(numberOf(state));
        index = index > last ? last : index;
        stateIndex = index < 0 ? 0 : index;
        // With no picture loaded the base icon shows.
        if (stateTextures.count > 0)
            icon = stateTextures[stateIndex];
    }
    if (layoutCalls % 10 == 0 && alwaysCheck && (alwaysCheck->body() || alwaysCheck->nativeCallback))
        alwaysCheck->call(true, nullptr);
}

void VoPlusInventoryItem::draw(float factor)
{
    if (!locked)
        return;
    const float s = 1 + upscale * factor;
    const float cx = rect[0] + rect[2] * 0.5f, cy = rect[1] + rect[3] * 0.5f;
    const float a = alphaFactor * alpha;
    const bool overlay = !templateDisabled();
    if (overlay)
        drawOverlayFigure(backFigure, cx, cy, s, a);
    if (content && content->engine)
        content->engine->endBatch();
    VoInventoryItem::draw(factor);
    if (overlay)
        drawOverlayFigure(markedActive() ? frontActiveFigure : frontInactiveFigure, cx, cy, s, a);
}

NValue* VoPlusInventoryItem::getProperty(const char* propertyName)
{
    struct Row {
        const char* name;
        NValue VoPlusInventoryItem::*member;
    };
    static const Row kRows[] = {
        {"state", &VoPlusInventoryItem::state},
        {"mark_active", &VoPlusInventoryItem::markActive},
        {"is_plus", &VoPlusInventoryItem::isPlus},
        {"disable_scene", &VoPlusInventoryItem::disableScene},
        {"disable_template", &VoPlusInventoryItem::disableTemplate},
    };
    if (!propertyName)
        return nullptr;
    for (const Row& r : kRows)
        if (std::strcmp(propertyName, r.name) == 0)
            return &(this->*r.member);
    return VoInventoryItem::getProperty(propertyName);
}

bool VoPlusInventoryItem::serialize(VoSaveArchive* archive)
{
    if (archive->version >= 10) {
        NValue* const values[] = {&state, &markActive, &disableScene, &disableTemplate};
        for (NValue* v : values)
            if (!archive->serializeValue(v))
                return false;
    }
    return VoInventoryItem::serialize(archive);
}

void VoPlusInventoryItem::listResources(NArray<const char*>& names)
{
    if (!content || !content->engine)
        return;
    if (states.count == 0) {
        VoInventoryItem::listResources(names);
        return;
    }
    char path[600];
    for (int32_t s : states) {
        statePath(s, path, sizeof path);
        names.addUnique(content->engine->intern(path));
    }
}

void VoPlusInventoryItem::onClick()
{
    if (!content)
        return;
    content->heldItem = nullptr;
    bindSceneCells();
    if (boundScript) {
        VoScriptFunction* f = boundScript->findFunction("on_click_item");
        if (f && (f->body() || f->nativeCallback))
            f->call(true, nullptr);
    }
    if (itemScene)
        content->openZoomZone(itemScene, nullptr);
}

bool VoPlusInventoryItem::sceneDisabled() const
{
    return nonZero(disableScene);
}

bool VoPlusInventoryItem::templateDisabled() const
{
    return nonZero(disableTemplate);
}

bool VoPlusInventoryItem::markedActive() const
{
    return nonZero(markActive);
}
