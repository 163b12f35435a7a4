// VoSceneBubbleShooter: the bubble shooter mini-game scene.
// The scene kind's own rules fill this class in; until then it behaves as a
// plain scene.
#pragma once

#include "VoScene.h"

class VoSceneBubbleShooter : public VoScene {
public:
    explicit VoSceneBubbleShooter(VoContent* owner) : VoScene(owner) {}
};
