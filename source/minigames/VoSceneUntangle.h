// VoSceneUntangle: the untangle puzzle scene.
// The scene kind's own rules fill this class in; until then it behaves as a
// plain scene.
#pragma once

#include "VoScene.h"

class VoSceneUntangle : public VoScene {
public:
    explicit VoSceneUntangle(VoContent* owner) : VoScene(owner) {}
};
