// KGraphic: one picture on the GPU: loaded from a picture file, made from
// pixels or made as a render target, with its filtering, addressing, tint
// and blend factors, and the direct drawing operations (transformed blit,
// region, quad, triangle list, filled rectangle). Quads that many pictures
// share go through KBatch instead.
//
// Threads: loading (loadImageFile, loadImageFromMemory, createFromPixels)
// and the setters may run on the content-loading thread; with a KGLContext
// current there the picture is uploaded and finished before the call
// returns, else it is uploaded on its first use on the main thread. Drawing,
// render targets and read-back are main-thread only.
#pragma once

#include "KImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KGraphic {
public:
    KGraphic() = default;
    ~KGraphic();
    KGraphic(const KGraphic&) = delete;
    KGraphic& operator=(const KGraphic&) = delete;

    // --- making the picture (any thread, see above) ---

    // Loads a PNG, JPEG, TGA, BMP, GIF or DDS file (read through KImage's
    // file reader). false for a missing file (quietly) or a broken one (one
    // "Resource: " log line); the picture is then empty and draws nothing.
    // keepPixels keeps the decoded record (pixelRecord) for per-pixel reads.
    bool loadImageFile(const char* path, bool keepPixels = false);
    bool loadImageFromMemory(const void* data, size_t size, const char* name, bool keepPixels = false);
    // Takes an already decoded picture.
    bool loadImage(KImage&& image, bool keepPixels = false);

    // Pixels as words 0xAARRGGBB, rows top first. reuse: when the picture
    // already has this size, its storage is refilled in place (video frames).
    // hasAlpha false: the alpha bytes are ignored and the picture is opaque.
    bool createFromPixels(const uint32_t* argb, int width, int height, bool reuse, bool hasAlpha);

    // A render target of width x height, cleared to transparent black.
    bool createRenderTexture(int width, int height);

    // Deletes the GPU picture and any kept pixels.
    void freePicture();
    bool isLoaded() const { return texture != 0 || pendingUpload; }

    // The decoded record kept by keepPixels (null otherwise). DDS pages stay
    // in their DXT format here; KImage::decompress turns them into pixels.
    const KImage* pixelRecord() const { return keptPixels ? &record : nullptr; }

    // --- state (any thread) ---

    void setSmoothFiltering(bool smooth) { smoothFiltering = smooth; }
    bool smooth() const { return smoothFiltering; }
    // 0 clamp to the edge, 1 wrap (repeat).
    void setAddressMode(int mode) { addressMode = mode == 1 ? 1 : 0; }
    int addressModeValue() const { return addressMode; }
    // Multiplies every pixel drawn from this picture, direct or batched.
    void setTint(float r, float g, float b, float a);
    const float* tint() const { return tintColour; }
    // Blend factor codes (KRenderer::blendFactor); the default is 4, 5.
    void chooseBlendFactors(int source, int destination);
    int blendSource() const { return blendSrc; }
    int blendDestination() const { return blendDst; }

    float pixelWidth() const { return static_cast<float>(width); }
    float pixelHeight() const { return static_cast<float>(height); }

    // --- drawing (main thread): into the bound target, through the view ---

    // Draws the source rectangle (sx1, sy1)-(sx2, sy2) of the picture's
    // pixels into the destination rectangle (dx1, dy1)-(dx2, dy2), turned
    // by angle degrees (positive: counter-clockwise on the screen) about the
    // destination's centre moved by (pivotX, pivotY), mirrored by the flips,
    // with opacity multiplying the tint's alpha.
    void drawTransformed(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                         float angle, float opacity, bool flipX, bool flipY, float pivotX, float pivotY);
    // The source rectangle at its own size with its top-left at (dx, dy).
    void drawRegion(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float opacity = 1);
    // Four source corners (picture pixels) onto four destination corners,
    // both top-left, top-right, bottom-right, bottom-left, as (x, y) pairs.
    void drawQuad(const float source[8], const float destination[8], float opacity = 1);
    // Triangles of (x, y, u, v) vertices, u and v in picture pixels.
    void drawTriangleList(const float* xyuv, int vertexCount, int triangleCount);
    // Fills (x1, y1)-(x2, y2) with the colour (the tint does not apply),
    // blended with this picture's blend factors.
    void fillRectangle(float x1, float y1, float x2, float y2, float r, float g, float b, float a);

    // --- render targets and read-back (main thread) ---

    // Drawing goes into this render target until endRenderToTarget; false
    // when the picture is not a render target. Targets nest.
    bool startRenderToTarget();
    void endRenderToTarget();
    // Clears the target while rendering into it.
    void clearRenderTarget(float r, float g, float b, float a);
    // The picture's pixels as 0xAARRGGBB words, rows top first.
    bool readPixels(std::vector<uint32_t>& argb, int& outWidth, int& outHeight);
    bool isRenderTarget() const { return renderTarget; }

    // For the batch (main thread): the GL texture, uploading a pending
    // picture first; 0 when there is none.
    unsigned prepareTexture();

    // Tests force the decompressing path for DXT pictures with false.
    static void setCompressedUploadAllowed(bool allowed);

private:
    bool upload(KImage& image);
    void drawVertices(const float* corners, const float* uvs, float opacity);

    unsigned texture = 0;
    unsigned framebuffer = 0;
    int width = 0;
    int height = 0;
    bool renderTarget = false;
    bool pendingUpload = false;  // record holds pixels not uploaded yet
    bool keptPixels = false;
    KImage record;

    bool smoothFiltering = true;
    int addressMode = 0;
    float tintColour[4] = {1, 1, 1, 1};
    int blendSrc = 4;
    int blendDst = 5;
};
