// The apparatus item's drawing: the HUD's two decoration groups centred on
// its slot, behind and over its icon.

#include "VoAparatusInventoryItem.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoParticleSystemInstance.h"
#include "VoRenderable.h"
#include "VoScene.h"

namespace {
float numberOf(const NValue& v)
{
    return v.isNumber() ? v.number : 0;
}
}  // namespace

void VoAparatusInventoryItem::draw(float factor)
{
    VoScene* hud = content ? content->hudScene : nullptr;
    // Interned once per engine: the draw looks groups up by pointer only.
    static const char* backName = nullptr;
    static const char* frontName = nullptr;
    static uint32_t internedBy = 0;
    if (hud && theEngine && internedBy != theEngine->serial) {
        backName = theEngine->intern("inventory_aparatus_back");
        frontName = theEngine->intern("inventory_aparatus_front");
        internedBy = theEngine->serial;
    }
    if (hud)
        drawDecoration(hud->findGroupInterned(backName));
    VoInventoryItem::draw(factor);
    if (hud)
        drawDecoration(hud->findGroupInterned(frontName));
}

void VoAparatusInventoryItem::drawParticlesAt(NSceneElement* e, float cx, float cy, float a)
{
    // The effect is drawn around its element's place: moved to the slot for
    // this draw only, so the HUD keeps the element where it stands.
    const NValue savedX = e->absX, savedY = e->absY;
    const float worldX = e->world.x, worldY = e->world.y;
    e->absX.setNumber(cx);
    e->absY.setNumber(cy);
    e->world.x = cx;
    e->world.y = cy;
    for (VoParticleSystemInstance* in : {e->emitter, e->secondEmitter})
        if (in && in->alive())
            in->draw(a);
    e->absX = savedX;
    e->absY = savedY;
    e->world.x = worldX;
    e->world.y = worldY;
    if (theEngine)
        theEngine->endBatch();
}

void VoAparatusInventoryItem::drawDecoration(NSceneGroup* group)
{
    const float a = alphaFactor * alpha;
    if (!group || !(a > 0))
        return;
    const float cx = rect[0] + rect[2] * 0.5f, cy = rect[1] + rect[3] * 0.5f;
    for (NSceneElement* e : group->members) {
        if (!e || !e->content)
            continue;
        if (e->particleSystem) {
            drawParticlesAt(e, cx, cy, a);
            continue;
        }
        const float hw = numberOf(e->worldW) * 0.5f, hh = numberOf(e->worldH) * 0.5f;
        const float corners[8] = {cx - hw, cy - hh, cx + hw, cy - hh, cx + hw, cy + hh, cx - hw, cy + hh};
        float source[4];
        e->content->getSourceRect(roundToInt(e->time), source, false);
        e->drawQuad(e->content, a, corners, source);
    }
}
