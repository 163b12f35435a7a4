// VoSceneHo: a hidden-object scene.
// The scene kind's own rules fill this class in; until then it behaves as a
// plain scene.
#pragma once

#include "VoScene.h"

class VoSceneHo : public VoScene {
public:
    explicit VoSceneHo(VoContent* owner) : VoScene(owner) {}
};
