// VoSceneImage: a picture as an element's content: one texture, or a sprite
// sheet of equal cells played at a frame rate after a start delay, with an
// optional hover texture ("door_h.png" for "door.png") faded in on hover.
#pragma once

#include "VoRenderable.h"

#include <cstdint>

class VoSceneImage : public VoRenderable {
public:
    VoSceneImage() { kind = kSceneImage; }
    virtual ~VoSceneImage() = default;

    // Resets the sheet settings and the blend mode and takes the textures
    // of name (atlas regions allowed); nothing is loaded until lock.
    void setImage(const char* name);

    VoTexture* getTexture() override { return texture; }
    KGraphic* getGraphic() override;
    void getSourceRect(int32_t time, float rect[4], bool flag) override;
    bool getCycleTime(int32_t time, int32_t* out) override;
    void lock() override;
    void unlock() override;
    void draw(NSceneElement* element, float alpha, const float source[8], const float destination[8]) override;
    void collectResourceNames(NArray<const char*>& names) override;

    int8_t columns = 0;
    int8_t rows = 0;
    int8_t startFrame = 0;
    float framesPerSecond = 0;
    int16_t startDelay = 0;  // ticks; negative freezes the start frame
    VoTexture* texture = nullptr;
    VoTexture* hoverTexture = nullptr;
};

namespace vo {
// Half away from zero, truncated: the rounding of frame timings.
inline int nearest(float v)
{
    return static_cast<int>(v > 0 ? v + 0.5f : v - 0.5f);
}
// Draws one textured quad through the engine's batch with the element's
// colour and the alpha factor, mirrored by its "flip_x" and "flip_y".
void drawTexturedQuad(VoTexture* texture, int blendMode, NSceneElement* element, float alpha,
                      const float source[8], const float destination[8], bool smooth);
}  // namespace vo
