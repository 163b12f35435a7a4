// The particles of a hidden-object disappearance: the five dissolve
// systems of the content's particles scene, which a shrinking object carries
// and a dissolving one trails along its edge, and their end with the flight.

#include "VoSceneHo.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoParticleSystemInstance.h"
#include "VoSceneElementHoInfo.h"

#include <cmath>

namespace {
const char* const kDissolveSystems[5] = {"ho_dissolve", "ho_dissolve2", "ho_dissolve3", "ho_dissolve4",
                                         "ho_dissolve5"};
}  // namespace

void VoSceneHo::startDissolveEffects(VoSceneElementHoInfo* r, NSceneElement* attachedTo)
{
    if (!r || !content)
        return;
    // A missing system starts nothing.
    for (int i = 0; i < 5; i++) {
        VoParticleSystemInstance::stopHeld(r->dissolveEffects[i]);
        r->dissolveEffects[i] = content->startContentEffect(kDissolveSystems[i], true, this, attachedTo, 0, 0);
    }
}

void VoSceneHo::followDissolveEdge(VoSceneElementHoInfo* r, const VoSceneElementHoInfo* flight)
{
    if (!r || !flight)
        return;
    const float height = flight->boxBottom - flight->boxTop;
    for (VoParticleSystemInstance* d : r->dissolveEffects) {
        if (!d || !d->inUse)
            continue;
        d->emitterOffsetX = flight->boxLeft + flight->dissolveProgress;
        d->emitterOffsetY = (flight->boxTop + flight->boxBottom) * 0.5f;
        d->limitY = (flight->boxRight - flight->boxLeft) * 0.5f;
        d->emissionFactor = std::sqrt(0.2f * (height > 0 ? height : 0.0f)) * 3.5f;
    }
}

void VoSceneHo::endParticleEffects(VoSceneElementHoInfo* r)
{
    if (!r)
        return;
    for (VoParticleSystemInstance*& d : r->dissolveEffects)
        VoParticleSystemInstance::stopHeld(d);
    VoParticleSystemInstance::stopHeld(r->strikeEffect);
}
