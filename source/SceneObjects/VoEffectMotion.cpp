// The value effects: each update writes the element's script position,
// script angle or base size (or a script variable), which the element's
// world transform then copies in the same tick.

#include "VoEffectMotion.h"

#include "NSceneElement.h"
#include "NValue.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <cmath>

namespace {
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

float numberOf(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}

// Into [0, 360); fmod keeps a huge angle from looping for minutes.
float wrapDegrees(float a)
{
    float r = std::fmod(a, 360.0f);
    if (r < 0)
        r += 360.0f;
    return r >= 360.0f ? 0.0f : r;
}

void setScriptPosition(NSceneElement* e)
{
    e->positionOverride = 1;
    e->overrideX = numberOf(e->x);
    e->overrideY = numberOf(e->y);
}

void setScriptAngle(NSceneElement* e, float angle)
{
    e->angleOverride = 1;
    e->overrideAngle = angle;
}
}  // namespace

// ---- move ----

VoEffectMove::VoEffectMove(NSceneElement* e, float tx, float ty, float offset, uint32_t steps)
    : VoEffect(e, EFFECT_MOVE), startX(numberOf(e->x)), startY(numberOf(e->y)), targetX(tx), targetY(ty)
{
    total = steps;
    const float d = std::sqrt((tx - startX) * (tx - startX) + (ty - startY) * (ty - startY)) / 2;
    const float phi = std::atan2(startY - ty, tx - startX) + std::atan2(offset, d);
    const float r = std::sqrt(d * d + offset * offset);
    const float mx = startX + r * std::cos(phi), my = startY - r * std::sin(phi);
    // Twice the bulge point less the chord's middle: the curve passes the
    // bulge point halfway.
    controlX = 2 * mx - (startX + tx) / 2;
    controlY = 2 * my - (startY + ty) / 2;
}

void VoEffectMove::update()
{
    VoEffect::update();
    element->positionOverride = 1;
    if (finished) {
        element->x.setNumber(targetX);
        element->y.setNumber(targetY);
    } else {
        const float l = float(step) / float(total);
        const float ax = startX + (controlX - startX) * l, bx = controlX + (targetX - controlX) * l;
        const float ay = startY + (controlY - startY) * l, by = controlY + (targetY - controlY) * l;
        element->x.setNumber(ax + (bx - ax) * l);
        element->y.setNumber(ay + (by - ay) * l);
    }
    setScriptPosition(element);
}

// ---- rotate ----

VoEffectRotate::VoEffectRotate(NSceneElement* e, float turn, uint32_t steps) : VoEffect(e, EFFECT_ROTATE)
{
    total = steps;
    target = numberOf(e->angle) + turn;
}

void VoEffectRotate::update()
{
    VoEffect::update();
    if (finished)
        return;
    // From the angle as it is now, so the last step lands on the target
    // whatever else turned the element meanwhile.
    const float a = numberOf(element->angle);
    setScriptAngle(element, a + (target - a) / float(total - step));
}

VoEffectRotateTo::VoEffectRotateTo(NSceneElement* e, float angle, bool down, uint32_t steps)
    : VoEffect(e, EFFECT_ROTATE), target(wrapDegrees(angle)), decreasing(down ? 1 : 0)
{
    total = steps;
}

void VoEffectRotateTo::update()
{
    VoEffect::update();
    if (finished)
        return;
    const float a = numberOf(element->angle);
    const float e = wrapDegrees(a);
    float left;
    if (decreasing)
        left = target < e ? e - target : 360.0f - target + e;
    else
        left = target >= e ? target - e : 360.0f - e + target;
    left = wrapDegrees(left);
    if (left != 0)
        left /= float(total - step);
    setScriptAngle(element, decreasing ? a - left : a + left);
}

// ---- rotate around ----

VoEffectRotateAround::VoEffectRotateAround(NSceneElement* e, float cx, float cy, float angle, bool turnSelf,
                                           uint32_t steps)
    : VoEffect(e, EFFECT_ROTATE_AROUND), centreX(cx), centreY(cy), remaining(angle), selfTurn(turnSelf ? 1 : 0),
      turningUp(angle > 0 ? 1 : 0)
{
    total = steps;
    // Over no steps the first update places the element at the end; the
    // per-step angle was the total over 0.
    stepAngle = steps ? angle / float(steps) : 0.0f;
    stepSin = float(std::sin(stepAngle * kDegreesToRadians));
    stepCos = float(std::cos(stepAngle * kDegreesToRadians));
    const float x = numberOf(e->x) - cx, y = numberOf(e->y) - cy;
    const float s = float(std::sin(angle * kDegreesToRadians)), c = float(std::cos(angle * kDegreesToRadians));
    endX = x * c - y * s + cx;
    endY = x * s + y * c + cy;
    if (selfTurn) {
        endAngle = numberOf(e->angle) - angle;
        e->overrideAngle = endAngle;
    }
}

void VoEffectRotateAround::placeAtEnd()
{
    element->x.setNumber(endX);
    element->y.setNumber(endY);
    setScriptPosition(element);
    if (selfTurn)
        element->overrideAngle = endAngle;
}

void VoEffectRotateAround::update()
{
    VoEffect::update();
    element->positionOverride = 1;
    if (selfTurn)
        element->angleOverride = 1;
    if (finished) {
        placeAtEnd();
        return;
    }
    const float x = numberOf(element->x) - centreX, y = numberOf(element->y) - centreY;
    element->x.setNumber(x * stepCos - y * stepSin + centreX);
    element->y.setNumber(x * stepSin + y * stepCos + centreY);
    setScriptPosition(element);
    if (selfTurn)
        element->overrideAngle = numberOf(element->angle) - stepAngle;
    remaining -= stepAngle;
    if (remaining == 0 || (turningUp && remaining < 0) || (!turningUp && remaining > 0)) {
        finished = 1;
        // Rounding in the running sum can cross a step early: the orbit
        // still ends where it was meant to.
        placeAtEnd();
    }
}

// ---- tick ----

NValue* VoEffectTickTarget::resolve() const
{
    if (variable)
        return variable->value;
    if (arrayHolder) {
        if (arrayHolder->kind != NVALUE_ARRAY || !arrayHolder->pointer || index < 0)
            return nullptr;
        NValueArray* array = arrayHolder->as<NValueArray>();
        return index < array->count ? (*array)[index] : nullptr;
    }
    return reference && script ? script->resolve(reference, false) : nullptr;
}

VoEffectTick::VoEffectTick(NSceneElement* e, const VoEffectTickTarget& at, float value, uint32_t steps)
    : VoEffect(e, EFFECT_TICK), where(at), target(value)
{
    // At least one step: a time that truncates to none once divided by 0.
    total = steps ? steps : 1;
    const NValue* v = where.resolve();
    if (!v || !v->isNumber())
        finished = 1;
}

void VoEffectTick::update()
{
    NValue* v = where.resolve();
    if (!v || !v->isNumber()) {
        finished = 1;
        return;
    }
    // Value first, then the step: the last update writes the target exactly.
    v->setNumber(v->number + (target - v->number) / float(total - step));
    VoEffect::update();
}

void VoEffectTick::supersede(VoEffect* other)
{
    if (!other || other == this || other->kind != EFFECT_TICK)
        return;
    const NValue* mine = where.resolve();
    if (mine && static_cast<VoEffectTick*>(other)->where.resolve() == mine)
        other->finished = 1;
}

// ---- wobble ----

VoEffectWobble::VoEffectWobble(NSceneElement* e, float stepBy, float rangeOf)
    : VoEffect(e, EFFECT_WOBBLE), startWidth(e->baseWidth), startHeight(e->baseHeight)
{
    // By magnitude: a negative step once shrank the element without end.
    if (stepBy != 0) {
        amount = std::fabs(stepBy);
        range = rangeOf != 0 ? std::fabs(rangeOf) : 7.0f;
    }
}

void VoEffectWobble::update()
{
    if (element->baseAlpha.isNumber() && element->baseAlpha.number == 0)
        return;
    if (!shrinking) {
        if (element->baseWidth < startWidth + range)
            element->baseWidth += amount;
        else if (element->baseHeight < startHeight + range)
            element->baseHeight += amount;
        else
            shrinking = 1;
        return;
    }
    if (element->baseWidth > startWidth)
        element->baseWidth -= amount;
    else if (element->baseHeight > startHeight)
        element->baseHeight -= amount;
    else
        shrinking = 0;
}
