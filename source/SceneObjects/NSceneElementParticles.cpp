// The particle part of scene elements: a ".particles" spec attaches a
// definition and an emitter; the tick starts, pre-emits, steps and returns
// the emitters; the drawing shows both the emitter and the effect fading
// out; an element going away ends every instance that refers to it.

#include "NSceneElement.h"

#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoParticleSystem.h"
#include "VoParticleSystemInstance.h"
#include "VoResourceManager.h"
#include "VoScene.h"

#include <cstring>
#include <string>

namespace {
constexpr const char kSuffix[] = ".particles";
constexpr size_t kSuffixLength = sizeof(kSuffix) - 1;

float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}
}  // namespace

void NSceneElement::attachParticles()
{
    const size_t n = spec ? std::strlen(spec) : 0;
    if (n < 11 || std::strcmp(spec + n - kSuffixLength, kSuffix) != 0)
        return;
    if (!theEngine || !theEngine->resources)
        return;
    const char* folder = theEngine->gameConfig ? theEngine->gameConfig->getText("paths.particles", "data/particles/")
                                               : "data/particles/";
    const std::string path = std::string(folder ? folder : "") + spec;
    VoParticleSystem* system = theEngine->resources->getParticleSystem(path.c_str());
    // A definition whose file was never found leaves the element without
    // particles.
    if (!system || system->fileStamp == 0)
        return;
    particleSystem = system;
    particlesAttached = 1;
    emitter = VoParticlePools::of(this)->takeInstance();
}

void NSceneElement::updateParticles()
{
    if (!visible || (scene && scene->initialising))
        return;
    VoParticlePools* pools = VoParticlePools::of(this);
    if (VoParticleSystemInstance* in = emitter) {
        if (!in->running && !in->emitter && !in->stopped) {
            in->start(this, true, scene, this, 0, 0);
            if (num(emission) > 0.5f && isActive())
                in->preEmit();
        }
        if (active.isNumber() && active.number < 0) {
            in->clear();
            active.setNumber(0);
        }
        in->update(isActive() ? roundToInt(num(emission) * 2) : 0);
        if (!in->alive()) {
            pools->giveBack(in);
            emitter = nullptr;
        }
    }
    if (VoParticleSystemInstance* in = secondEmitter) {
        in->update(1);
        in->opacityFactor = in->opacityFactor - secondEmitterShortening > 0 ? in->opacityFactor - secondEmitterShortening
                                                                            : 0.0f;
        if (!in->alive() || (secondEmitterShortening > 0 && in->opacityFactor <= 0)) {
            pools->giveBack(in);
            secondEmitter = nullptr;
        }
    }
}

void NSceneElement::drawParticles(float drawAlpha)
{
    const float a = num(alpha) * drawAlpha;
    for (VoParticleSystemInstance* in : {emitter, secondEmitter})
        if (in && in->visible && in->alive())
            in->draw(a);
}

void NSceneElement::setParticleEffect(NSceneElement* source, float fadeSeconds)
{
    VoParticlePools* pools = VoParticlePools::of(this);
    if (emitter) {
        // An effect still fading goes back first, or it would never return.
        pools->giveBack(secondEmitter);
        secondEmitter = emitter;
        emitter = nullptr;
        secondEmitter->loop = 0;
        secondEmitter->fading = 1;
        const int ticks = roundToInt(fadeSeconds * 100.0f);
        secondEmitterShortening = ticks > 0 ? 1.0f / static_cast<float>(ticks) : 0.0f;
    }
    if (!source)
        return;
    emitter = pools->takeInstance();
    emitter->start(source, true, nullptr, this, 0, 0);
}

void NSceneElement::releaseParticles()
{
    VoParticlePools* pools = VoParticlePools::of(this);
    pools->giveBack(emitter);
    pools->giveBack(secondEmitter);
    emitter = secondEmitter = nullptr;
    pools->forgetElement(this);
}
