// VoSceneStrategyGuide: the strategy guide's scene.
// The scene kind's own rules fill this class in; until then it behaves as a
// plain scene.
#pragma once

#include "VoScene.h"

class VoSceneStrategyGuide : public VoScene {
public:
    explicit VoSceneStrategyGuide(VoContent* owner) : VoScene(owner) {}
};
