// The script commands that make the drawing effects ("effect_gradient",
// "effect_stretch", "effect_sand", "effect_blackhole", "effect_brush",
// "effect_changepage", "effect_rope"): parameters and defaults, then the
// common set-up.

#include "NSceneElement.h"
#include "VoEffectDraw.h"
#include "VoRenderable.h"
#include "VoScript.h"
#include "VoScriptCommands.h"
#include "VoScriptRecords.h"
#include "VoTexture.h"

#include <cmath>

namespace {
// Builds drawing effects from a statement's parameters and hands them to bindEffectCommand, which
// takes over the object, publishes its id and reads the callbacks from the slot it is told. Slot 0
// is the element to work on, and its save flag is set before the other parameters are checked, so
// a command that then makes nothing has still marked it. Effects that can fail to set up are asked
// through ready() and deleted here, before they are bound.
constexpr float kColourScale = 1.0f / 255.0f;

// A slot outside the statement's parameters gives null, which the readers below turn into their
// fallback or a null element.
NValue* slotAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    return slot >= 0 && slot < statement->parameterCount() ? script->resolve(statement->param(slot), false) : nullptr;
}

float numberAt(VoScript* script, VoScriptCommand* statement, int slot, float fallback = 0)
{
    const NValue* v = slotAt(script, statement, slot);
    return v && v->isNumber() ? v->number : fallback;
}

NSceneElement* elementAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = slotAt(script, statement, slot);
    return v && v->kind == NVALUE_ELEMENT && v->pointer ? v->as<NSceneElement>() : nullptr;
}

// The element every effect command works on, with its save flag set.
NSceneElement* effectElement(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = elementAt(script, statement, 0);
    if (e)
        e->saveFlag = 1;
    return e;
}

// A count parameter truncated, at least 1.
int countAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    // 3.9 becomes 3, and 0.5, a missing value or a NaN becomes 1. The cap at 2000000000 keeps the
    // conversion inside the range of a 32-bit int.
    const float v = numberAt(script, statement, slot, 1);
    return v >= 1 && v < 2e9f ? int(v) : (v >= 2e9f ? 2000000000 : 1);
}
}  // namespace

void commandEffectGradient(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e)
        return;
    // Slots 1 to 4 fill top and 5 to 8 fill bottom. The first three values are scaled from 0..255,
    // so 51 becomes 0.2, while the fourth is taken as it is; a missing value ends up as 1.
    float top[4], bottom[4];
    for (int i = 0; i < 3; i++) {
        top[i] = numberAt(script, statement, 1 + i, 255) * kColourScale;
        bottom[i] = numberAt(script, statement, 5 + i, 255) * kColourScale;
    }
    top[3] = numberAt(script, statement, 4, 1);
    bottom[3] = numberAt(script, statement, 8, 1);
    bindEffectCommand(new VoEffectGradient(e, top, bottom), 9, script, statement);
}

void commandEffectStretch(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    NSceneElement* from = elementAt(script, statement, 1);
    NSceneElement* to = elementAt(script, statement, 2);
    // Not made at all without both ends or a picture: no id is published.
    if (!e || !from || !to || !e->content || !e->content->getTexture())
        return;
    // Slot -1 resolves to nothing, so this effect is bound without callbacks.
    bindEffectCommand(new VoEffectStretch(e, from, to), -1, script, statement);
}

void commandEffectSand(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e)
        return;
    // Durations below one second are raised to 1.
    const float seconds = numberAt(script, statement, 1, 1);
    VoEffect* fx = new VoEffectSand(e, seconds < 1 ? 1 : seconds, countAt(script, statement, 2),
                                    countAt(script, statement, 3));
    bindEffectCommand(fx, 4, script, statement);
}

void commandEffectBlackHole(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e)
        return;
    VoEffect* fx = new VoEffectBlackHole(e, numberAt(script, statement, 1), numberAt(script, statement, 2),
                                         numberAt(script, statement, 3));
    bindEffectCommand(fx, 4, script, statement);
}

void commandEffectBrush(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* target = effectElement(script, statement);
    NSceneElement* brush = elementAt(script, statement, 1);
    // A missing element and a failed set-up share one error path; deleting a null pointer does
    // nothing, so it needs no test of its own.
    VoEffectBrushCpu* fx = target && brush ? new VoEffectBrushCpu(target, brush) : nullptr;
    if (!fx || !fx->ready()) {
        delete fx;
        script->reportError("effect_brush don't created", nullptr, 0);
        return;
    }
    bindEffectCommand(fx, 2, script, statement);
}

void commandEffectChangePage(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    NSceneElement* front = elementAt(script, statement, 1);
    NSceneElement* back = elementAt(script, statement, 2);
    if (!e || !front || !back)
        return;
    const float direction = numberAt(script, statement, 3);
    VoEffectChangePage* fx = new VoEffectChangePage(e, front, back, direction != 0);
    // It must be deleted before binding, because binding publishes the id and puts the effect in a
    // scene's list. Unlike the brush, this command reports nothing.
    if (!fx->ready()) {
        delete fx;
        return;
    }
    bindEffectCommand(fx, 4, script, statement);
}

void commandEffectRope(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = effectElement(script, statement);
    if (!e)
        return;
    const float length = numberAt(script, statement, 1);
    const float masses = numberAt(script, statement, 2, 3);
    // Written as negated comparisons so that a NaN is refused too. The count defaults to 3 and may
    // be left out; a missing length reads as 0 and makes no rope.
    if (!(length >= 1) || !(masses >= 3))
        return;
    // The limit is compared as a float first, since a float beyond an integer's range has no
    // defined conversion.
    const int count = masses >= float(VoEffectRope::kMaxMasses) ? VoEffectRope::kMaxMasses : int(masses);
    // The last switch is on unless the script passes 0.
    VoEffect* fx = new VoEffectRope(e, length, count, numberAt(script, statement, 3, 1) != 0);
    bindEffectCommand(fx, 4, script, statement);
}
