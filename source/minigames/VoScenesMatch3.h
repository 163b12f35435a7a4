// VoScenesMatch3: the match-3 mini-game scene.
// The scene kind's own rules fill this class in; until then it behaves as a
// plain scene.
#pragma once

#include "VoScene.h"

class VoScenesMatch3 : public VoScene {
public:
    explicit VoScenesMatch3(VoContent* owner) : VoScene(owner) {}
};
