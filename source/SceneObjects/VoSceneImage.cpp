// Scene pictures: sprite-sheet frames by time, the textures' locking, and
// drawing through the engine's shared batch with tint, flips and hover.

#include "VoSceneImage.h"

#include "KGraphic.h"
#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoTexture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Turns a picture name and a time into a quad for the engine. setImage resolves the name to a main
// and a hover texture, getSourceRect picks the sheet cell for a tick, and draw sends the quad to
// vo::drawTexturedQuad, once for the picture and again for a visible hover. The sheet settings are
// shared by getSourceRect and getCycleTime, so a change to the timing formula belongs in both.
// Sizes read as zero and drawing is skipped until the picture is loaded.
bool pictureLoaded(const VoTexture* t)
{
    return t && t->picture && t->picture->isLoaded();
}

float numberOr(const NValue& v, float otherwise)
{
    return v.isNumber() ? v.number : otherwise;
}
}  // namespace

// Without an element the quad is drawn unflipped and untinted. The smooth flag only turns
// filtering on; passing false leaves the picture's setting as it was.
void vo::drawTexturedQuad(VoTexture* texture, int blendMode, NSceneElement* element, float alpha,
                          const float source[8], const float destination[8], bool smooth)
{
    if (!pictureLoaded(texture) || !theEngine)
        return;
    // The first eight floats are the source corners and the last eight the destination. Flips swap
    // source corners only, so the picture mirrors while its place stays put; both flips together
    // turn it by 180 degrees.
    float corners[16];
    std::memcpy(corners, source, sizeof(float) * 8);
    std::memcpy(corners + 8, destination, sizeof(float) * 8);
    if (element) {
        // Corner pairs: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
        auto swapCorners = [&](int a, int b) {
            std::swap(corners[a * 2], corners[b * 2]);
            std::swap(corners[a * 2 + 1], corners[b * 2 + 1]);
        };
        if (element->flipX.isNumber() && element->flipX.number == 1) {
            swapCorners(0, 1);
            swapCorners(2, 3);
        }
        if (element->flipY.isNumber() && element->flipY.number == 1) {
            swapCorners(0, 3);
            swapCorners(1, 2);
        }
    }
    theEngine->beginBatch(texture, blendMode);
    const float r = element ? numberOr(element->red, 1) : 1;
    const float g = element ? numberOr(element->green, 1) : 1;
    const float b = element ? numberOr(element->blue, 1) : 1;
    texture->picture->setTint(r, g, b, alpha);
    if (smooth)
        texture->picture->setSmoothFiltering(true);
    texture->drawBatched(corners);
}

// Everything is cleared before the name is looked at, so a null name leaves an empty image. Sheet
// settings must therefore be assigned after this call.
void VoSceneImage::setImage(const char* name)
{
    columns = rows = startFrame = 0;
    framesPerSecond = 0;
    startDelay = 0;
    blendMode = 0;
    texture = hoverTexture = nullptr;
    imageName = nullptr;
    if (!name || !theEngine)
        return;
    imageName = theEngine->intern(name);
    texture = theEngine->getTexture(imageName, true);
    const char* dot = std::strrchr(imageName, '.');
    if (!dot) {
        // With no extension to put "_h" before, the picture is its own hover texture; lock and
        // unlock then handle the same texture twice.
        hoverTexture = texture;
        return;
    }
    char hoverName[600];
    std::snprintf(hoverName, sizeof hoverName, "%.*s_h%s", static_cast<int>(dot - imageName), imageName, dot);
    hoverTexture = theEngine->getTexture(hoverName, true);
}

KGraphic* VoSceneImage::getGraphic()
{
    return texture ? texture->picture : nullptr;
}

// Cells run row by row: with 4 columns, frame 5 is column 1 of row 1.
void VoSceneImage::getSourceRect(int32_t t, float rect[4], bool)
{
    const float W = pictureLoaded(texture) ? texture->width : 0;
    const float H = pictureLoaded(texture) ? texture->height : 0;
    const int C = columns > 1 ? columns : 1;
    const int R = rows > 1 ? rows : 1;
    const int N = C * R;
    if (N <= 1) {
        rect[0] = rect[1] = 0;
        rect[2] = W;
        rect[3] = H;
        return;
    }
    int f = 0;
    const int D = startDelay;
    if (D >= 0) {
        // A cycle is the delay plus the play time in ticks, 100 to the second. For 8 frames at 10
        // per second and a delay of 20, L is 100; tick 150 gives r = 30 and frame 8 * 30 / 80 = 3.
        const int L = D + (framesPerSecond > 0 ? vo::nearest(float(N) * 100.0f / framesPerSecond) : 0);
        // A cycle of no length (or one that is all delay) cannot be timed:
        // the first frame shows.
        if (L > 0 && L - D > 0) {
            long long tt = t;
            // Lifts a negative time by whole cycles, since % would keep its sign: with L = 100,
            // -30 becomes 70.
            if (tt < 0)
                tt += (1 - tt / L) * static_cast<long long>(L);
            const long long r = tt % L - D;
            // A negative r is still inside the delay, which comes round in each cycle and holds
            // the first frame.
            f = r < 0 ? 0 : static_cast<int>(N * r / (L - D));
        }
    }
    // A negative start frame still lands on the sheet.
    f = ((f + startFrame) % N + N) % N;
    const float w = W / float(C);
    const float h = H / float(R);
    rect[0] = float(f % C) * w;
    rect[2] = rect[0] + w;
    rect[1] = float(f / C) * h;
    rect[3] = rect[1] + h;
}

bool VoSceneImage::getCycleTime(int32_t t, int32_t* out)
{
    const int C = columns > 1 ? columns : 1;
    const int R = rows > 1 ? rows : 1;
    const int N = C * R;
    if (N <= 1 || startDelay < 0 || framesPerSecond <= 0)
        return false;
    const int L = vo::nearest(float(N) * 100.0f / framesPerSecond) + startDelay;
    // Very fast sheets can round to no length, such as 2 frames at 500 per second without delay;
    // this avoids a modulo by zero.
    if (L <= 0)
        return false;
    *out = std::abs(t % L);
    return true;
}

void VoSceneImage::lock()
{
    if (!theEngine || !theEngine->resources)
        return;
    theEngine->resources->acquire(texture);
    theEngine->resources->acquire(hoverTexture);
}

// Releases whichever textures are set now, so setImage must not come between lock and its unlock.
void VoSceneImage::unlock()
{
    if (!theEngine || !theEngine->resources)
        return;
    theEngine->resources->release(texture);
    theEngine->resources->release(hoverTexture);
}

// The hover picture reuses the same source corners, so it needs the same size and cell layout as
// the main one.
void VoSceneImage::draw(NSceneElement* element, float alpha, const float source[8], const float destination[8])
{
    if (!pictureLoaded(texture))
        return;
    vo::drawTexturedQuad(texture, blendMode, element, alpha, source, destination, true);
    const float hover = element ? element->hoverAlpha : 0;
    if (hover > 0 && pictureLoaded(hoverTexture))
        vo::drawTexturedQuad(hoverTexture, blendMode, element, alpha * hover, source, destination, true);
}

void VoSceneImage::collectResourceNames(NArray<const char*>& names)
{
    if (texture)
        names.append(texture->name);
    if (hoverTexture)
        names.append(hoverTexture->name);
}
