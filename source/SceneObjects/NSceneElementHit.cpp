// Whether a point lies on an element: the pointer through the scene's view
// into scene units, then into the element's unrotated frame, tested against
// its convex hotspots, its box and its ".hit" mask; and the mask reader.

#include "NSceneElement.h"

#include "KVector2.h"
#include "NFileBuffer.h"
#include "SinCosTables.h"
#include "VoEngine.h"
#include "VoRenderable.h"
#include "VoScene.h"

#include <cstring>

namespace {
// The largest side a picture may have; a mask beyond it is not a picture's.
constexpr int32_t kMaxMaskSide = 16384;

int32_t readInt32(const char* p)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

int64_t maskBytes(int32_t w, int32_t h)
{
    return static_cast<int64_t>(w) * h / 8 + 1;
}

// The edge rule: on or to the inner side of every edge of a polygon wound
// the way set-up orders hotspots.
bool insidePolygon(const NSceneElementHotspot& hs, float lx, float ly)
{
    const KVector2* p = hs.points;
    for (int j = 0; j < hs.pointCount; j++) {
        const float side = (p[j + 1].y - p[j].y) * (lx - p[j].x) - (p[j + 1].x - p[j].x) * (ly - p[j].y);
        if (side < 0)
            return false;
    }
    return true;
}

// A mask cell index from a ratio of any size: one that no integer holds is
// beyond the mask (-1), never an undefined conversion.
int64_t maskCell(double ratio)
{
    if (!(ratio >= 0 && ratio < 2147483647.0))
        return -1;
    return static_cast<int64_t>(ratio);
}
}  // namespace

bool NSceneElement::readHitMask(const char* data, int size, int32_t* width, int32_t* height, const uint8_t** bits,
                                const char** error)
{
    *error = nullptr;
    if (!data || size < 8) {
        *error = "no header";
        return false;
    }
    const int32_t w = readInt32(data), h = readInt32(data + 4);
    if (w <= 0 || h <= 0 || w > kMaxMaskSide || h > kMaxMaskSide) {
        *error = "size no picture has";
        return false;
    }
    if (static_cast<int64_t>(size) - 8 < maskBytes(w, h)) {
        *error = "shorter than its size";
        return false;
    }
    *width = w;
    *height = h;
    *bits = reinterpret_cast<const uint8_t*>(data + 8);
    return true;
}

void NSceneElement::freeHitMask()
{
    delete[] hitMask;
    hitMask = nullptr;
    hitMaskWidth = hitMaskHeight = 0;
}

void NSceneElement::loadHitMask()
{
    if (!content || content->kind != VoRenderable::kSceneImage)
        return;
    freeHitMask();
    const char* picture = content->imageName;
    const char* dot = picture ? std::strrchr(picture, '.') : nullptr;
    if (!dot)
        return;
    char path[600];
    const int stem = static_cast<int>(dot - picture);
    if (stem + 5 >= static_cast<int>(sizeof path))
        return;
    std::memcpy(path, picture, static_cast<size_t>(stem));
    std::memcpy(path + stem, ".hit", 5);
    NFileBuffer file;
    if (!file.read(path))
        return;
    int32_t w = 0, h = 0;
    const uint8_t* bits = nullptr;
    const char* error = nullptr;
    if (!readHitMask(file.data, file.size, &w, &h, &bits, &error)) {
        if (theEngine)
            theEngine->log("Hit mask %s: %s; the element is hit by its box", path, error);
        return;
    }
    const int64_t n = maskBytes(w, h);
    hitMask = new uint8_t[static_cast<size_t>(n)];
    std::memcpy(hitMask, bits, static_cast<size_t>(n));
    hitMaskWidth = w;
    hitMaskHeight = h;
}

bool NSceneElement::hitTest(const KVector2& screenPoint)
{
    KVector2 p = screenPoint;
    if (scene)
        scene->screenToScene(&p);
    return hitTestScenePoint(p.x, p.y);
}

bool NSceneElement::hitTestScenePoint(float sceneX, float sceneY)
{
    const float dx = sceneX - world.x, dy = sceneY - world.y;
    const int i = angleToIndex(-world.angle);
    const float S = sinTable[i], C = cosTable[i];
    const float lx = dx * C + dy * S;
    const float ly = dy * C - dx * S;

    bool hasPolygon = false;
    for (int h = 0; h < hotspotCount; h++) {
        const NSceneElementHotspot& hs = hotspots[h];
        if (hs.pointCount < 3 || !hs.points)
            continue;
        if (insidePolygon(hs, lx, ly))
            return true;
        hasPolygon = true;
    }
    if (hasPolygon)
        return false;

    const float bx = lx + world.cx * world.w, by = ly + world.cy * world.h;
    if (!(bx >= 0 && bx < world.w && by >= 0 && by < world.h))
        return false;
    if (!hitMask)
        return true;

    const int64_t row = maskCell(static_cast<double>(hitMaskHeight) / world.h * by);
    const int64_t column = maskCell(static_cast<double>(hitMaskWidth) / world.w * bx);
    const int64_t t = row < 0 || column < 0 ? -1 : static_cast<int64_t>(hitMaskWidth) * row + column;
    if (t < 0 || t >= static_cast<int64_t>(hitMaskWidth) * hitMaskHeight) {
        if (theEngine)
            theEngine->log("IF YOU SEE THIS MESSAGE REPORT THIS PROBLEM TO ORLEK: Element - %s, Scene - %s",
                           name ? name : "", scene && scene->name ? scene->name : "");
        return false;
    }
    return (hitMask[t / 8] & (0x80 >> (t % 8))) != 0;
}
