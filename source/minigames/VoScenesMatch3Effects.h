// The kinds of match-3 effects that animate one figure: moves, shakes,
// shrinking and growing, removal, the landing bounce and a change of type.
// Each is stepped by the board tick until done (main thread only).
#pragma once

#include "VoScenesMatch3.h"

// Moves the figure towards a point at a speed in board units per tick;
// the figure is moving from construction until the move finishes.
class VoScenesMatch3::EffectMove : public VoScenesMatch3::Effect {
public:
    EffectMove(VoScenesMatch3* owner, Figure* figure, float x, float y, float movingSpeed);
    void step() override;
    void finish() override;

    float targetX, targetY, speed;
};

// Swings the figure sideways and back to where it began.
class VoScenesMatch3::EffectShake : public VoScenesMatch3::Effect {
public:
    EffectShake(VoScenesMatch3* owner, Figure* figure, float amplitude, int swings);
    void step() override;

    float stepSize;
    float direction = 1;
    int32_t limit;
    int32_t counter;
};

class VoScenesMatch3::EffectImplode : public VoScenesMatch3::Effect {
public:
    EffectImplode(VoScenesMatch3* owner, Figure* figure, float s) : Effect(owner, figure, kImplode), speed(s) {}
    void step() override;

    float speed;
};

// Grows (positive speed) or shrinks (negative) both scales to a target.
class VoScenesMatch3::EffectExpand : public VoScenesMatch3::Effect {
public:
    EffectExpand(VoScenesMatch3* owner, Figure* figure, float t, float s)
        : Effect(owner, figure, kExpand), targetScale(t), speed(s)
    {
    }
    void step() override;

    float targetScale, speed;
};

class VoScenesMatch3::EffectRemoveFigure : public VoScenesMatch3::Effect {
public:
    EffectRemoveFigure(VoScenesMatch3* owner, Figure* figure) : Effect(owner, figure, kRemoveFigure) {}
    void finish() override;
};

// The bounce after landing: up by 15 and back, each bounce 5 lower.
class VoScenesMatch3::EffectPingPong : public VoScenesMatch3::Effect {
public:
    static constexpr float kAmplitude = 15;
    EffectPingPong(VoScenesMatch3* owner, Figure* figure) : Effect(owner, figure, kPingPong) {}
    void step() override;

    float velocity = kAmplitude;
    float rest = 0, top = 0;
};

class VoScenesMatch3::EffectChangeFigure : public VoScenesMatch3::Effect {
public:
    EffectChangeFigure(VoScenesMatch3* owner, Figure* figure, int32_t type)
        : Effect(owner, figure, kChangeFigure), newType(type)
    {
    }
    void step() override;

    int32_t newType;
};
