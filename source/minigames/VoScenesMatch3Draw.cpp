// The match-3 scene's drawing: binding a figure's layers to a figure type's
// elements, the frame of each layer (atlas region or whole picture, sprite
// sheets by the content clock), the figure's screen rectangle under the
// board's scale, angle and the camera zoom, the flows of particle layers,
// and the four draw passes.

#include "VoScenesMatch3.h"

#include "KGraphic.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoGame.h"
#include "VoParticleSystemInstance.h"
#include "VoSceneCamera.h"
#include "VoSceneImage.h"
#include "VoTexture.h"

#include <cmath>

namespace {
constexpr float kDegrees = 57.29577951308232f;

// An unset or non-numeric property reads as the fallback, so each caller names its neutral value:
// 1 for a scale, 0 for an emission or a position.
float num(const NValue& v, float fallback = 0)
{
    return v.isNumber() ? v.number : fallback;
}

// Particle emitters draw through their instances instead of a picture.
bool isEmitter(const NSceneElement* e)
{
    return e && e->particleSystem;
}
}  // namespace

// Points a layer at an element of a figure type and restarts its counters. A null layer or figure,
// or a type out of range, leaves the layer as it was. The figure's width and height must already
// be set, since the layer's size factors are ratios to them.
void VoScenesMatch3::bindLayer(FigureLayer* layer, Figure* f, int type, int mode)
{
    if (!layer || !f || type < 0 || type >= typeCount)
        return;
    // The old instance goes back to its pool before layer->particles can be overwritten below, or
    // it would be lost.
    dropLayerParticles(layer);
    const FigureType& t = figureTypes[type];
    // Mode 2 asks for the foreground element and falls back to the background one; it also turns
    // on sheet animation below.
    NSceneElement* e = mode == 2 && t.foreground ? t.foreground : t.background;
    if (!e || !e->content)
        return;
    layer->element = e;
    layer->content = e->content;
    const float w = num(e->sx, 1) * e->baseWidth;
    const float h = num(e->sy, 1) * e->baseHeight;
    // An element 120 wide on a figure 80 wide gives 1.5, which drawLayer uses for a grown layer. A
    // figure without a size gives 1 instead of a division by zero.
    layer->widthFactor = f->width != 0 ? w / f->width : 1;
    layer->heightFactor = f->height != 0 ? h / f->height : 1;
    layer->owner = this;
    layer->lastFrameTime = 0;
    layer->animated = mode == 2;
    layer->visible = true;
    layer->frame = 0;
    layer->stepCount = 0;
    layer->emitting = true;
    // Zero means no limit. A caller that wants one must set it after this call, or it is wiped
    // here.
    layer->stepLimit = 0;
    if (isEmitter(e)) {
        VoParticleSystemInstance* in = VoParticlePools::of(e)->takeInstance();
        in->start(e, true, this, nullptr, 0, 0);
        in->emitterOffsetX = f->screenX;
        in->emitterOffsetY = f->screenY;
        if (num(e->emission) > 0.5f)
            in->preEmit();
        layer->particles = in;
    }
    updateLayerFrame(layer);
}

void VoScenesMatch3::dropLayerParticles(FigureLayer* layer)
{
    // Only ever to the free list it came from, and forgotten at once.
    if (layer->particles && layer->particles->pools)
        layer->particles->pools->giveBack(layer->particles);
    layer->particles = nullptr;
}

// Runs a particle layer for one board tick. A picture layer returns at once, as updateLayerFrame
// does its counting. A stopped instance is started again, follows the figure's screen place and
// goes back to its pool when nothing in it is alive.
void VoScenesMatch3::stepParticleLayer(FigureLayer* layer, Figure* f)
{
    NSceneElement* e = layer->element;
    if (!isEmitter(e))
        return;
    // Past the limit the flow emits nothing more but is still updated, so particles already out
    // can end by themselves.
    if (layer->stepLimit != 0 && layer->stepCount > layer->stepLimit)
        layer->emitting = false;
    layer->stepCount += 1;
    VoParticleSystemInstance* in = layer->particles;
    // The set-up tick of the scene runs no flows.
    if (!in || initialising)
        return;
    // The template's visibility gates its particles; the figure, not the
    // template, is what the player sees.
    const uint8_t wasVisible = e->visible;
    e->visible = 1;
    if (!in->running) {
        in->start(e, true, this, nullptr, 0, 0);
        in->emitterOffsetX = f->screenX;
        in->emitterOffsetY = f->screenY;
        if (num(e->emission) > 0.5f)
            in->preEmit();
    }
    if (e->active.isNumber() && e->active.number < 0) {
        in->clear();
        e->active.setNumber(0);
    }
    in->emitterOffsetX = f->screenX;
    in->emitterOffsetY = f->screenY;
    in->update(layer->emitting ? roundToInt(num(e->emission) * 2) : 0);
    e->visible = wasVisible;
    if (!in->alive())
        dropLayerParticles(layer);
}

// Chooses the part of the picture to draw and counts the step. The region stays null when the
// content is no scene image or has no texture, which drawLayer takes as nothing to draw.
void VoScenesMatch3::updateLayerFrame(FigureLayer* layer)
{
    layer->region = nullptr;
    if (!layer->content || layer->content->kind != VoRenderable::kSceneImage)
        return;
    VoSceneImage* image = static_cast<VoSceneImage*>(layer->content);
    VoTexture* texture = image->texture;
    if (!texture)
        return;
    layer->region = texture;
    const int sheetColumns = image->columns > 1 ? image->columns : 1;
    const int sheetRows = image->rows > 1 ? image->rows : 1;
    const int cellsInSheet = sheetColumns * sheetRows;
    const double now = content ? content->clockMs : 0;
    if (cellsInSheet > 1 && layer->animated) {
        // Zero marks a clock that has not started: the first animated step notes the time and
        // shows cell 0.
        if (layer->lastFrameTime == 0) {
            layer->lastFrameTime = now;
            layer->frame = 0;
        } else {
            const double passed = (now - layer->lastFrameTime) * image->framesPerSecond * 0.001;
            const long long whole = std::isfinite(passed) ? static_cast<long long>(std::trunc(passed)) : 0;
            // The time moves on only when a whole frame has passed, so short gaps add up. At 10
            // frames a second, 60 ms gives 0.6 and changes nothing, while 120 ms gives 1.2 and
            // advances one frame.
            if (whole != 0) {
                // A negative frame rate runs backwards; the remainder is
                // kept non-negative so the frame stays a cell of the sheet.
                long long frame = (layer->frame + whole) % cellsInSheet;
                if (frame < 0)
                    frame += cellsInSheet;
                layer->frame = static_cast<int32_t>(frame);
                layer->lastFrameTime = now;
            }
        }
    } else {
        layer->frame = 0;
    }
    layer->stepCount += 1;
    // Frames run along the rows: with 4 columns and 2 rows, frame 6 is column 2 of row 1. Widths
    // keep their fraction but heights are cut to whole pixels, so 100 over 3 rows gives 33.
    const float cellW = texture->width / static_cast<float>(sheetColumns);
    const float cellH = static_cast<float>(static_cast<int>(texture->height) / sheetRows);
    const int column = layer->frame % sheetColumns;
    const int row = layer->frame / sheetColumns;
    layer->x1 = static_cast<float>(column) * cellW;
    layer->x2 = layer->x1 + cellW;
    layer->y1 = static_cast<float>(row) * cellH;
    layer->y2 = layer->y1 + cellH;
    // A layer with a step limit shows while its count is within it.
    if (layer->stepLimit != 0 && layer->stepCount > layer->stepLimit)
        layer->visible = false;
}

// Scales the figure's offset from the board's centre, turns it by the board's angle, adds the
// board's place and zooms the result. Drawing, particle layers and script events read these
// fields, so this runs before them.
void VoScenesMatch3::updateFigureRect(Figure* f)
{
    if (!f || !board)
        return;
    const float zoom = camera ? camera->zoom : 1.0f;
    f->drawWidth = f->width * board->scaleX * zoom * f->scaleX;
    f->drawHeight = f->height * board->scaleY * zoom * f->scaleY;
    const float ox = (f->x - board->x) * board->scaleX;
    const float oy = (f->y - board->y) * board->scaleY;
    const float d = std::sqrt(ox * ox + oy * oy);
    // In polar form the board's rotation is one subtraction; d keeps the length and the tables
    // give the turned direction.
    const float a = std::atan2(oy, ox) * kDegrees - board->angle;
    const int i = angleToIndex(a);
    const float W = screenWidth + 2 * screenOffsetX;
    const float H = screenHeight;
    // The board element's current place, so figures follow a board shake.
    const float bx = board->element ? num(board->element->x) : board->x;
    const float by = board->element ? num(board->element->y) : board->y;
    // The zoom leaves the middle of the view in place. With a screen width of 1024 and an offset
    // of 100, W is 1224, and a point at 612 lands on 612 - 100 = 512 at whatever zoom.
    f->screenX = (cosTable[i] * d + bx - W / 2) * zoom + W / 2 - screenOffsetX;
    f->screenY = (sinTable[i] * d + by - H / 2) * zoom + H / 2;
    f->left = f->screenX - f->drawWidth / 2;
    f->right = f->left + f->drawWidth;
    f->top = f->screenY - f->drawHeight / 2;
    f->bottom = f->top + f->drawHeight;
}

// Uses the rectangle that updateFigureRect left in the figure. Pictures advance their frame here,
// so their step limit counts draws, whereas an emitter's counts board ticks.
void VoScenesMatch3::drawLayer(Figure* f, FigureLayer* layer, bool grown)
{
    if (isEmitter(layer->element)) {
        VoParticleSystemInstance* in = layer->particles;
        if (in && in->alive()) {
            in->emitterOffsetX = f->screenX;
            in->emitterOffsetY = f->screenY;
            in->draw(1.0f);
        }
        return;
    }
    updateLayerFrame(layer);
    VoTexture* texture = layer->region;
    if (!texture || !texture->picture || !layer->visible)
        return;
    float x1 = f->left, y1 = f->top, x2 = f->right, y2 = f->bottom;
    if (grown) {
        // A grown layer is stretched about the figure's centre: a factor of 1.5 on a figure drawn
        // 40 wide gives 60, which is 10 more on either side.
        const float w = f->drawWidth * layer->widthFactor, h = f->drawHeight * layer->heightFactor;
        x1 = f->screenX - w / 2;
        x2 = x1 + w;
        y1 = f->screenY - h / 2;
        y2 = y1 + h;
    }
    texture->setBlendMode(VoTexture::kBlendNormal);
    texture->picture->setTint(1, 1, 1, 1);
    texture->blit(layer->x1, layer->y1, layer->x2, layer->y2, x1, y1, x2, y2, board->angle + f->angle, 1.0f, false,
                  false, 0, 0);
}

// A step or a finish can run a script that resets the board, so the generation is compared after
// both. activeEffect names the effect in hand, and the value found on entry is put back on the way
// out.
void VoScenesMatch3::stepBoardEffects()
{
    const uint32_t generation = boardGeneration;
    Effect* const savedActive = activeEffect;
    for (PointerList::Node* n = boardEffects.first; n;) {
        Effect* e = n->item;
        activeEffect = e;
        if (!e->done)
            e->step();
        if (boardGeneration == generation && !e->done) {
            n = n->next;
            continue;
        }
        if (boardGeneration == generation)
            e->finish();
        activeEffect = savedActive;
        // A reset under the walk unlinked every node and left e to us.
        if (boardGeneration != generation) {
            delete e;
            return;
        }
        // startTableShake calls extend through this pointer, so it must not outlive the effect.
        if (currentTableShake == e)
            currentTableShake = nullptr;
        // Read after finish, so an effect appended meanwhile is still reached.
        PointerList::Node* next = n->next;
        boardEffects.unlink(n);
        delete e;
        n = next;
    }
    activeEffect = savedActive;
}

void VoScenesMatch3::draw(float alpha, NSceneGroup* group, bool setView)
{
    VoScene::draw(alpha, group, setView);
    if (!created || !figures)
        return;
    // Later passes cover earlier ones: clearSelection puts figures in pass 0, a swap partner goes
    // in 1, the selected figure and an exploding bomb in 2.
    for (int pass = 0; pass <= lastDrawPass; pass++) {
        for (int i = 0; i < figureCount; i++) {
            Figure* f = &figures[i];
            // The bolt is drawn by its effects, once per arm.
            if (f->free || f->drawPass != pass || f == thunderboltFigure)
                continue;
            updateFigureRect(f);
            if (f->main.visible)
                drawLayer(f, &f->main, false);
            if (f->foreground.visible)
                drawLayer(f, &f->foreground, true);
            if (f->overlay.visible)
                drawLayer(f, &f->overlay, true);
        }
    }
    // Comes after the figures, so the bolt's arms lie over them.
    stepBoardEffects();
}
