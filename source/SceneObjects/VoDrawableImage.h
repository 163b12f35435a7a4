// VoDrawableImage: a paintable copy of an element's picture, kept in memory
// with the alpha of every pixel as loaded, so a soft round brush can wipe it
// ("draw_eraser") and put it back ("draw_restore"). Lives in the scene's pool.
#pragma once

#include "VoRenderable.h"

#include <cstdint>

class VoTexture;

class VoDrawableImage : public VoRenderable {
public:
    VoDrawableImage() { kind = kDrawableImage; }
    ~VoDrawableImage();
    VoDrawableImage(const VoDrawableImage&) = delete;
    VoDrawableImage& operator=(const VoDrawableImage&) = delete;

    // Copies the element's picture (a plain file or an atlas region, put
    // back to its full size) and uploads it. Without a picture to read the
    // image stays empty: it draws nothing and erasing does nothing.
    void loadPixels(NSceneElement* from);
    // The brush: (x, y) and radius in the element's own units from its left
    // and top edges, alpha 0 to 255, hardness 0 to 1 (the share of the
    // radius erased fully before the linear falloff). Uploads nothing.
    void erase(float x, float y, float radius, int alpha, float hardness);
    // Every alpha back as loaded, the total with it, and uploaded.
    void restore();

    VoTexture* getTexture() override { return nullptr; }
    KGraphic* getGraphic() override { return picture; }
    void getSourceRect(int32_t, float[4], bool) override {}
    bool getCycleTime(int32_t, int32_t*) override { return false; }
    void lock() override;
    void unlock() override;
    // The whole picture over the element's unrotated box; the corners are
    // not used.
    void draw(NSceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    void collectResourceNames(NArray<const char*>& names) override;

    KGraphic* picture = nullptr;  // owned
    bool dirty = false;
    NSceneElement* element = nullptr;
    uint32_t* pixels = nullptr;  // owned, 0xAARRGGBB: alpha in the fourth byte
    uint8_t* alphaCopy = nullptr;  // owned
    uint32_t width = 0, height = 0;
    float widthF = 0, heightF = 0;
    uint8_t sourceKind = 0;  // resource type copied from, kept across unlock
    // Wide enough for the largest picture's sum (4096 x 4096 x 255).
    int64_t totalAlpha = 0;

private:
    void freeBuffers();
    bool upload();
    // The texture the pixels come from: the element's own while it still
    // shows it, else the one remembered from the first load.
    VoTexture* sourceTexture = nullptr;
};
