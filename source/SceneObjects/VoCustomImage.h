// VoCustomImage: a render-target picture as an element's content. "render"
// draws a group into it and fixes which rectangle of it lies under the
// element; the element then shows that rectangle instead of a picture.
#pragma once

#include "VoRenderable.h"

class NSceneGroup;
class VoScene;

class VoCustomImage : public VoRenderable {
public:
    VoCustomImage() { kind = kCustomImage; }
    ~VoCustomImage();
    VoCustomImage(const VoCustomImage&) = delete;
    VoCustomImage& operator=(const VoCustomImage&) = delete;

    // Draws group through scene's draw (alpha 1) into a target as wide as
    // the game plus both screen margins and as high as the screen, then
    // shows the part under owner's box at this moment. False when no
    // target can be made or bound (nothing changes then).
    bool renderGroup(NSceneElement* owner, VoScene* scene, NSceneGroup* group);

    VoTexture* getTexture() override { return nullptr; }
    KGraphic* getGraphic() override { return picture; }
    // (0, 0, width, height): draw moves it by the offsets.
    void getSourceRect(int32_t time, float rect[4], bool flag) override;
    bool getCycleTime(int32_t, int32_t*) override { return false; }
    void lock() override;
    void unlock() override;
    void draw(NSceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    void collectResourceNames(NArray<const char*>&) override {}

    KGraphic* picture = nullptr;  // owned
    float offsetX = 0, offsetY = 0;
    float width = 0, height = 0;

private:
    // Set while the target is drawn into: an element showing it inside the
    // rendered group must not sample the picture being written.
    bool rendering = false;
};
