// The content's particle effects: the pre-filled free lists, the running
// effects that belong to no element (one-shot "emit"s, picking sparkles),
// the over-click punishment effect and the scene hook that draws a scene's
// share of the running effects.

#include "VoContent.h"

#include "NSceneElement.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoEngine.h"

VoParticleSystemInstance* VoContent::newParticleInstance()
{
    return particles.takeInstance();
}

// The caller owns the result: it is put on no list, so the caller has to update, draw and give it
// back, as the picking flights do. Null comes back for an unknown element, for one without a
// particle system, and when the start leaves the instance not running; in that last case the
// instance is returned at once.
VoParticleSystemInstance* VoContent::startHeldEffect(const char* elementName, bool loop, VoScene* scene,
                                                    NSceneElement* owner, float x, float y)
{
    NSceneElement* source = particlesScene ? particlesScene->findElement(elementName) : nullptr;
    if (!source || !source->particleSystem)
        return nullptr;
    VoParticleSystemInstance* in = newParticleInstance();
    in->start(source, loop, scene, owner, x, y);
    if (!in->running) {
        particles.giveBack(in);
        return nullptr;
    }
    return in;
}

// Starts like startHeldEffect, but the running list takes over the stepping. Callers may keep the
// pointer to stop the effect early, as a picking flight does.
VoParticleSystemInstance* VoContent::startContentEffect(const char* elementName, bool loop, VoScene* scene,
                                                       NSceneElement* owner, float x, float y)
{
    VoParticleSystemInstance* in = startHeldEffect(elementName, loop, scene, owner, x, y);
    if (in)
        particles.runningEffects.append(in);
    return in;
}

void VoContent::updateParticleEffects()
{
    particles.updateRunningEffects();
}

void VoContent::prefillParticles()
{
    particles.prefill(100, 1000);
}

void VoContent::startPunishmentEffect()
{
    if (!particlesScene || !engine)
        return;
    NSceneElement* source = particlesScene->findElement("ho_punishment");
    if (!source || !source->particleSystem)
        return;
    // Held outside the running list, so updatePunishmentEffect and drawPunishmentEffect have to
    // drive it.
    punishmentEffect = newParticleInstance();
    punishmentEffect->start(source, true, hudScene, nullptr, 0, 0);
}

void VoContent::updatePunishmentEffect()
{
    VoParticleSystemInstance* e = punishmentEffect;
    if (!e || !e->inUse)
        return;
    // Moved before the update, so this tick's step already uses the new pointer position.
    e->emitterOffsetX = pointer.x;
    e->emitterOffsetY = pointer.y;
    e->update(overclickPause > 0 ? 2 : 1);
}

void VoContent::drawPunishmentEffect()
{
    if (punishmentEffect && punishmentEffect->alive())
        punishmentEffect->draw(1.0f);
}
