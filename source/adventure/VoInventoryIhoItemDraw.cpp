// The drawing of a silhouette item: its hover sparkle, the silhouette and
// the found pieces at the item's render block, the "count/pieces" counter,
// and the pieces alone in a box, as a flight and the pointer show them.

#include "VoInventoryIhoItem.h"

#include "KTextCodec.h"
#include "KTrueText.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoContent.h"
#include "VoEffect.h"
#include "VoEngine.h"
#include "VoParticleSystemInstance.h"
#include "VoSceneCamera.h"
#include "VoSceneIho.h"

#include <cstdio>

namespace {

bool drawable(const NSceneElement* e)
{
    return e && e->content && e->baseWidth > 0 && e->baseHeight > 0;
}

// The element's picture in the quad, at the frame its "animate_frames"
// asks for.
void drawIn(NSceneElement* e, const NQuadTransform& q, float alpha)
{
    float rect[4], corners[8];
    elementFrameRect(e, rect);
    q.getCorners(corners);
    e->drawQuad(e->content, alpha, corners, rect);
}

}  // namespace

NQuadTransform VoInventoryIhoItem::renderQuad() const
{
    NQuadTransform q;
    q.x = render.v[Render::X];
    q.y = render.v[Render::Y];
    q.w = render.v[Render::W];
    q.h = render.v[Render::H];
    q.cx = render.v[Render::PX];
    q.cy = render.v[Render::PY];
    q.angle = render.v[Render::ANGLE];
    return q;
}

void VoInventoryIhoItem::drawPieces(const NQuadTransform& box, float alpha, bool flyingToo)
{
    for (Piece* p : pieces) {
        if (!p || !(p->found || (flyingToo && p->flying)) || !drawable(p->display))
            continue;
        NQuadTransform q = box;
        // Without a silhouette to fill a piece keeps its own size.
        if (!hasIcon || q.w <= 0 || q.h <= 0) {
            q.w = p->display->baseWidth * hoverScale;
            q.h = p->display->baseHeight * hoverScale;
        }
        drawIn(p->display, q, alpha);
    }
}

void VoInventoryIhoItem::draw(float factor)
{
    if (isUsed() || !inBar || !scene)
        return;
    if (hoverEffect && hoverEffect->alive())
        hoverEffect->draw(factor);
    const NQuadTransform q = renderQuad();
    if (hasIcon)
        drawIn(silhouette, q, factor);
    VoContent* c = content;
    // Held on the pointer (or still in flight back) it is drawn there, not
    // here.
    const bool away = held && c && (c->heldItem == this || c->pickings.count > 0);
    if (!away) {
        held = false;
        drawPieces(q, factor, false);
    }
    if (pieces.count >= 2)
        drawCounter(factor);
}

void VoInventoryIhoItem::drawCounter(float factor)
{
    VoEngine* engine = content ? content->engine : nullptr;
    KTrueText* font = engine ? engine->getFont(scene->fontIndex) : nullptr;
    if (!font)
        return;
    // Formatted only when the count changes.
    const int shown = roundToInt(count.isNumber() ? count.number : 0);
    const int encoding = KTrueText::getEncoding();
    if (shown != counterShown || encoding != counterEncoding) {
        char ascii[32];
        std::snprintf(ascii, sizeof ascii, "%1.0f/%d", static_cast<double>(shown), pieces.count);
        counterText.clear();
        char unit[8];
        for (const char* p = ascii; *p; p++)
            counterText.append(unit, static_cast<size_t>(KTextCodec::encode(uint8_t(*p), encoding, unit, 8)));
        counterText.append(static_cast<size_t>(KTextCodec::unitSize(encoding)), '\0');
        counterShown = shown;
        counterEncoding = encoding;
    }
    engine->endBatch();
    const float fill[4] = {1, 1, 1, factor};
    engine->drawText(font, counterText.data(), 2, 0,
                     render.v[Render::X] + scene->cellWidth * 0.5f - 30 + scene->counterX,
                     render.v[Render::Y] + scene->cellHeight * 0.5f - 23 + scene->counterY, 0, 0, nullptr, fill);
}
