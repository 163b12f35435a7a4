// The particle steps of figures whose template is a ".particles" emitter:
// the definition held, the figure's own looping instance started at the
// bind, moved to the figure, restarted and stepped each tick, drawn, and
// given back to the content's free list once it has stopped.

#include "VoFigure.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoParticleSystem.h"
#include "VoParticleSystemInstance.h"
#include "VoResourceManager.h"

namespace {
float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}
}  // namespace

void VoFigure::holdDefinition()
{
    if (!element->particleSystem || !theEngine || !theEngine->resources)
        return;
    heldDefinition = element->particleSystem;
    theEngine->resources->acquire(heldDefinition);
}

void VoFigure::startParticles()
{
    particleInstance = VoParticlePools::of(element)->takeInstance();
    particleInstance->start(element, true, scene, nullptr, 0, 0);
    ownParticles = 1;
}

void VoFigure::updateParticles()
{
    VoParticleSystemInstance* in = ownParticles ? particleInstance : nullptr;
    if (!in)
        return;
    // The template's alpha is the particles' alpha: a hidden template
    // would show none.
    element->visible = 1;
    if (!in->running) {
        in->start(element, true, scene, nullptr, 0, 0);
        // Born where the figure stands, not at the start's origin.
        in->emitterOffsetX = x;
        in->emitterOffsetY = y;
        if (num(element->emission) > 0.5f)
            in->preEmit();
    }
    in->emitterOffsetX = x;
    in->emitterOffsetY = y;
    in->update(animating ? roundToInt(num(element->emission) * 2) : 0);
    if (!in->alive())
        giveBackParticles();
}

void VoFigure::drawParticles(float alphaFactor)
{
    VoParticleSystemInstance* in = ownParticles ? particleInstance : nullptr;
    if (!in || !in->inUse)
        return;
    in->emitterOffsetX = x;
    in->emitterOffsetY = y;
    if (in->running)
        in->draw(num(element->alpha) * alphaFactor);
}

void VoFigure::giveBackParticles()
{
    // Only ever to the free list it came from, and forgotten at once, so no
    // later tick or frame reaches a recycled instance.
    if (particleInstance && particleInstance->pools)
        particleInstance->pools->giveBack(particleInstance);
    particleInstance = nullptr;
    ownParticles = 0;
}
