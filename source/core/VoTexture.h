// VoTexture: a picture resource (type 1) that owns one platform picture
// loaded from a picture file, with the blend-mode table and the two ways
// of drawing it: into the engine's shared quad batch, or directly.
#pragma once

#include "VoResource.h"

class KGraphic;

class VoTexture : public VoResource {
public:
    // Blend modes of the batch and the elements.
    enum BlendMode {
        kBlendNormal = 0,    // source alpha, inverse source alpha
        kBlendErase = 1,     // zero, inverse source alpha: cuts the alpha out
        kBlendAdd = 2,       // source alpha, one
        kBlendMultiply = 3,  // destination colour, inverse destination colour
    };

    void dispose() override;
    int loadKind() override { return kLoadFromFile; }
    void load(VoResourceManager* manager) override;
    void unload(VoResourceManager* manager) override;
    // Sixteen floats: the four source corners (the texture's own pixels),
    // then the four destination corners, each (x, y), top-left, top-right,
    // bottom-right, bottom-left. Goes to the engine's batch, which must be
    // collecting this texture's picture (VoEngine::beginBatch).
    virtual void drawBatched(const float corners[16]);
    // The picture's transformed blit (KGraphic::drawTransformed), unbatched.
    virtual void blit(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                      float angle, float opacity, bool flipX, bool flipY, float pivotX, float pivotY);
    // Fits one cell of a grid mesh to the packed picture: rect is the source
    // (x1, y1, x2, y2), quad the four destination corners. A plain texture
    // is unchanged (true); false when nothing of the cell is to be drawn.
    virtual bool clipToTrim(float rect[4], float quad[8]) { return true; }

    // Sets the picture's blend factors for a blend mode (any other mode is
    // the normal one).
    void setBlendMode(int mode);
    // The blend factor pair of a mode: source, destination.
    static void blendFactors(int mode, int* source, int* destination);

    KGraphic* picture = nullptr;
    float width = 0;
    float height = 0;
};
