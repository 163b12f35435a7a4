// An inventory item's "inventory_hover" particles: one instance of the
// content's particles scene per item, held by the item (not among the
// content's running effects, which always emit), following its slot and
// emitting while the hovered item glows.

#include "VoInventoryItem.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoParticleSystemInstance.h"
#include "VoScene.h"

VoInventoryItem::~VoInventoryItem()
{
    endHoverEffect();
}

void VoInventoryItem::startHoverEffect()
{
    // One an item: a second start would leak the first instance's particles
    // for as long as the item lives.
    if (hoverEffect || !content || !content->particlesScene || !content->engine)
        return;
    static const char* hoverName = nullptr;
    static uint32_t internedBy = 0;
    if (internedBy != content->engine->serial) {
        hoverName = content->engine->intern("inventory_hover");
        internedBy = content->engine->serial;
    }
    NSceneElement* source = content->particlesScene->findElementInterned(hoverName);
    if (!source || !source->particleSystem)
        return;
    hoverEffect = content->newParticleInstance();
    hoverEffect->start(source, true, content->hudScene, nullptr, 0, 0);
    hoverEffect->emitterOffsetX = rect[0] + rect[2] * 0.5f;
    hoverEffect->emitterOffsetY = rect[1] + rect[3] * 0.5f;
    if (!hoverEffect->running)
        endHoverEffect();
}

void VoInventoryItem::updateHoverEffect()
{
    VoParticleSystemInstance* in = hoverEffect;
    if (!in)
        return;
    in->emitterOffsetX = rect[0] + rect[2] * 0.5f;
    in->emitterOffsetY = rect[1] + rect[3] * 0.5f;
    in->update(glow ? 2 : 0);
    // Ended (its source went away with the particles scene): back to the
    // free list at once, never stepped again.
    if (!in->alive())
        endHoverEffect();
}

void VoInventoryItem::drawHoverEffect()
{
    const float a = alphaFactor * alpha;
    if (!hoverEffect || !hoverEffect->visible || !(a > 0))
        return;
    hoverEffect->draw(a);
}

void VoInventoryItem::endHoverEffect()
{
    if (hoverEffect && hoverEffect->pools)
        hoverEffect->pools->giveBack(hoverEffect);
    hoverEffect = nullptr;
}
