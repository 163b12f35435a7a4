// VoSceneHo: a hidden-object scene.
// The scene kind's own rules fill this class in; until then it behaves as a
// plain scene.
#pragma once

#include "VoScene.h"

class VoSceneHo : public VoScene {
public:
    // The class is the kind: a top-level "ho_" scene is one too, and joins
    // the hidden-object scripts.
    explicit VoSceneHo(VoContent* owner) : VoScene(owner) { hiddenObject = 1; }
};
