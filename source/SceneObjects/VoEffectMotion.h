// The effect kinds that change values and draw nothing: a move along a
// curve, two turns, an orbit around a point, a numeric tween of a script
// variable and an endless size wobble. Made by the "effect_" commands of the
// script layer; main thread only.
#pragma once

#include "VoEffect.h"

struct NValue;
class VoScript;
struct VoScriptVariable;

class VoEffectMove : public VoEffect {
public:
    // From the element's position to (tx, ty), bulging by offset beside the
    // middle of the way.
    VoEffectMove(NSceneElement* e, float tx, float ty, float offset, uint32_t steps);
    void update() override;

    float startX = 0, startY = 0, targetX = 0, targetY = 0, controlX = 0, controlY = 0;
};

class VoEffectRotate : public VoEffect {
public:
    VoEffectRotate(NSceneElement* e, float turn, uint32_t steps);
    void update() override;

    float target = 0;
};

class VoEffectRotateTo : public VoEffect {
public:
    VoEffectRotateTo(NSceneElement* e, float angle, bool decreasing, uint32_t steps);
    void update() override;

    float target = 0;  // in [0, 360)
    uint8_t decreasing = 0;
};

class VoEffectRotateAround : public VoEffect {
public:
    VoEffectRotateAround(NSceneElement* e, float centreX, float centreY, float angle, bool selfTurn, uint32_t steps);
    void update() override;

    float stepSin = 0, stepCos = 1, endX = 0, endY = 0, centreX = 0, centreY = 0;
    float stepAngle = 0, remaining = 0, endAngle = 0;
    uint8_t selfTurn = 0, turningUp = 0;

private:
    void placeAtEnd();
};

// Where a tick effect writes: a variable, an array cell by its array and
// index, or (any other reference) the statement's slot resolved afresh. Each
// update resolves it again, so a grown array or a replaced value is never
// written through a stale pointer.
struct VoEffectTickTarget {
    VoScriptVariable* variable = nullptr;
    NValue* arrayHolder = nullptr;  // the value holding the array
    int32_t index = -1;
    NValue* reference = nullptr;  // the statement's slot
    VoScript* script = nullptr;

    NValue* resolve() const;
};

class VoEffectTick : public VoEffect {
public:
    VoEffectTick(NSceneElement* e, const VoEffectTickTarget& where, float target, uint32_t steps);
    void update() override;
    // A newer tick ends an older one on the same value, whatever its element.
    void supersede(VoEffect* other) override;

    VoEffectTickTarget where;
    float target = 0;
};

class VoEffectWobble : public VoEffect {
public:
    VoEffectWobble(NSceneElement* e, float step, float range);
    void update() override;

    float startWidth = 0, startHeight = 0, amount = 0.2f, range = 7;
    uint8_t shrinking = 0;
};
