// The particle commands: "particles" gives an element a looping effect
// (the one it had fades out), "emit" starts a one-shot effect owned by the
// content, "pre_emit" runs an element's emitter into full flow at once.

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoParticleSystemInstance.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommands.h"
#include "VoScriptRecords.h"

namespace {
NSceneElement* elementParam(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = script->resolve(statement->param(slot), false);
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

float numberParam(VoScript* script, VoScriptCommand* statement, int slot, float fallback)
{
    const NValue* v = script->resolve(statement->param(slot), false);
    return v && v->isNumber() ? v->number : fallback;
}

// The element an effect is copied from: an element of the particles scene
// as it is; otherwise the source of the effect it shows, when it has one.
NSceneElement* particleSource(VoScript* script, NSceneElement* given)
{
    VoScene* particlesScene = script->content ? script->content->particlesScene : nullptr;
    if (given->scene && given->scene == particlesScene)
        return given;
    if (given->emitter && given->emitter->emitter)
        return given->emitter->emitter;
    return given;
}
}  // namespace

void commandParticles(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* owner = elementParam(script, statement, 0);
    if (!owner)
        return;
    owner->saveFlag = 1;
    NSceneElement* given = elementParam(script, statement, 1);
    if (!given)
        return;
    owner->setParticleEffect(particleSource(script, given), numberParam(script, statement, 2, 50));
}

void commandEmit(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* source = elementParam(script, statement, 0);
    if (!source)
        return;
    source->saveFlag = 1;
    NSceneElement* at = elementParam(script, statement, 1);
    if (!at || !source->particleSystem)
        return;
    VoParticlePools* pools = VoParticlePools::of(source);
    VoParticleSystemInstance* in = pools->takeInstance();
    in->start(source, false, script->scene, nullptr, at->world.x + numberParam(script, statement, 2, 0),
              at->world.y + numberParam(script, statement, 3, 0));
    if (!in->running) {
        pools->giveBack(in);
        return;
    }
    pools->runningEffects.append(in);
}

void commandPreEmit(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = elementParam(script, statement, 0);
    if (!e)
        return;
    e->saveFlag = 1;
    if (e->emitter && e->emitter->emitter)
        e->emitter->preEmit();
}
