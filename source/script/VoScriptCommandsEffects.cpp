// The script side of timed effects: the set-up every effect command shares
// (callbacks, supersede, the scene list), the callback runner the effects
// call, and "effect_finish" / "effect_remove".

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEffect.h"
#include "VoScene.h"
#include "VoScript.h"
#include "VoScriptCommands.h"
#include "VoScriptRecords.h"

namespace {
// Ties timed effects to scripts: bindEffectCommand stores the callbacks in a new effect and puts
// it in a scene's list, and runEffectCallback starts them when the effect asks. A block callback
// learns its effect from the variables "#effect_id" and "#effect_element", a function callback
// from its first two formals, and a native one receives the effect itself. Finish and remove
// requests look the id up in the content's active scene, while binding uses the scene of the
// effect's element.
NValue* slotValue(VoScript* script, VoScriptCommand* statement, int slot)
{
    return slot >= 0 && slot < statement->parameterCount() ? script->resolve(statement->param(slot), false) : nullptr;
}

VoScriptFunction* asFunction(const NValue* v)
{
    return v && v->kind == NVALUE_FUNCTION && v->pointer ? v->as<VoScriptFunction>() : nullptr;
}

bool isBlock(const NValue* v)
{
    return v && v->kind == NVALUE_BLOCK && v->pointer;
}

// Set again before a block callback runs, since an effect bound in the meantime has overwritten
// both variables. Either variable may be absent from the script.
void setIdAndElement(VoScript* script, VoEffect* effect)
{
    if (VoScriptVariable* v = script->findVariable("#effect_id"))
        v->value->setNumber(float(effect->id));
    if (VoScriptVariable* v = script->findVariable("#effect_element")) {
        if (effect->element)
            *v->value = effect->element->selfValue;
        else
            v->value->clear();
    }
}

void bindFunction(VoEffectCallback* record, VoScriptFunction* f)
{
    record->type = EFFECT_CALLBACK_FUNCTION;
    record->function = f;
}

// The caller must have tested the same slot with isBlock, as the resolved value is used without a
// check. The runner needs the closure: without one the callback does nothing.
void bindBlock(VoEffectCallback* record, VoScript* script, VoScriptCommand* statement, int slot)
{
    record->type = EFFECT_CALLBACK_BLOCK;
    record->block = slotValue(script, statement, slot)->as<VoScriptBlock>();
    record->closure = statement->makeClosure(script, slot, false);
}

// A formal parameter of the function's "fun" statement, as its local.
NValue* formal(VoScriptFunction* f, int index)
{
    if (!f->body() || !f->definingStatement)
        return nullptr;
    // Index 0 is the statement's parameter 1. A null result means there is no such formal, and the
    // caller then skips that value.
    NValue* p = f->definingStatement->param(1 + index);
    if (!p || p->kind != NVALUE_VARIABLE || !p->pointer)
        return nullptr;
    VoScriptVariable* local = p->as<VoScriptVariable>();
    return local->value;
}

void effectFinishOrRemove(VoScript* script, VoScriptCommand* statement, bool remove)
{
    const NValue* v = slotValue(script, statement, 0);
    VoScene* scene = script->content ? script->content->activeScene : nullptr;
    // The negated test also refuses a NaN, and the upper bound of 2 to the power 32 keeps the cast
    // to uint32_t defined. A fraction is cut off, so 3.7 addresses effect 3.
    if (!scene || !v || !v->isNumber() || !(v->number >= 0) || v->number >= 4294967296.0f)
        return;
    const uint32_t id = static_cast<uint32_t>(v->number);
    if (remove)
        scene->removeEffect(id);
    else
        scene->finishEffect(id);
}
}  // namespace

void runEffectCallback(VoEffectCallback* record, VoEffect* effect)
{
    if (!record || !effect)
        return;
    switch (record->type) {
    case EFFECT_CALLBACK_BLOCK:
        if (!record->closure || !effect->script)
            return;
        setIdAndElement(effect->script, effect);
        record->closure->run();
        return;
    case EFFECT_CALLBACK_FUNCTION: {
        VoScriptFunction* f = record->function;
        if (!f)
            return;
        // The formals are written directly because there is no calling statement to take arguments
        // from. A function declared with one formal gets only the element, one with none gets
        // nothing.
        if (NValue* first = formal(f, 0)) {
            if (effect->element)
                *first = effect->element->selfValue;
            else
                first->clear();
        }
        if (NValue* second = formal(f, 1))
            second->setNumber(float(effect->id));
        f->call(false, nullptr);
        return;
    }
    case EFFECT_CALLBACK_NATIVE:
        if (record->native)
            record->native(effect);
        return;
    default:
        return;
    }
}

// Takes ownership of the effect: it ends up in a scene's list or is deleted here, so a caller must
// not use the pointer afterwards. finishSlot is the first slot that may hold a callback.
void bindEffectCommand(VoEffect* effect, int finishSlot, VoScript* script, VoScriptCommand* statement)
{
    if (!effect || !script)
        return;
    effect->script = script;
    if (VoScriptVariable* v = script->findVariable("#effect_id"))
        v->value->setNumber(float(effect->id));
    const NValue* p = slotValue(script, statement, finishSlot);
    if (isBlock(p)) {
        bindBlock(&effect->finishCallback, script, statement, finishSlot);
    } else if (VoScriptFunction* f = asFunction(p)) {
        // Two callbacks in a row mean step, then finish; a single function is the finish. With
        // finishSlot 4, functions in slots 4 and 5 become step and finish, while a block in slot 4
        // is the finish and slot 5 is not read.
        const NValue* next = slotValue(script, statement, finishSlot + 1);
        if (VoScriptFunction* g = asFunction(next)) {
            bindFunction(&effect->stepCallback, f);
            bindFunction(&effect->finishCallback, g);
        } else if (isBlock(next)) {
            bindFunction(&effect->stepCallback, f);
            bindBlock(&effect->finishCallback, script, statement, finishSlot + 1);
        } else {
            bindFunction(&effect->finishCallback, f);
        }
    }
    // This comes before the append, so the new effect does not meet itself in the list. The
    // effects it may supersede are those of the script's scene, even when its element belongs to
    // another.
    if (VoScene* own = script->scene)
        for (VoEffect* other : own->effects)
            if (other && !other->removed)
                effect->supersede(other);
    // An effect without an element (a tick in a scene with none) lives in
    // the commanding script's scene.
    VoScene* target = effect->element ? effect->element->scene : script->scene;
    // Without a scene there is no list to hold the effect, so it is freed here.
    if (!target) {
        delete effect;
        return;
    }
    target->effects.append(effect);
    // Written only once the effect is in a list; for a dropped effect the variable keeps its
    // earlier value.
    if (VoScriptVariable* v = script->findVariable("#effect_element")) {
        if (effect->element)
            *v->value = effect->element->selfValue;
        else
            v->value->clear();
    }
}

void commandEffectFinish(VoScript* script, VoScriptCommand* statement)
{
    effectFinishOrRemove(script, statement, false);
}

void commandEffectRemove(VoScript* script, VoScriptCommand* statement)
{
    effectFinishOrRemove(script, statement, true);
}
