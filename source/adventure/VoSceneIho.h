// VoSceneIho: an interactive hidden-object scene.
// The scene kind's own rules fill this class in; until then it behaves as a
// plain scene.
#pragma once

#include "VoScene.h"

class VoSceneIho : public VoScene {
public:
    explicit VoSceneIho(VoContent* owner) : VoScene(owner) {}
};
