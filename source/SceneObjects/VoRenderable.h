// VoRenderable: what an element shows (a picture, a sprite sheet, frame
// animations, a paintable picture, a render target). The element asks it for
// the current frame's source rectangle and lets it draw one quad; it never
// knows how the frames are made.
#pragma once

#include "NArray.h"

#include <cstdint>

class KGraphic;
class NSceneElement;
class VoTexture;

class VoRenderable {
public:
    enum Kind : int32_t {
        kSceneImage = 1,
        kAnimatedImage = 2,
        kDrawableImage = 3,
        kCustomImage = 4,
    };

    // The texture of the current frame, or null.
    virtual VoTexture* getTexture() = 0;
    // The platform picture to draw, or null.
    virtual KGraphic* getGraphic() = 0;
    // rect: x1, y1, x2, y2 in picture pixels of the frame shown at time.
    virtual void getSourceRect(int32_t time, float rect[4], bool flag) = 0;
    // The position of time inside one animation cycle; false when the
    // content is not animated.
    virtual bool getCycleTime(int32_t time, int32_t* out) = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // source and destination: four corners (x, y) top-left, top-right,
    // bottom-right, bottom-left; alpha 0 to 1.
    virtual void draw(NSceneElement* element, float alpha, const float source[8], const float destination[8]) = 0;
    virtual void collectResourceNames(NArray<const char*>& names) = 0;

    const char* imageName = nullptr;  // interned
    int32_t kind = 0;
    uint8_t blendMode = 0;

protected:
    VoRenderable() = default;
    ~VoRenderable() = default;
};
