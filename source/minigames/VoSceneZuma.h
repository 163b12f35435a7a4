// VoSceneZuma: the ball-chain shooter mini-game scene.
// The scene kind's own rules fill this class in; until then it behaves as a
// plain scene.
#pragma once

#include "VoScene.h"

class VoSceneZuma : public VoScene {
public:
    explicit VoSceneZuma(VoContent* owner) : VoScene(owner) {}
};
