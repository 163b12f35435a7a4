// The kinds of match-3 effects: those that animate one figure (moves,
// shakes, shrinking and growing, removal, the landing bounce, a change of
// type, a bomb, a timer), stepped by the board tick, and the board effects
// (thunderbolt, board shake), stepped once per drawn frame. Main thread only.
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

// A cross of lightning from a cell: construction clears every figure the
// four arms reach; the steps draw the arms for 200 ms of the content clock,
// then the figure standing in the cell receives the follow-up.
class VoScenesMatch3::EffectThunderbolt : public VoScenesMatch3::Effect {
public:
    enum Arm : int32_t { kUp, kRight, kDown, kLeft, kArmCount };
    static constexpr double kDurationMs = 200;

    EffectThunderbolt(VoScenesMatch3* owner, int32_t column, int32_t row);
    void step() override;

    int32_t column, row;
    bool drawn[kArmCount] = {};
    float armScale[kArmCount] = {};  // arm length / bolt figure height
    double endTime = 0;

private:
    // The figure in the origin cell, or none.
    Figure* originFigure() const;
};

// Clears the eight neighbours of its cell at every one of its 100 steps, so
// figures that fall in meanwhile go too.
class VoScenesMatch3::EffectBomb : public VoScenesMatch3::Effect {
public:
    static constexpr uint32_t kSteps = 100;
    static constexpr float kExplosionSteps = 50;

    EffectBomb(VoScenesMatch3* owner, Figure* figure, int32_t c, int32_t r)
        : Effect(owner, figure, kBomb), column(c), row(r)
    {
    }
    void step() override;

    int32_t column, row;
};

// Done 100 ticks of the scene after it was made.
class VoScenesMatch3::EffectTimer : public VoScenesMatch3::Effect {
public:
    static constexpr int32_t kTicks = 100;
    EffectTimer(VoScenesMatch3* owner, Figure* figure);
    void step() override;

    int32_t createdAt;
};

// Shakes the board element about its place, a step per tick, and puts it
// back exactly where it found it.
class VoScenesMatch3::EffectShakeTable : public VoScenesMatch3::Effect {
public:
    static constexpr int32_t kSteps = 25;
    static constexpr int32_t kExtension = 50;

    explicit EffectShakeTable(VoScenesMatch3* owner);
    void step() override;
    void finish() override;
    void extend() { limit += kExtension; }
    void restore();

    NSceneElement* element = nullptr;
    float savedX = 0, savedY = 0;
    float amount = 0;  // the displacement, in board units
    int32_t limit = kSteps;
    int32_t lastTick = 0;
};
