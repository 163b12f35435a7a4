// The commands that change scene elements from a script: visibility,
// placement overrides, colour, parenting with and without keeping the world
// pose, shown images and clones.

#include "VoScriptCommands.h"

#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kColourScale = 1.0f / 255.0f;
// Clone names are kept to this many characters.
constexpr size_t kCloneNameMax = 255;

NSceneElement* elementAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = script->resolve(statement->param(slot), false);
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

// A number parameter, or fallback when it is missing or not a number.
float numberAt(VoScript* script, VoScriptCommand* statement, int slot, float fallback)
{
    const NValue* v = script->resolve(statement->param(slot), false);
    return v && v->isNumber() ? v->number : fallback;
}

float numberOr(const NValue& v, float fallback)
{
    return v.isNumber() ? v.number : fallback;
}

// The element every changing command starts with: its save flag is set
// first, so the scene's save writes what the command changed.
NSceneElement* changedElement(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = elementAt(script, statement, 0);
    if (e)
        e->saveFlag = 1;
    return e;
}

float safeDivide(float value, float by)
{
    return by == 0 ? 0.0f : value / by;
}

// The overrides follow a rewritten local pose, so the next world transform
// keeps it instead of copying the old override back.
void syncOverrides(NSceneElement* e)
{
    if (e->positionOverride) {
        e->overrideX = numberOr(e->x, 0);
        e->overrideY = numberOr(e->y, 0);
    }
    if (e->angleOverride)
        e->overrideAngle = numberOr(e->angle, 0);
}

// The depth a parenting step works with: the script z when set, else "z".
float localDepth(const NSceneElement* e)
{
    return e->depthOverride ? e->overrideDepth : numberOr(e->z, 0);
}

void setLocalDepth(NSceneElement* e, float depth)
{
    if (e->depthOverride)
        e->overrideDepth = depth;
    else
        e->z.setNumber(depth);
}

bool isAncestor(const NSceneElement* candidate, const NSceneElement* of)
{
    // Bounded: a chain made by hand could already loop.
    int steps = 0;
    for (const NSceneElement* p = of; p && steps < 1000; p = p->parent, steps++)
        if (p == candidate)
            return true;
    return false;
}
}  // namespace

// ---- placement and appearance ----

void commandShow(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = changedElement(script, statement);
    if (!e)
        return;
    // A running fade is left alone: its next tick sets the alpha again.
    e->visible = 1;
    e->alpha.setNumber(1.0f);
}

void commandHide(VoScript* script, VoScriptCommand* statement)
{
    if (NSceneElement* e = changedElement(script, statement))
        e->visible = 0;
}

void commandMove(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = changedElement(script, statement);
    if (!e)
        return;
    e->positionOverride = 1;
    e->overrideX = numberAt(script, statement, 1, 0);
    e->overrideY = numberAt(script, statement, 2, 0);
}

void commandSetZ(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = changedElement(script, statement);
    if (!e)
        return;
    e->depthOverride = 1;
    e->overrideDepth = numberAt(script, statement, 1, 0);
}

void commandRotate(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = changedElement(script, statement);
    if (!e)
        return;
    e->angleOverride = 1;
    e->overrideAngle = numberAt(script, statement, 1, 0);
}

void commandRgba(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = changedElement(script, statement);
    if (!e)
        return;
    // The current colour is the override once one is set: two "rgba" in one
    // tick build on each other rather than on last tick's values.
    const bool tinted = e->colourOverride != 0;
    const struct {
        float* target;
        float current;
    } components[] = {
        {&e->overrideRed, tinted ? e->overrideRed : numberOr(e->red, 1)},
        {&e->overrideGreen, tinted ? e->overrideGreen : numberOr(e->green, 1)},
        {&e->overrideBlue, tinted ? e->overrideBlue : numberOr(e->blue, 1)},
        {&e->overrideAlpha, tinted ? e->overrideAlpha : numberOr(e->baseAlpha, 1)},
    };
    for (int i = 0; i < 4; i++) {
        const NValue* v = script->resolve(statement->param(i + 1), false);
        const bool keep = !v || !v->isNumber() || v->number == -1.0f;
        *components[i].target = keep ? components[i].current : v->number * kColourScale;
    }
    e->colourOverride = 1;
}

void commandBlend(VoScript* script, VoScriptCommand* statement)
{
    if (NSceneElement* e = changedElement(script, statement))
        e->blend = numberAt(script, statement, 1, 1.0f);
}

void commandForceInheritZ(VoScript* script, VoScriptCommand* statement)
{
    if (NSceneElement* e = changedElement(script, statement))
        e->transformFlags[2] = 1;
}

void commandSetParent(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* child = changedElement(script, statement);
    if (!child)
        return;
    NSceneElement* parent = elementAt(script, statement, 1);
    if (!parent) {
        child->parent = nullptr;
        return;
    }
    parent->saveFlag = 1;
    // A loop of parents would never settle on a world pose.
    if (parent == child || isAncestor(child, parent))
        return;
    child->parent = parent;
}

void commandLinkElement(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* child = changedElement(script, statement);
    NSceneElement* parent = elementAt(script, statement, 1);
    if (!child || !parent || child == parent || child->parent == parent || isAncestor(child, parent))
        return;
    const NQuadTransform& pw = parent->world;
    // Screen y grows downwards, local y upwards.
    const float dx = child->world.x - pw.x;
    const float dy = pw.y - child->world.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float theta = std::atan2(dy, dx) - pw.angle * float(M_PI) / 180.0f;
    child->x.setNumber(safeDivide(d * std::cos(theta), pw.sx));
    child->y.setNumber(safeDivide(d * std::sin(theta), pw.sy));
    child->sx.setNumber(safeDivide(numberOr(child->sx, 0), pw.sx));
    child->sy.setNumber(safeDivide(numberOr(child->sy, 0), pw.sy));
    child->angle.setNumber(numberOr(child->angle, 0) - pw.angle);
    child->parent = parent;
    syncOverrides(child);
    if (child->transformFlags[2])
        setLocalDepth(child, localDepth(child) - localDepth(parent));
}

void commandUnlinkElement(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = changedElement(script, statement);
    if (!e)
        return;
    e->parent = nullptr;
    e->x.setNumber(e->world.x);
    e->y.setNumber(e->world.y);
    e->sx.setNumber(e->world.sx);
    e->sy.setNumber(e->world.sy);
    e->angle.setNumber(e->world.angle);
    syncOverrides(e);
    if (e->transformFlags[2])
        setLocalDepth(e, e->worldDepth);
}

// ---- images ----

void commandSetImage(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = changedElement(script, statement);
    NSceneElement* source = elementAt(script, statement, 1);
    if (!e || !source || source == e)
        return;
    // Only the element's own image is set aside: showing a third picture
    // after a second must not forget the first.
    if (!e->ownContent && !e->contentSource)
        e->ownContent = e->content;
    if (script->scene && script->scene->runtimeLoading() && source->content)
        source->content->lock();
    e->contentSource = source;
    e->content = source->content;
    if (script->content)
        script->content->holdCount++;
}

void commandSetSpriteAnimation(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = changedElement(script, statement);
    const NValue* which = script->resolve(statement->param(1), false);
    if (e && which)
        e->setSpriteAnimation(which);
}

void commandCloneElement(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* source = elementAt(script, statement, 0);
    const NValue* name = script->resolve(statement->param(1), false);
    if (!source || !script->scene || !name || !name->isString() || !name->string)
        return;
    char kept[kCloneNameMax + 1];
    std::strncpy(kept, name->string, kCloneNameMax);
    kept[kCloneNameMax] = 0;
    script->scene->cloneElement(source, kept);
}
