// KGraphic over OpenGL 3.3: textures from decoded pictures (DXT pages stay
// compressed where the driver has S3TC), render targets as texture-backed
// framebuffers, and the direct drawing operations through KRenderer.

#include "KGraphic.h"

#include "KBatch.h"
#include "KGLContext.h"
#include "KRenderer.h"
#include "KSystem.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

// Atomic because uploads on the loading thread read it too.
std::atomic<bool> compressedUploadAllowed{true};

// DXT1 maps to the RGBA variant so that its one-bit transparency survives. The 0 for other formats
// is not reached from upload, which asks only for compressed pictures.
GLenum compressedFormat(KImage::Format f)
{
    switch (f) {
    case KImage::kDxt1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case KImage::kDxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case KImage::kDxt5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default: return 0;
    }
}

bool haveS3tc()
{
    return epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
}

// SDL answers for the calling thread, so this tells whether GL calls may be made right here;
// loadImage and prepareTexture choose between uploading and waiting by it.
bool contextCurrent()
{
    return SDL_GL_GetCurrentContext() != nullptr;
}

// Main-thread scratch for triangle lists, so drawing allocates only when a
// list is larger than any before.
std::vector<KVertex> triangleScratch;

}  // namespace

KGraphic::~KGraphic()
{
    freePicture();
}

void KGraphic::setCompressedUploadAllowed(bool allowed)
{
    compressedUploadAllowed.store(allowed);
}

void KGraphic::setTint(float r, float g, float b, float a)
{
    tintColour[0] = r;
    tintColour[1] = g;
    tintColour[2] = b;
    tintColour[3] = a;
}

// Codes outside 0 to 5 are pulled to the nearest end, so 9 is stored as 5.
void KGraphic::chooseBlendFactors(int source, int destination)
{
    blendSrc = std::clamp(source, 0, 5);
    blendDst = std::clamp(destination, 0, 5);
}

// Returns the object to the empty state. Tint, filtering, address mode and blend factors are left
// alone, so they carry over to the next picture loaded here.
void KGraphic::freePicture()
{
    // Quads already batched from this picture are drawn before it goes.
    if (texture && KRenderer::get())  // batches live on the main thread only
        KBatch::forgetPicture(this);
    KRenderer::releaseTexture(texture);
    KRenderer::releaseFramebuffer(framebuffer);
    texture = 0;
    framebuffer = 0;
    width = height = 0;
    renderTarget = false;
    pendingUpload = false;
    keptPixels = false;
    record.clear();
}

bool KGraphic::loadImageFile(const char* path, bool keepPixels)
{
    // The old picture goes before the file is read, so a failed load leaves an empty picture and
    // not the previous one.
    freePicture();
    KImage image;
    if (!KImage::loadFile(path, image))
        return false;
    return loadImage(std::move(image), keepPixels);
}

bool KGraphic::loadImageFromMemory(const void* data, size_t size, const char* name, bool keepPixels)
{
    freePicture();
    KImage image;
    if (!KImage::decode(data, size, name, image))
        return false;
    return loadImage(std::move(image), keepPixels);
}

// Every way of making a new texture ends here: the image moves into record, then is uploaded at
// once or left for prepareTexture. The size is set before the upload, and a failed upload resets
// it through freePicture.
bool KGraphic::loadImage(KImage&& image, bool keepPixels)
{
    freePicture();
    if (image.width <= 0 || image.height <= 0)
        return false;
    width = image.width;
    height = image.height;
    record = std::move(image);
    keptPixels = keepPixels;
    // Without a context on this thread, true means only that the picture was accepted. isLoaded()
    // already holds, but a GL failure shows up later, when prepareTexture returns 0.
    if (!contextCurrent()) {
        pendingUpload = true;  // the main thread uploads it at first use
        return true;
    }
    if (!upload(record)) {
        freePicture();
        return false;
    }
    // Once the texture exists the decoded copy is only needed for pixelRecord, so it is dropped
    // unless the caller asked to keep it.
    if (!keptPixels)
        record.clear();
    return true;
}

// Needs a current context. The new name is stored in texture only on success, and the caller must
// have released any earlier texture first, since the member is simply overwritten.
bool KGraphic::upload(KImage& image)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Only level 0 is supplied. With GL's default of many levels, a mipmapping minification filter
    // would treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Unpack settings belong to the context and not to the texture, so they are set before each
    // upload; rows are tightly packed 32-bit words.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Errors left by earlier GL calls are drained here, otherwise the check after the upload would
    // blame this picture for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (image.compressed() && compressedUploadAllowed.load() && haveS3tc()) {
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, compressedFormat(image.format), image.width, image.height, 0,
                               static_cast<GLsizei>(image.blocks.size()), image.blocks.data());
    } else if (image.compressed()) {
        // No S3TC in the driver: decompress a copy, so a kept record stays
        // in its DXT format for the callers that read it.
        KImage copy;
        copy.width = image.width;
        copy.height = image.height;
        copy.format = image.format;
        copy.blocks = image.blocks;
        copy.decompress();
        // GL_BGRA with the reversed 8-8-8-8 type reads each word as 0xAARRGGBB whatever the
        // machine's byte order, so the pixels need no swizzling.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, copy.width, copy.height, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, copy.pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     image.pixels.data());
    }
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        KSystem::log("Resource: cannot upload a %dx%d picture (GL error 0x%x)", image.width, image.height, error);
        glDeleteTextures(1, &id);
        return false;
    }
    // A picture made on the loading thread must be complete before the
    // main thread draws it.
    if (KGLContext::onWorkerThread())
        glFinish();
    texture = id;
    return true;
}

// Completes a load that had no context. While the picture is still pending and this thread has no
// context, the result is 0 and the record stays for a later call.
unsigned KGraphic::prepareTexture()
{
    if (pendingUpload && contextCurrent()) {
        pendingUpload = false;
        // A failed upload empties the picture, so later draws skip it and the upload is not tried
        // again every frame.
        if (!upload(record)) {
            freePicture();
            return 0;
        }
        if (!keptPixels)
            record.clear();
    }
    return texture;
}

bool KGraphic::createFromPixels(const uint32_t* argb, int w, int h, bool reuse, bool hasAlpha)
{
    if (!argb || w <= 0 || h <= 0 || w > KImage::kMaxSide || h > KImage::kMaxSide)
        return false;
    const size_t count = static_cast<size_t>(w) * h;
    // Refilling in place needs a plain, uploaded texture of exactly this size. A picture with kept
    // pixels is excluded because its record would no longer match the texture; those cases build a
    // new picture below.
    if (reuse && texture && !renderTarget && !pendingUpload && w == width && h == height && contextCurrent() &&
        !keptPixels) {
        // One buffer per thread, so refills on two threads cannot mix, and its capacity is reused
        // from one video frame to the next.
        static thread_local std::vector<uint32_t> opaque;
        const uint32_t* source = argb;
        if (!hasAlpha) {
            opaque.assign(argb, argb + count);
            // Forces alpha to 255: 0x00123456 becomes 0xFF123456. The caller's pixels are const,
            // hence the copy.
            for (uint32_t& p : opaque)
                p |= 0xFF000000u;
            source = opaque.data();
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, source);
        // As in upload, a refill on the loading thread has to be finished before the main thread
        // draws it.
        if (KGLContext::onWorkerThread())
            glFinish();
        return true;
    }
    KImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(argb, argb + count);
    if (!hasAlpha)
        for (uint32_t& p : image.pixels)
            p |= 0xFF000000u;
    return loadImage(std::move(image), false);
}

bool KGraphic::createRenderTexture(int w, int h)
{
    if (w <= 0 || h <= 0 || w > KImage::kMaxSide || h > KImage::kMaxSide)
        return false;
    KImage image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h, 0);
    if (!loadImage(std::move(image), false))
        return false;
    // Set only after loadImage, whose freePicture call clears the flag.
    renderTarget = true;
    return true;
}

// Each true result needs one endRenderToTarget. On false nothing was pushed, so calling it then
// would pop a target that belongs to someone else.
bool KGraphic::startRenderToTarget()
{
    KRenderer* r = KRenderer::get();
    if (!renderTarget || !r || !prepareTexture())
        return false;
    r->flushPendingBatch();  // held quads belong to the target bound now
    if (!framebuffer) {
        // Framebuffers are not shared between contexts: made here, on the
        // main thread, on first use.
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete) {
            KSystem::log("Resource: cannot render into a %dx%d picture", width, height);
            glDeleteFramebuffers(1, &framebuffer);
            framebuffer = 0;
            // The framebuffer just deleted was the bound one, which makes GL fall back to
            // framebuffer 0, so the renderer has to bind its own target again.
            r->rebindTarget();
            return false;
        }
    }
    r->pushTarget(framebuffer, width, height);
    return true;
}

void KGraphic::endRenderToTarget()
{
    if (KRenderer* r = KRenderer::get())
        r->popTarget();
}

void KGraphic::clearRenderTarget(float r, float g, float b, float a)
{
    if (KRenderer* renderer = KRenderer::get())
        renderer->clearTarget(r, g, b, a);
}

// On false the outputs are untouched. The read uses the same word layout as the upload, so colours
// come back as 0xAARRGGBB.
bool KGraphic::readPixels(std::vector<uint32_t>& argb, int& outWidth, int& outHeight)
{
    KRenderer* r = KRenderer::get();
    if (!r || !prepareTexture())
        return false;
    r->flushPendingBatch();  // quads meant for this target land first
    outWidth = width;
    outHeight = height;
    argb.resize(static_cast<size_t>(width) * height);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    return true;
}

// Shared end of the rectangle and quad draws. Both arrays hold four (x, y) pairs in the same
// corner order; opacity scales only the tint's alpha, not its colour.
void KGraphic::drawVertices(const float* corners, const float* uvs, float opacity)
{
    KRenderer* r = KRenderer::get();
    if (!r)
        return;
    const unsigned id = prepareTexture();
    if (!id)
        return;
    KVertex v[4];
    for (int i = 0; i < 4; i++)
        v[i] = KVertex{corners[i * 2], corners[i * 2 + 1], uvs[i * 2], uvs[i * 2 + 1],
                       tintColour[0], tintColour[1], tintColour[2], tintColour[3] * opacity};
    r->drawQuads(id, blendSrc, blendDst, smoothFiltering, addressMode, v, 1, KRenderer::currentView());
}

void KGraphic::drawTransformed(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2,
                               float angle, float opacity, bool flipX, bool flipY, float pivotX, float pivotY)
{
    if (!isLoaded() || width <= 0 || height <= 0)
        return;
    // Source pixels become texture fractions: on a picture 64 wide, sx from 16 to 48 gives u from
    // 0.25 to 0.75. A flip swaps the two ends, so the image is mirrored while the destination
    // stays put.
    float u1 = sx1 / width, u2 = sx2 / width, v1 = sy1 / height, v2 = sy2 / height;
    if (flipX)
        std::swap(u1, u2);
    if (flipY)
        std::swap(v1, v2);
    float corners[8] = {dx1, dy1, dx2, dy1, dx2, dy2, dx1, dy2};
    // Angle 0 skips the rotation, which also keeps the corners free of rounding.
    if (angle != 0) {
        const float cx = (dx1 + dx2) * 0.5f + pivotX, cy = (dy1 + dy2) * 0.5f + pivotY;
        const float radians = angle * 3.14159265358979f / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        for (int i = 0; i < 4; i++) {
            const float x = corners[i * 2] - cx, y = corners[i * 2 + 1] - cy;
            // With y growing downwards these signs turn counter-clockwise: at 90 degrees a corner
            // 10 to the right of the pivot, offset (10, 0), moves to (0, -10), straight above it.
            corners[i * 2] = cx + x * c + y * s;
            corners[i * 2 + 1] = cy - x * s + y * c;
        }
    }
    const float uvs[8] = {u1, v1, u2, v1, u2, v2, u1, v2};
    drawVertices(corners, uvs, opacity);
}

void KGraphic::drawRegion(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float opacity)
{
    // The destination size is the source size, so the pixels are neither scaled nor turned.
    drawTransformed(sx1, sy1, sx2, sy2, dx, dy, dx + (sx2 - sx1), dy + (sy2 - sy1), 0, opacity, false, false, 0, 0);
}

void KGraphic::drawQuad(const float source[8], const float destination[8], float opacity)
{
    if (!isLoaded() || width <= 0 || height <= 0 || !source || !destination)
        return;
    float uvs[8];
    // Each corner gets its own texture position, so the source may be any four-sided shape, not
    // just an upright rectangle.
    for (int i = 0; i < 4; i++) {
        uvs[i * 2] = source[i * 2] / width;
        uvs[i * 2 + 1] = source[i * 2 + 1] / height;
    }
    drawVertices(destination, uvs, opacity);
}

void KGraphic::drawTriangleList(const float* xyuv, int vertexCount, int triangleCount)
{
    KRenderer* r = KRenderer::get();
    if (!r || !xyuv || !isLoaded() || width <= 0 || height <= 0)
        return;
    // The smaller count wins so that the array is not read past its end: 12 vertices with 2
    // triangles use 6, and 6 vertices with 3 triangles also use 6.
    const int count = std::min(vertexCount, triangleCount * 3);
    if (count < 3)
        return;
    const unsigned id = prepareTexture();
    if (!id)
        return;
    // The scratch only grows, so it may hold stale vertices past count; that is why count is
    // passed on separately.
    if (triangleScratch.size() < static_cast<size_t>(count))
        triangleScratch.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        const float* p = xyuv + static_cast<size_t>(i) * 4;
        triangleScratch[i] = KVertex{p[0], p[1], p[2] / width, p[3] / height,
                                     tintColour[0], tintColour[1], tintColour[2], tintColour[3]};
    }
    r->drawTriangles(id, blendSrc, blendDst, smoothFiltering, addressMode, triangleScratch.data(), count,
                     KRenderer::currentView());
}

void KGraphic::fillRectangle(float x1, float y1, float x2, float y2, float r, float g, float b, float a)
{
    KRenderer* renderer = KRenderer::get();
    if (!renderer)
        return;
    const KVertex v[4] = {
        {x1, y1, 0, 0, r, g, b, a},
        {x2, y1, 1, 0, r, g, b, a},
        {x2, y2, 1, 1, r, g, b, a},
        {x1, y2, 0, 1, r, g, b, a},
    };
    // The colour comes from the vertices and the texture from the renderer, so this works even
    // when the picture itself is empty.
    renderer->drawQuads(renderer->whiteTexture(), blendSrc, blendDst, false, 0, v, 1, KRenderer::currentView());
}
