// Element drawing: run-time loading, the clip rectangle of crop groups, the
// picture with its frame, crops and off-screen cull, the text (localised or
// literal, boxed or fitted to the quad, outlined when hovered), and the
// highlight drawn over the dragged or pressed element.

#include "NSceneElement.h"

#include "KGraphic.h"
#include "KRenderer.h"
#include "KTrueText.h"
#include "KVector2.h"
#include "NSceneElementCloth.h"
#include "NTextParse.h"
#include "SinCosTables.h"
#include "VoEffect.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoSceneCamera.h"
#include "VoSceneElementHoInfo.h"
#include "VoSceneServices.h"
#include "VoShader.h"
#include "VoTextInput.h"

#include <algorithm>
#include <cstring>

namespace {
float num(const NValue& v, float otherwise = 0)
{
    return v.isNumber() ? v.number : otherwise;
}

// Whether any part of the quad can be on the screen.
bool onScreen(const float c[8])
{
    const float minX = std::min({c[0], c[2], c[4], c[6]});
    const float maxX = std::max({c[0], c[2], c[4], c[6]});
    const float minY = std::min({c[1], c[3], c[5], c[7]});
    const float maxY = std::max({c[1], c[3], c[5], c[7]});
    return minX < screenWidth && minY < screenHeight && maxX >= 0 && maxY >= 0;
}

void endBatch()
{
    if (theEngine)
        theEngine->endBatch();
}

// Moves the corners a and b (indices into the 4 corner pairs) to the
// fractions f1, f2 of the edge from a to b.
void cutEdge(const float in[8], float out[8], int a, int b, float f1, float f2)
{
    const float ax = in[a * 2], ay = in[a * 2 + 1];
    const float dx = in[b * 2] - ax, dy = in[b * 2 + 1] - ay;
    out[a * 2] = ax + dx * f1;
    out[a * 2 + 1] = ay + dy * f1;
    out[b * 2] = ax + dx * f2;
    out[b * 2 + 1] = ay + dy * f2;
}
}  // namespace

void NSceneElement::changeClip()
{
    endBatch();
    KRenderer* r = KRenderer::get();
    NSceneElementHighlight::clipInForce = clipElement;
    NSceneElementHighlight::clipKnown = true;
    if (!r)
        return;
    if (!clipElement) {
        r->clearClipRect();
        return;
    }
    float c[8];
    clipElement->world.getCorners(c);
    const VoSceneCamera* cam = scene ? scene->camera : nullptr;
    const float s = cam ? cam->viewScale : 1, vx = cam ? cam->viewX : 0, vy = cam ? cam->viewY : 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (int i = 0; i < 4; i++) {
        const float px = (c[i * 2] - screenHalfWidth) * s + screenHalfWidth + vx;
        const float py = (c[i * 2 + 1] - screenHalfHeight) * s + screenHalfHeight + vy;
        if (i == 0 || px < x1) x1 = px;
        if (i == 0 || px > x2) x2 = px;
        if (i == 0 || py < y1) y1 = py;
        if (i == 0 || py > y2) y2 = py;
    }
    r->setClipRect(x1, y1, x2, y2);
}

void NSceneElement::render(float drawAlpha, bool runtimeFlag, int index)
{
    if (scene && scene->beforeElementRender)
        scene->beforeElementRender(scene, this);
    // A draw effect comes before visibility: an inactive one is drawn by its
    // owner, an active one draws the element in its place (hidden or not).
    if (effect) {
        if (!effect->active)
            return;
        if (effect->drawsElement) {
            effect->draw(num(alpha));
            return;
        }
    }
    if (!visible) {
        if (runtimeFlag && (content || video) && resourcesLoaded)
            unloadResources();
        return;
    }
    if (runtimeFlag && !resourcesLoaded)
        loadResources();
    // A clone draws through the shader it borrows.
    if (shader)
        shader->begin();
    // A drawable picture draws itself and nothing else; its shader ends
    // with it, or every element drawn after it would go through it too.
    if (content && content->kind == VoRenderable::kDrawableImage) {
        float rect[4] = {0, 0, 0, 0};
        float corners[8];
        world.getCorners(corners);
        content->getSourceRect(0, rect, false);
        drawQuad(content, num(alpha) * drawAlpha, corners, rect);
        if (shader)
            shader->end();
        return;
    }
    if (!NSceneElementHighlight::clipKnown || clipElement != NSceneElementHighlight::clipInForce)
        changeClip();

    if (drawCallback)
        drawCallback(scene);
    else if (video)
        drawVideo(drawAlpha);
    else if (content) {
        // An emitter's picture is its particles' picture, not drawn itself.
        if (!particlesAttached)
            drawPicture(drawAlpha);
    } else if (skeletonValid && skeleton)
        drawSkeleton(drawAlpha);
    // Emitters, and the effects "particles" gave to any element, draw over
    // what the element shows.
    if (!drawCallback && !video && (emitter || secondEmitter))
        drawParticles(drawAlpha);
    if (textInput)
        textInput->draw(drawAlpha);

    if (vspace.isNumber() && theEngine) {
        if (KTrueText* font = theEngine->getFont(fontIndex)) {
            const float old = font->getLineSpacing();
            font->setLineSpacing(vspace.number);
            drawText(drawAlpha);
            font->setLineSpacing(old);
        }
    } else {
        drawText(drawAlpha);
    }
    if (shader)
        shader->end();

    NSceneElement* hl = NSceneElementHighlight::element;
    if (index == 0 && hl && hl->content) {
        float corners[8];
        hl->world.getCorners(corners);
        const uint8_t mode = hl->content->blendMode;
        hl->content->blendMode = 2;
        hl->drawQuad(hl->content, 0.1f, corners, NSceneElementHighlight::rect);
        hl->content->blendMode = mode;
    }
}

void NSceneElement::drawPicture(float drawAlpha)
{
    const float a = num(alpha) * drawAlpha;
    if (a < 0.001f)
        return;
    static const char* animateFramesName = nullptr;
    static uint32_t internedBy = 0;
    if (theEngine && internedBy != theEngine->serial) {
        animateFramesName = theEngine->intern("animate_frames");
        internedBy = theEngine->serial;
    }
    // A found object of disappear type 1 is cut from the left as the
    // dissolve edge crosses it.
    const VoSceneElementHoInfo* flight = hoInfo && hoInfo->flying && hoInfo->disappearType == 1 ? hoInfo : nullptr;
    if (flight) {
        endBatch();
        cutAtDissolveEdge(flight);
    }
    const NValue* animate = findPropertyInterned(animateFramesName);
    const int frameTime = animate && animate->isNumber() && animate->number < 0 ? 0 : roundToInt(time);
    float rect[4];
    content->getSourceRect(frameTime, rect, false);
    if (animate && animate->isNumber() && animate->number > 0 && theEngine)
        content->getSourceRect(static_cast<int32_t>(theEngine->tickCount), rect, false);

    float corners[8];
    world.getCorners(corners);
    if (xRange) {
        const float f1 = num(xRange[0]), f2 = num(xRange[1]);
        const float l = rect[0], w = rect[2] - rect[0];
        rect[0] = l + w * f1;
        rect[2] = l + w * f2;
        float cut[8];
        std::memcpy(cut, corners, sizeof cut);
        cutEdge(corners, cut, 0, 1, f1, f2);
        cutEdge(corners, cut, 3, 2, f1, f2);
        std::memcpy(corners, cut, sizeof cut);
    }
    if (yRange) {
        const float f1 = num(yRange[0]), f2 = num(yRange[1]);
        const float t = rect[1], h = rect[3] - rect[1];
        rect[1] = t + h * f1;
        rect[3] = t + h * f2;
        float cut[8];
        std::memcpy(cut, corners, sizeof cut);
        cutEdge(corners, cut, 0, 3, f1, f2);
        cutEdge(corners, cut, 1, 2, f1, f2);
        std::memcpy(corners, cut, sizeof cut);
    }
    if (onScreen(corners))
        drawQuad(content, a, corners, rect);
    if (flight) {
        endBatch();
        if (KRenderer* r = KRenderer::get())
            r->clearClipRect();
        NSceneElementHighlight::clipInForce = nullptr;
        NSceneElementHighlight::clipKnown = true;
    }

    VoContent* c = scene ? scene->content : nullptr;
    const bool held = VoSceneServices::slot(c, VoSceneServices::kDragged) == this ||
                      VoSceneServices::slot(c, VoSceneServices::kPressed) == this;
    if (held) {
        NSceneElementHighlight::element = this;
        std::memcpy(NSceneElementHighlight::rect, rect, sizeof rect);
    } else if (NSceneElementHighlight::element == this) {
        // Only the element that stopped being held lets the highlight go;
        // others drawn after it must not clear it.
        NSceneElementHighlight::element = nullptr;
    }
}

void NSceneElement::cutAtDissolveEdge(const VoSceneElementHoInfo* flight)
{
    // Made when missing, "x2" 1.
    static const int16_t x1Row = findNamedPropertyRow("x1");
    NValue* x1 = namedPropertyAt(x1Row);
    if (!x1)
        return;
    const NSceneElement* partner = flight->partner ? flight->partner : this;
    const VoSceneElementHoInfo* edge = partner->hoInfo ? partner->hoInfo : flight;
    const float width = edge->boxRight - edge->boxLeft;
    // A box of no width has no edge to follow: nothing is cut yet.
    const float cut = flight->animCounter < 0 || !(width > 0) ? 0 : edge->dissolveProgress / width;
    x1->setNumber(cut);
}

void NSceneElement::drawQuad(VoRenderable* what, float a, const float corners[8], const float rect[4])
{
    if (!what)
        return;
    if (clothColumns > 1 || clothRows > 1) {
        drawClothElement(this, what, corners, a, rect);
    } else {
        const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        what->draw(this, a, source, corners);
    }
    if (theEngine && theEngine->batchPicture)
        theEngine->batchPicture->setTint(1, 1, 1, 1);
}

void NSceneElement::drawText(float drawAlpha)
{
    if (!theEngine)
        return;
    const char* shown = nullptr;
    int encoding = -1;
    if (textKey.isString() && textKey.string) {
        shown = VoSceneServices::localise ? VoSceneServices::localise(textKey.string) : textKey.string;
    } else if (text.isString() && text.string) {
        shown = text.string;
        encoding = 1;  // literal texts are UTF-8
    }
    if (!shown)
        return;
    float corners[8];
    world.getCorners(corners);
    if (!onScreen(corners))
        return;
    const float a = num(alpha) * drawAlpha;
    if (a < 0.0001f)
        return;
    KTrueText* font = theEngine->getFont(fontIndex);
    if (!font)
        return;
    const float fill[4] = {num(textColourR, 1), num(textColourG, 1), num(textColourB, 1), a};

    if (fitToQuad) {
        endBatch();
        float quad[8];
        std::memcpy(quad, corners, sizeof quad);
        if (hotspotCount > 0 && hotspots[0].pointCount == 4 && hotspots[0].points) {
            const int i = angleToIndex(world.angle);
            const float s = sinTable[i], k = cosTable[i];
            for (int p = 0; p < 4; p++) {
                const KVector2& pt = hotspots[0].points[p];
                quad[p * 2] = k * pt.x + s * pt.y + world.x;
                quad[p * 2 + 1] = -s * pt.x + k * pt.y + world.y;
            }
        }
        font->setTextColour(fill);
        theEngine->drawTextQuad(font, shown, quad, spacing, quadOptionA, centred, quadOptionB);
        return;
    }

    const float left = world.x + num(textOffsetX) - world.cx * world.w;
    const float right = left + world.w;
    float y0 = world.y + num(textOffsetY);
    if (!centred)
        y0 -= world.cy * world.h;
    VoContent* c = scene ? scene->content : nullptr;
    const bool hovered = VoSceneServices::slot(c, VoSceneServices::kHovered) == this ||
                         (textHoverForce.isNumber() && textHoverForce.number == 1);
    float outline[4] = {0, 0, 0, a};
    if (hovered) {
        outline[0] = fill[0] * 0.5f;
        outline[1] = fill[1] * 0.5f;
        outline[2] = fill[2] * 0.5f;
    }
    if (!outlineFlag && outlineThickness < 1)
        outline[3] = 0;
    const int maxChars = charsCount.isNumber() ? roundToInt(charsCount.number) : -1;
    if (centred)
        theEngine->drawTextBoxCentered(font, shown, encoding, left, right, y0, outline, fill, spacing,
                                       outlineThickness, maxChars < 0 ? -1 : maxChars);
    else
        theEngine->drawTextBox(font, shown, encoding, left, right, y0, outline, fill, spacing, outlineThickness,
                               maxChars < 0 ? -1 : maxChars);
}
