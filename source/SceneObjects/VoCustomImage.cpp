// The render-target image: filling the target from a group of a scene,
// and drawing the recorded rectangle of it through the element's quad.

#include "VoCustomImage.h"

#include "KGraphic.h"
#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"

namespace {
float numberOr(const NValue& v, float otherwise)
{
    return v.isNumber() ? v.number : otherwise;
}
}  // namespace

VoCustomImage::~VoCustomImage()
{
    delete picture;
}

bool VoCustomImage::renderGroup(NSceneElement* owner, VoScene* scene, NSceneGroup* group)
{
    // The rendering test stops re-entry, when drawing the group leads back to this same image.
    if (!owner || !scene || !group || rendering)
        return false;
    if (!picture)
        picture = new KGraphic();
    const int w = static_cast<int>(2 * screenOffsetX + screenWidth);
    const int h = static_cast<int>(screenHeight);
    if (!picture->createRenderTexture(w, h))
        return false;
    // Quads held for the screen are drawn there before the target binds.
    if (theEngine)
        theEngine->endBatch();
    if (!picture->startRenderToTarget())
        return false;
    rendering = true;
    scene->draw(1.0f, group, true);
    // Quads batched by the group must be flushed while the target is still bound, or they would be
    // drawn to the screen.
    if (theEngine)
        theEngine->endBatch();
    rendering = false;
    picture->endRenderToTarget();
    // Taken once per render, so moving owner later does not change the part shown. With x 400,
    // base width 200 and screenOffsetX 50, offsetX is 400 - 100 - 50 = 250.
    offsetX = numberOr(owner->x, 0) - owner->baseWidth / 2 - screenOffsetX;
    offsetY = numberOr(owner->y, 0) - owner->baseHeight / 2;
    width = owner->baseWidth;
    height = owner->baseHeight;
    return true;
}

void VoCustomImage::getSourceRect(int32_t, float rect[4], bool)
{
    rect[0] = 0;
    rect[1] = 0;
    rect[2] = width;
    rect[3] = height;
}

// Makes only an empty picture. unlock discards the rendered one, so the group must be rendered
// again after a relock.
void VoCustomImage::lock()
{
    if (!picture)
        picture = new KGraphic();
}

void VoCustomImage::unlock()
{
    delete picture;
    picture = nullptr;
}

void VoCustomImage::draw(NSceneElement* element, float alpha, const float source[8], const float destination[8])
{
    if (!picture || rendering)
        return;
    // This quad bypasses the shared batch, so quads queued earlier go out first to keep the
    // drawing order.
    if (theEngine)
        theEngine->endBatch();
    if (element)
        picture->setTint(numberOr(element->red, 1), numberOr(element->green, 1), numberOr(element->blue, 1), alpha);
    // Source corners count from the box's own corner; adding the offsets turns them into target
    // positions. The destination is not moved.
    float moved[8];
    for (int i = 0; i < 4; i++) {
        moved[i * 2] = source[i * 2] + offsetX;
        moved[i * 2 + 1] = source[i * 2 + 1] + offsetY;
    }
    picture->drawQuad(moved, destination);
}
