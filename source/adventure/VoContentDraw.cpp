// The content's drawing, back to front: the main scene (a cross-fade for a
// linked transition), the HUD, "over_hud", "system_messages", then the
// pointer layer (taken element, pointer or system cursor with its light,
// tooltip) and last the fade.

#include "VoContent.h"

#include "KCursor.h"
#include "KGraphic.h"
#include "KTextCodec.h"
#include "KTrueText.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoPlusInventoryItem.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoInventoryIhoItem.h"
#include "VoSceneIho.h"
#include "VoSceneElementHoInfo.h"
#include "VoSceneServices.h"
#include "VoScript.h"
#include "VoScriptRecords.h"
#include "VoTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
bool isSet(const NValue* cell)
{
    return cell && cell->isNumber() && cell->number != 0;
}

// Opaque black behind everything and the view back at the screen.
void resetView()
{
    if (KWindow* w = KWindow::current()) {
        w->setBackgroundColour(0, 0, 0, 1);
        w->setViewTransform(0, 0, 0, 1, 0);
    }
}

// The pointer number an element asks for, or fallback when it has none.
int ownPointer(const NSceneElement* e, int fallback)
{
    return e->cursorIndex == 255 ? fallback : static_cast<int8_t>(e->cursorIndex);
}

// One rectangle (x1, y1)-(x2, y2) of a source rectangle of a picture,
// tinted (r, g, b) with alpha, through the shared batch.
void drawIcon(VoTexture* texture, const float src[4], float x1, float y1, float x2, float y2, const float tint[4])
{
    if (!texture || !texture->picture || !theEngine || tint[3] <= 0)
        return;
    float corners[16] = {src[0], src[1], src[2], src[1], src[2], src[3], src[0], src[3],
                         x1,     y1,     x2,     y1,     x2,     y2,     x1,     y2};
    theEngine->beginBatch(texture, 0);
    texture->picture->setTint(tint[0], tint[1], tint[2], tint[3]);
    texture->drawBatched(corners);
    texture->picture->setTint(1, 1, 1, 1);
}

void drawRect(VoRenderable* what, const float src[4], float x1, float y1, float x2, float y2, const float tint[4])
{
    VoTexture* texture = what ? what->getTexture() : nullptr;
    if (!texture || !texture->picture || !theEngine || tint[3] <= 0)
        return;
    float corners[16] = {src[0], src[1], src[2], src[1], src[2], src[3], src[0], src[3],
                         x1,     y1,     x2,     y1,     x2,     y2,     x1,     y2};
    theEngine->beginBatch(texture, 0);
    texture->picture->setTint(tint[0], tint[1], tint[2], tint[3]);
    texture->drawBatched(corners);
    texture->picture->setTint(1, 1, 1, 1);
}
}  // namespace

void VoContent::draw()
{
    // "white" is found before the system scenes load their pictures: its
    // picture is taken at the first frame that has it (else no fade or
    // dimming would ever draw).
    if (!dimmingPicture && dimmingElement && dimmingElement->content)
        dimmingPicture = dimmingElement->content->getGraphic();
    resetView();
    if (mainScene) {
        const bool linked = targetScene && targetScene == mainScene->fadeToScene && targetScene != mainScene;
        if (linked && transitionState != 0) {
            targetScene->draw(1, nullptr, true);
            mainScene->draw(fadeAlpha, nullptr, true);
        } else if (isBlockingZoomZoneOpen()) {
            drawCachedMainScene();
        } else {
            mainScene->draw(1, nullptr, true);
        }
    }
    drawZoomZones(lowerZoomZones);
    if (hudScene && mainScene && !isSet(mainScene->noHud))
        hudScene->draw(1, nullptr, true);
    drawZoomZones(upperZoomZones);
    if (overHudScene)
        overHudScene->draw(1, nullptr, true);
    if (systemMessagesScene)
        systemMessagesScene->draw(1, nullptr, true);
    drawPointer();
    engine->endBatch();

    if (fadeAlpha >= 1)
        return;
    if (VoScene* t = transitionScene()) {
        t->draw(1 - fadeAlpha, nullptr, true);
        return;
    }
    const bool linked = mainScene && targetScene && targetScene == mainScene->fadeToScene;
    if (linked && (transitionState == 1 || transitionState == 2))
        return;
    if (!dimmingPicture)
        return;
    resetView();
    dimmingPicture->chooseBlendFactors(4, 5);
    dimmingPicture->setTint(1, 1, 1, 1);
    dimmingPicture->fillRectangle(0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight), 0, 0, 0,
                                  1 - fadeAlpha);
}

// The main scene under a fully open blocking zone does not change: it is
// rendered once into the target and drawn from there until the main scene
// changes or a scene closes (which clears cachedScene).
void VoContent::drawCachedMainScene()
{
    if (!renderTarget) {
        renderTarget = new KGraphic;
        if (!renderTarget->createRenderTexture(static_cast<int>(screenFullWidth), static_cast<int>(screenHeight))) {
            delete renderTarget;
            renderTarget = nullptr;
        }
    }
    if (!renderTarget) {
        mainScene->draw(1, nullptr, true);
        return;
    }
    if (cachedScene != mainScene) {
        engine->endBatch();
        if (renderTarget->startRenderToTarget()) {
            renderTarget->clearRenderTarget(0, 0, 0, 0);
            mainScene->draw(1, nullptr, true);
            engine->endBatch();
            renderTarget->endRenderToTarget();
            cachedScene = mainScene;
        }
        resetView();
    }
    renderTarget->chooseBlendFactors(4, 5);
    renderTarget->setTint(1, 1, 1, 1);
    renderTarget->drawRegion(0, 0, renderTarget->pixelWidth(), renderTarget->pixelHeight(), 0, 0);
}

// Each zone over its dimming rectangle; a zone at progress 0 (just opened
// or closed) draws neither.
void VoContent::drawZoomZones(const NArray<NMiniSceneInfo*>& list)
{
    for (const NMiniSceneInfo* z : list) {
        if (!z->scene || !(z->progress > 0))
            continue;
        if (dimmingPicture) {
            engine->endBatch();
            resetView();
            const NValue* fade = z->scene->backgroundFade;
            const float f = fade && fade->isNumber() ? fade->number : 0;
            dimmingPicture->chooseBlendFactors(4, 5);
            dimmingPicture->setTint(1, 1, 1, 1);
            dimmingPicture->fillRectangle(0, 0, screenWidth, screenHeight, 0, 0, 0, z->progress * 0.75f * f);
        }
        z->scene->draw(z->alpha, nullptr, true);
    }
}

namespace {
// The tooltip text key of an element; set_tooltip gives elements one.
const char* tooltipKeyOf(const NSceneElement* e)
{
    return e->tooltipKey;
}

// The tooltip keeps its text in UTF-8 whatever the fonts' encoding: it is
// compared and stored as bytes, which a 16-bit text would end at its first
// zero byte.
const char* localised(const char* key)
{
    if (!key)
        return nullptr;
    const char* text = theEngine ? theEngine->getLocalText(key, KTextCodec::kUtf8) : nullptr;
    return text ? text : key;
}

// Copies UTF-8 text into a buffer, cut after the last whole character.
void copyWhole(char* out, size_t size, const char* text)
{
    size_t n = std::strlen(text);
    if (n >= size) {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            n--;
    }
    std::memcpy(out, text, n);
    out[n] = 0;
}
}  // namespace

void VoContent::drawPointer()
{
    resetView();
    drawPunishmentEffect();

    // The pointer number and its alpha.
    float a = 1;
    int number = currentPointer;
    const bool pausedNow = pausedCell && pausedCell->isNumber() && pausedCell->number >= 1;
    if (!mainScene || isSet(mainScene->noPointer)) {
        a = 0;
    } else if (overclickPause >= 1 && !pausedNow) {
        number = 14;
    } else if (busy && transitionState == 0) {
        number = 0;
        a = 0.33f;
    } else if (clickableItem) {
        number = clickableItem->hoverPointer.isNumber() ? static_cast<int>(clickableItem->hoverPointer.number) : 0;
    } else if (hoveredItem) {
        number = hoveredItem->hoverPointer.isNumber() ? static_cast<int>(hoveredItem->hoverPointer.number) : 0;
        a = 0.33f;
    } else if (slots.lookTarget) {
        number = ownPointer(slots.lookTarget, 1);
    } else if (slots.pickTarget) {
        number = ownPointer(slots.pickTarget, 4);
    } else if (slots.useTarget) {
        number = ownPointer(slots.useTarget, 5);
    } else if (slots.gotoTarget) {
        number = ownPointer(slots.gotoTarget, 0);
    } else if ((heldItem || takenElement) && slots.itemTarget) {
        number = ownPointer(slots.itemTarget, 5);
    } else if (slots.dragElement) {
        number = ownPointer(slots.dragElement, 0);
    } else if (slots.hoveredElement) {
        number = ownPointer(slots.hoveredElement, 0);
    } else {
        number = 0;
    }
    if (pointersDisabledCell && pointersDisabledCell->isNumber() && pointersDisabledCell->number == 1 &&
        number != 2 && number != 3 && number != 6 && number != 7)
        number = 0;
    currentPointer = number;

    const float ox = screenOffsetX, oy = screenOffsetY;
    if (VoInventoryItem* held = heldItem) {
        VoTexture* icon = held->icon;
        auto* silhouette = held->kind == 2 ? dynamic_cast<VoInventoryIhoItem*>(held) : nullptr;
        if (silhouette) {
            // A silhouette object is carried as its found pieces.
            const float grow = (held->upscale < 0 ? -held->upscale : held->upscale) * drawSettings.upscale + 1;
            NQuadTransform q;
            q.x = pointer.x - ox + drawSettings.elementOffsetX;
            q.y = pointer.y - oy + drawSettings.elementOffsetY;
            q.w = held->rect[2] * grow;
            q.h = held->rect[3] * grow;
            silhouette->drawPieces(q, a, false);
        } else if (icon && icon->picture) {
            const float grow = (held->upscale < 0 ? -held->upscale : held->upscale) * drawSettings.upscale + 1;
            const float hw = held->rect[2] * 0.5f * grow, hh = held->rect[3] * 0.5f * grow;
            const float cx = pointer.x - ox + drawSettings.elementOffsetX;
            const float cy = pointer.y - oy + drawSettings.elementOffsetY;
            const float src[4] = {0, 0, icon->width > 0 ? icon->width : icon->picture->pixelWidth(),
                                  icon->height > 0 ? icon->height : icon->picture->pixelHeight()};
            const float tint[4] = {1, 1, 1, a};
            drawIcon(icon, src, cx - hw, cy - hh, cx + hw, cy + hh, tint);
        }
    }
    // In a hidden-object scene the taken object shows its "picked_" partner
    // (whose picture the take locked).
    NSceneElement* shown = takenElement;
    if (shown && activeScene && activeScene->hiddenObject && shown->hoInfo && shown->hoInfo->partner)
        shown = shown->hoInfo->partner;
    if (!heldItem && shown && shown->content) {
        float src[4];
        shown->content->getSourceRect(roundToInt(shown->time), src, false);
        const float hw = (src[2] - src[0]) * 0.5f, hh = (src[3] - src[1]) * 0.5f;
        // A search may set its own offset for an object on the pointer.
        const float d = takenElementDelta(takenElement);
        const float cx = pointer.x - ox + (d != 0 ? d : drawSettings.elementOffsetX);
        const float cy = pointer.y - oy + (d != 0 ? d : drawSettings.elementOffsetY);
        const float tint[4] = {1, 1, 1, a};
        drawRect(shown->content, src, cx - hw, cy - hh, cx + hw, cy + hh, tint);
    }

    // The tooltip text of this frame.
    const char* text = nullptr;
    // A hovered bar item's own text, unless something is on the pointer.
    char itemKey[300];
    if (hoveredItem && !heldItem && !takenElement && hoveredItem->name) {
        const VoPlusInventoryItem* plus =
            hoveredItem->kind == 3 ? static_cast<const VoPlusInventoryItem*>(hoveredItem) : nullptr;
        if (plus && plus->states.count > 0)
            std::snprintf(itemKey, sizeof itemKey, "inventory_%s_s%.2d", hoveredItem->name, plus->stateIndex + 1);
        else if (hoveredItem->kind == 2)
            std::snprintf(itemKey, sizeof itemKey, "inventory_iho_%s", hoveredItem->name);
        else
            std::snprintf(itemKey, sizeof itemKey, "inventory_%s", hoveredItem->name);
        // Only a text the table has: a bare key is no name to show a player.
        text = engine->getLocalText(itemKey, KTextCodec::kUtf8);
    }
    NSceneElement* const keyed[] = {slots.lookTarget,  slots.pickTarget,     slots.itemTarget,
                                    slots.useTarget,   slots.hoveredElement, slots.gotoTarget};
    for (NSceneElement* e : keyed) {
        if (!e)
            continue;
        const char* key = tooltipKeyOf(e);
        if (key && *key && e->tooltipActive.isNumber() && roundToInt(e->tooltipActive.number) >= 1)
            text = localised(key);
        break;
    }
    if (!text) {
        NSceneElement* portal = slots.gotoTarget ? slots.gotoTarget : slots.lookTarget;
        if (portal && portal->portalScene)
            text = localised(portal->name);
    }

    // The pointer picture.
    if (theGame && theGame->optionInt(OPTION_HARDWARE_CURSOR) != 0) {
        if (number >= 0 && number < 16) {
            KCursor* c = cursors[number] ? cursors[number] : cursors[0];
            if (c)
                c->set();
        }
    } else if (pointerSheet && number >= 0 && number < 16) {
        NSceneElement* shown = pointerElements[number];
        VoRenderable* picture = nullptr;
        float src[4] = {0, 0, 0, 0};
        float w = 0, h = 0, px = 0.5f, py = 0.5f;
        if (shown && shown->content && shown->content->getTexture()) {
            picture = shown->content;
            picture->getSourceRect(roundToInt(shown->time), src, false);
            w = shown->baseWidth;
            h = shown->baseHeight;
            px = shown->world.cx;
            py = shown->world.cy;
        } else if (pointerSheet->content && pointerSheet->content->getGraphic()) {
            picture = pointerSheet->content;
            KGraphic* g = picture->getGraphic();
            const float cw = g->pixelWidth() / 4, ch = g->pixelHeight() / 4;
            src[0] = static_cast<float>(number % 4) * cw;
            src[1] = static_cast<float>(number / 4) * ch;
            src[2] = src[0] + cw;
            src[3] = src[1] + ch;
            w = pointerSheet->baseWidth;
            h = pointerSheet->baseHeight;
        }
        if (lightIndex >= 0) {
            NSceneElement* light = pointerLights[lightIndex];
            int32_t cycle = 0;
            const int32_t t = light ? roundToInt(light->time) : 0;
            // Within its first cycle the light's frame replaces the pointer.
            if (lightIndex == number && light && light->content &&
                light->content->getCycleTime(t, &cycle) && cycle == t) {
                picture = light->content;
                picture->getSourceRect(t, src, false);
                w = light->baseWidth;
                h = light->baseHeight;
                px = light->world.cx;
                py = light->world.cy;
            } else {
                lightIndex = -1;
            }
        }
        if (picture) {
            const float x = pointer.x - w * px - ox, y = pointer.y - h * py - oy;
            const float tint[4] = {1, 1, 1, a};
            drawRect(picture, src, x, y, x + w, y + h, tint);
        }
    }

    // The tooltip's state: a new text starts it again, none fades it out.
    if (text && *text) {
        // Compared as stored: a text longer than the buffer is the same
        // tooltip next frame, not a new one that starts typing again.
        char candidate[sizeof tooltipText];
        copyWhole(candidate, sizeof candidate, text);
        if (!tooltipShown || std::strcmp(candidate, tooltipText) != 0) {
            if (hoveredItem && hoverItemFunction && hoverItemFunction->body())
                hoverItemFunction->call(true, nullptr);
            tooltipAge = 0;
            tooltipFade = 0;
            std::memcpy(tooltipText, candidate, sizeof tooltipText);
            tooltipShown = true;
        }
    } else if (tooltipShown) {
        tooltipFade = 25;
        tooltipShown = false;
    }
    if (!tooltipShown && tooltipFade < 1)
        return;
    if (!tooltipText[0])
        return;

    KTrueText* font = engine->getFont(drawSettings.tooltipFont);
    if (!font)
        return;
    const float scale = textScale > 0 ? textScale : 1;
    const float tw = font->measure(tooltipText, 0, KTextCodec::kUtf8) / scale;
    const float fh = font->getHeight();
    const float W = static_cast<float>(screenWidth), H = static_cast<float>(screenHeight);
    const float x = std::min(pointer.x - ox + drawSettings.tooltipOffsetX, W - 2 * ox - tw - 16);
    const float y = std::min(pointer.y - oy + drawSettings.tooltipOffsetY, H - oy - fh - 6);
    const float ph = drawSettings.planeHeight;
    const float t = (tooltipFade < 1 ? 1.0f : static_cast<float>(tooltipFade) * 0.04f) *
                    std::min(static_cast<float>(tooltipAge) * 0.04f, 1.0f);
    const float plane[4] = {drawSettings.plane[0], drawSettings.plane[1], drawSettings.plane[2],
                            drawSettings.plane[3] * t};
    struct Piece {
        NSceneElement* element;
        int side;  // -1 left, 0 middle, 1 right
    };
    const Piece pieces[] = {{tooltipLeft, -1}, {tooltipBack, 0}, {tooltipRight, 1}};
    for (const Piece& p : pieces) {
        if (!p.element || !p.element->content)
            continue;
        KGraphic* g = p.element->content->getGraphic();
        if (!g)
            continue;
        const float pw = g->pixelWidth(), phh = g->pixelHeight();
        const float src[4] = {1, 1, pw - 2, phh - 2};
        float x1 = x - 2, x2 = x + tw + 6;
        if (p.side < 0) {
            x1 = x - 2 - pw;
            x2 = x - 2;
        } else if (p.side > 0) {
            x1 = x + tw + 6;
            x2 = x + tw + 6 + pw;
        }
        drawRect(p.element->content, src, x1, y - 5, x2, y + ph + 5, plane);
    }
    engine->endBatch();
    // Typed out: max(length, 10) x age / 50 characters.
    const int length = KTrueText::countCharacters(tooltipText, KTextCodec::kUtf8);
    const int typed = std::max(length, 10) * tooltipAge / 50;
    const float fill[4] = {drawSettings.text[0], drawSettings.text[1], drawSettings.text[2], t};
    engine->drawTextBox(font, tooltipText, KTextCodec::kUtf8, x, x + tw + 64, y, nullptr, fill, 0, 0,
                        typed >= length ? -1 : typed);
}

void VoContent::drawInventoryBar(VoScene* hud)
{
    (void)hud;
    const InventorySettings& k = inventorySettings;
    // A hidden-object main scene shows its own list instead of the bar.
    if (mainScene && mainScene->hiddenObject)
        return;
    if (mainScene && mainScene->interactiveHo) {
        if (VoSceneIho* iho = VoSceneIho::of(mainScene))
            iho->drawItems();
        drawPickingAnimations();
        return;
    }
    KTrueText* font = engine->getFont(k.font);
    const float upscale = drawSettings.upscale;
    for (VoInventoryItem* item : barItems) {
        if (!item || item == heldItem)
            continue;
        if (item->flightCount > 0) {
            bool backToBar = false;
            hasFlightTo(item, &backToBar);
            if (!item->count.isNumber() || roundToInt(item->count.number) <= 0 || backToBar)
                continue;
        }
        item->draw(upscale);
        item->drawHoverEffect();
        const float barScale = item->alphaFactor * item->alpha;
        if (!font || item->getTotalCount() < 2 || !(barScale > 0))
            continue;
        char counter[32];
        const int count = item->count.isNumber() ? roundToInt(item->count.number) : 0;
        const int most = item->maxCount.isNumber() ? roundToInt(item->maxCount.number) : 0;
        std::snprintf(counter, sizeof counter, "%d/%d", count, most);
        engine->endBatch();
        const float fill[4] = {1, 1, 1, barScale};
        engine->drawText(font, counter, 2, 0, item->rect[0] + item->rect[2] - 3 + static_cast<float>(k.counterX),
                         item->rect[1] + item->rect[3] - 23 + static_cast<float>(k.counterY), 0, 0, nullptr, fill);
    }
    engine->endBatch();
    drawPickingAnimations();
}

float VoContent::takenElementDelta(NSceneElement* taken)
{
    VoScene* scene = activeScene;
    if (!taken || !taken->name || !scene || !scene->hiddenObject || !scene->script || !engine)
        return 0;
    TakenDelta& t = takenDelta;
    if (t.element != taken || t.scene != scene || !t.name) {
        char name[300];
        std::snprintf(name, sizeof name, "#%s_delta", taken->name);
        t = TakenDelta{taken, scene, engine->intern(name), nullptr};
    }
    // Found by identity, and only until the scene has the variable.
    if (!t.variable)
        t.variable = scene->script->variables.find(t.name);
    const NValue* v = t.variable ? t.variable->value : nullptr;
    return v && v->isNumber() && std::isfinite(v->number) ? v->number : 0;
}
