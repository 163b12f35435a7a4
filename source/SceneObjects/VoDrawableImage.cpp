// The paintable image: its copy of the element's picture (read from the
// picture file, atlas regions put back to full size), the soft round brush,
// the restore, and the draw that uploads only after a change.

#include "VoDrawableImage.h"

#include "KGraphic.h"
#include "NSceneElement.h"
#include "VoEffect.h"
#include "VoEngine.h"
#include "VoTexture.h"

#include <cmath>
#include <cstring>

namespace {
float numberOr(const NValue& v, float otherwise)
{
    return v.isNumber() ? v.number : otherwise;
}

// The offsets k = 0, 1, ... of a brush axis that starts at -reach (steps
// of 1 while below +reach) whose pixel trunc(centre - reach + k) lies in
// 0..size-1. Worked out in doubles before any conversion, so a huge radius
// or centre walks only the pixels of the buffer and never overflows.
bool brushSpan(double centre, double reach, uint32_t size, int64_t* first, int64_t* last)
{
    const double base = centre - reach;
    // trunc(v) is in 0..size-1 exactly when -1 < v < size.
    double lo = std::floor(-1.0 - base) + 1.0;
    double hi = std::ceil(static_cast<double>(size) - base) - 1.0;
    const double steps = std::ceil(2.0 * reach) - 1.0;  // last k with k < 2 reach
    if (lo < 0)
        lo = 0;
    if (hi > steps)
        hi = steps;
    if (!(lo <= hi))
        return false;
    *first = static_cast<int64_t>(lo);
    *last = static_cast<int64_t>(hi);
    return true;
}
}  // namespace

VoDrawableImage::~VoDrawableImage()
{
    freeBuffers();
}

void VoDrawableImage::freeBuffers()
{
    delete picture;
    picture = nullptr;
    delete[] pixels;
    pixels = nullptr;
    delete[] alphaCopy;
    alphaCopy = nullptr;
    width = height = 0;
    widthF = heightF = 0;
    totalAlpha = 0;
    dirty = false;
}

bool VoDrawableImage::upload()
{
    if (!pixels)
        return false;
    if (!picture)
        picture = new KGraphic();
    return picture->createFromPixels(pixels, static_cast<int>(width), static_cast<int>(height), true, true);
}

void VoDrawableImage::loadPixels(NSceneElement* from)
{
    freeBuffers();
    kind = kDrawableImage;
    if (!from || !from->content)
        return;
    element = from;
    VoRenderable* shown = from->content;
    if (shown != this && shown->kind != kDrawableImage) {
        if (VoTexture* t = shown->getTexture()) {
            sourceTexture = t;
            sourceKind = static_cast<uint8_t>(t->type);
        }
        imageName = shown->imageName;
    }
    int w = 0, h = 0;
    uint32_t* read = nullptr;
    if (!readTexturePixels(sourceTexture, &w, &h, &read))
        return;
    const size_t n = size_t(w) * size_t(h);
    pixels = read;
    alphaCopy = new uint8_t[n];
    for (size_t i = 0; i < n; i++) {
        alphaCopy[i] = static_cast<uint8_t>(pixels[i] >> 24);
        totalAlpha += alphaCopy[i];
    }
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    widthF = static_cast<float>(w);
    heightF = static_cast<float>(h);
    upload();
}

void VoDrawableImage::erase(float x, float y, float r, int alpha, float hardness)
{
    if (!(r >= 0) || !pixels || !picture || !element)
        return;
    if (alpha < 0 || alpha > 255)
        alpha = 255;
    if (!(hardness >= 0 && hardness <= 1))
        hardness = 1;
    // An element of no size would make the scale endless: nothing to wipe.
    const float ew = element->world.w, eh = element->world.h;
    if (!(ew > 0 && eh > 0))
        return;
    const double sx = widthF / ew, sy = heightF / eh;
    const double reachX = double(r) * sx, reachY = double(r) * sy;
    int64_t rowFirst = 0, rowLast = 0, colFirst = 0, colLast = 0;
    if (!brushSpan(double(y) * sy, reachY, height, &rowFirst, &rowLast) ||
        !brushSpan(double(x) * sx, reachX, width, &colFirst, &colLast))
        return;
    // The walk's bounds are doubles (any radius); the brush itself is small
    // numbers inside the buffer, done in floats.
    const float full = r * hardness;
    const float falloff = r - full;
    const float invSx = static_cast<float>(1.0 / sx), invSy = static_cast<float>(1.0 / sy);
    const double originX = double(x) * sx - reachX, originY = double(y) * sy - reachY;
    for (int64_t k = rowFirst; k <= rowLast; k++) {
        const int64_t py = static_cast<int64_t>(originY + double(k));
        if (py < 0 || py >= int64_t(height))
            continue;
        const float ey = static_cast<float>(-reachY + double(k)) * invSy;
        uint32_t* row = pixels + size_t(py) * width;
        for (int64_t m = colFirst; m <= colLast; m++) {
            const int64_t px = static_cast<int64_t>(originX + double(m));
            if (px < 0 || px >= int64_t(width))
                continue;
            const float ex = static_cast<float>(-reachX + double(m)) * invSx;
            const float d = std::sqrt(ex * ex + ey * ey);
            if (d > r)
                continue;
            // Hardness 1 leaves no falloff band: the rim is erased fully
            // instead of dividing 0 by 0.
            const float amount = d < full || falloff <= 0 ? float(alpha) : float(alpha) / falloff * (r - d);
            const uint32_t byte = static_cast<uint32_t>(static_cast<int32_t>(amount)) & 0xFFu;
            uint32_t& p = row[px];
            const uint32_t a = p >> 24;
            const uint32_t removed = byte < a ? byte : a;
            if (removed == 0)
                continue;
            p = (p & 0x00FFFFFFu) | ((a - removed) << 24);
            totalAlpha -= removed;
            dirty = true;
        }
    }
}

void VoDrawableImage::restore()
{
    if (!pixels || !picture)
        return;
    totalAlpha = 0;
    const size_t n = size_t(width) * height;
    for (size_t i = 0; i < n; i++) {
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | (uint32_t(alphaCopy[i]) << 24);
        totalAlpha += alphaCopy[i];
    }
    upload();
    dirty = false;
}

void VoDrawableImage::lock()
{
    if (pixels) {
        upload();
        return;
    }
    if (element)
        loadPixels(element);
}

void VoDrawableImage::unlock()
{
    freeBuffers();
}

void VoDrawableImage::draw(NSceneElement* e, float alpha, const float[8], const float[8])
{
    if (!picture || !e)
        return;
    if (dirty) {
        upload();
        dirty = false;
    }
    // Drawn directly: quads still held in the shared batch go first.
    if (theEngine)
        theEngine->endBatch();
    // The element's "alpha" is in the factor already (its render passes
    // "alpha" x the draw alpha); taking it again would square it.
    picture->setTint(numberOr(e->red, 1), numberOr(e->green, 1), numberOr(e->blue, 1), alpha);
    const NQuadTransform& w = e->world;
    picture->drawTransformed(0, 0, widthF, heightF, w.x - w.w / 2, w.y - w.h / 2, w.x + w.w / 2, w.y + w.h / 2, 0, 1,
                             false, false, 0, 0);
}

void VoDrawableImage::collectResourceNames(NArray<const char*>& names)
{
    if (imageName)
        names.append(imageName);
}
