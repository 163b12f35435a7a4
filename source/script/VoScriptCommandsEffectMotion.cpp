// The script commands that make the value effects ("effect_move",
// "effect_rotate", "effect_rotate_to", "effect_rotate_around", "effect_tick",
// "effect_wobble"): parameters read once, as the command runs.

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoEffectMotion.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommands.h"
#include "VoScriptRecords.h"

namespace {
NValue* slotAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    return slot >= 0 && slot < statement->parameterCount() ? script->resolve(statement->param(slot), false) : nullptr;
}

// A missing or non-number parameter counts as fallback.
float numberAt(VoScript* script, VoScriptCommand* statement, int slot, float fallback = 0)
{
    const NValue* v = slotAt(script, statement, slot);
    return v && v->isNumber() ? v->number : fallback;
}

uint32_t stepsAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    return effectStepsFromSeconds(numberAt(script, statement, slot));
}

// The element every effect command works on; its save flag is set so the
// scene's save keeps the pose the effect leaves.
NSceneElement* effectElement(VoScript* script, VoScriptCommand* statement)
{
    const NValue* v = slotAt(script, statement, 0);
    if (!v || v->kind != NVALUE_ELEMENT || !v->pointer)
        return nullptr;
    NSceneElement* e = v->as<NSceneElement>();
    e->saveFlag = 1;
    return e;
}

int roundIndex(VoScript* script, NValue* v)
{
    const NValue* n = script->resolve(v, false);
    return n && n->isNumber() ? roundToInt(n->number) : 0;
}

// Where the tick writes, kept as the variable or the array and index rather
// than a pointer into the cell.
VoEffectTickTarget tickTarget(VoScript* script, VoScriptCommand* statement)
{
    VoEffectTickTarget t;
    t.script = script;
    NValue* slot = statement->parameterCount() > 0 ? statement->param(0) : nullptr;
    if (!slot)
        return t;
    if (slot->kind == NVALUE_VARIABLE && slot->pointer) {
        t.variable = slot->as<VoScriptVariable>();
        return t;
    }
    if (slot->kind == NVALUE_INDEXING && slot->pointer) {
        NValueIndexing* ix = slot->as<NValueIndexing>();
        t.arrayHolder = script->resolve(&ix->base, false);
        t.index = roundIndex(script, &ix->first);
        if (ix->second)
            t.index = t.index * 10 + roundIndex(script, ix->second);
        return t;
    }
    t.reference = slot;
    return t;
}

// The first element of the scene: the tick needs one to belong to, and a
// scene without elements gives an effect without one.
NSceneElement* firstElement(VoScene* scene)
{
    if (!scene)
        return nullptr;
    for (NSceneElement* e : scene->mainGroup.members)
        if (e)
            return e;
    return nullptr;
}
}  // namespace

void commandEffectMove(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e)
        return;
    VoEffect* fx = new VoEffectMove(e, numberAt(script, statement, 1), numberAt(script, statement, 2),
                                    numberAt(script, statement, 3), stepsAt(script, statement, 4));
    bindEffectCommand(fx, 5, script, statement);
}

void commandEffectRotate(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e)
        return;
    bindEffectCommand(new VoEffectRotate(e, numberAt(script, statement, 1), stepsAt(script, statement, 2)), 3, script,
                      statement);
}

void commandEffectRotateTo(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e)
        return;
    VoEffect* fx = new VoEffectRotateTo(e, numberAt(script, statement, 1), numberAt(script, statement, 2) > 0,
                                        stepsAt(script, statement, 3));
    bindEffectCommand(fx, 4, script, statement);
}

void commandEffectRotateAround(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e)
        return;
    VoEffect* fx = new VoEffectRotateAround(e, numberAt(script, statement, 1), numberAt(script, statement, 2),
                                            numberAt(script, statement, 3), numberAt(script, statement, 4) == 1,
                                            stepsAt(script, statement, 5));
    bindEffectCommand(fx, 6, script, statement);
}

void commandEffectTick(VoScript* script, VoScriptCommand* statement)
{
    if (!script->scene)
        return;
    const float seconds = numberAt(script, statement, 2);
    const uint32_t steps = effectStepsFromSeconds(seconds > 0 ? seconds : 0.01f);
    VoEffect* fx = new VoEffectTick(firstElement(script->scene), tickTarget(script, statement),
                                    numberAt(script, statement, 1), steps);
    bindEffectCommand(fx, 3, script, statement);
}

void commandEffectWobble(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e || !script->scene)
        return;
    // No common set-up: no id published, nothing superseded, no callbacks.
    VoEffect* fx = new VoEffectWobble(e, numberAt(script, statement, 1), numberAt(script, statement, 2));
    fx->script = script;
    script->scene->effects.append(fx);
}
