// The cloth mesh: the line weights of the two waves, the grid of texture
// and screen points, the squeeze factors, and the three ways of drawing the
// cells into the shared batch. Nothing is allocated while drawing.

#include "NSceneElementCloth.h"

#include "KBatch.h"
#include "KGraphic.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoEngine.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoTexture.h"

namespace {
constexpr int kLines = 11;  // 10 cells a side, one line more

struct ClothVertex {
    float u, v, x, y, columnFactor, rowFactor;
};

// Shared by every cloth element: drawing runs on the main thread only.
ClothVertex grid[kLines][kLines];
float TX[kLines], SX[kLines], TY[kLines], SY[kLines];

float numberOr(const NValue& v, float otherwise)
{
    return v.isNumber() ? v.number : otherwise;
}

float clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// The squeeze factor of a cell edge: 1 at its average size or wider, 0 at
// half of it or less. A texture line of no width (or a flat quad) cannot be
// measured and counts as fully squeezed.
float squeezeFactor(float screenSpan, float textureSpan, float ratio)
{
    if (textureSpan == 0 || ratio == 0)
        return 0;
    float d = screenSpan / textureSpan / ratio;
    if (!(d == d))
        return 0;
    if (d > 1)
        d = 1;
    return clamp01(1 - (1 - d) * 2);
}

// A corner colour between the shade (k 0) and white (k 1). Its alpha is 1:
// the batch multiplies by the picture's tint, which holds the alpha factor.
void shade(float k, float r, float g, float b, float* out)
{
    out[0] = r + (1 - r) * k;
    out[1] = g + (1 - g) * k;
    out[2] = b + (1 - b) * k;
    out[3] = 1;
}

// One half cell: trimmed to the atlas region, then into the batch.
void addHalf(VoTexture* texture, float rect[4], float quad[8], const float colours[16])
{
    if (!texture->clipToTrim(rect, quad))
        return;
    theEngine->batch->addCornerQuad(rect[0], rect[1], rect[2], rect[3], quad, colours);
}
}  // namespace

void clothWaveWeights(int i, int n, float frequency, float amplitude, float time, float* textureWeight,
                      float* screenWeight)
{
    const float phase = (time + static_cast<float>(i) * 137 + 1237) * frequency;
    const float share = n > 0 ? static_cast<float>(i) / static_cast<float>(n) : 0;
    *screenWeight = amplitude * 0.01f * cosTable[angleToIndex(phase * 0.63f)] + share;
    if (i == 0)
        *textureWeight = 0;
    else if (i == n)
        *textureWeight = 1;
    else
        *textureWeight = clamp01(amplitude * 0.026f * sinTable[angleToIndex(phase * 0.85f)] + share);
}

void drawClothElement(NSceneElement* e, VoRenderable* what, const float c[8], float alpha, const float rect[4])
{
    if (!e || !what || !theEngine || !theEngine->batch)
        return;
    // The counts come clamped to 0..10 from the scene file; a script cannot
    // change them, but the store must never be overrun.
    const int C = e->clothColumns > 1 ? (e->clothColumns > 10 ? 10 : e->clothColumns) : 1;
    const int R = e->clothRows > 1 ? (e->clothRows > 10 ? 10 : e->clothRows) : 1;
    const float time = e->scene ? static_cast<float>(e->scene->tick) : 0;
    TX[0] = SX[0] = TY[0] = SY[0] = 0;
    TX[1] = SX[1] = TY[1] = SY[1] = 1;
    if (C > 1)
        for (int i = 0; i <= C; i++)
            clothWaveWeights(i, C, e->clothColumnFrequency, e->clothColumnAmplitude, time, &TX[i], &SX[i]);
    if (R > 1)
        for (int j = 0; j <= R; j++)
            clothWaveWeights(j, R, e->clothRowFrequency, e->clothRowAmplitude, time, &TY[j], &SY[j]);
    const float x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
    for (int i = 0; i <= C; i++) {
        const float topX = c[0] + (c[2] - c[0]) * SX[i], topY = c[1] + (c[3] - c[1]) * SX[i];
        const float botX = c[6] + (c[4] - c[6]) * SX[i], botY = c[7] + (c[5] - c[7]) * SX[i];
        for (int j = 0; j <= R; j++) {
            ClothVertex& p = grid[i][j];
            p.u = x1 + (x2 - x1) * TX[i];
            p.v = y1 + (y2 - y1) * TY[j];
            p.x = topX + (botX - topX) * SY[j];
            p.y = topY + (botY - topY) * SY[j];
        }
    }
    // Without a loaded picture the quads would land in whatever picture the
    // batch holds: the grid is skipped.
    VoTexture* texture = what->getTexture();
    if (!texture || !texture->picture || !texture->picture->isLoaded())
        return;
    theEngine->beginBatch(texture, what->blendMode);
    texture->picture->setTint(numberOr(e->red, 1), numberOr(e->green, 1), numberOr(e->blue, 1), alpha);

    const int mode = e->clothColourMode;
    const float sr = static_cast<float>((e->clothShadeColour >> 16) & 0xFF) / 255.0f;
    const float sg = static_cast<float>((e->clothShadeColour >> 8) & 0xFF) / 255.0f;
    const float sb = static_cast<float>(e->clothShadeColour & 0xFF) / 255.0f;
    if (mode < 2) {
        drawClothGridPlain(texture, C, R, sr, sg, sb, alpha);
        return;
    }
    const float ratioX = x2 - x1 != 0 ? (c[2] - c[0]) / (x2 - x1) : 0;
    const float ratioY = y2 - y1 != 0 ? (c[7] - c[1]) / (y2 - y1) : 0;
    for (int i = 0; i <= C; i++) {
        const float E = i == C ? 1
                               : squeezeFactor(grid[i][0].x - grid[i + 1][0].x, grid[i][0].u - grid[i + 1][0].u, ratioX);
        for (int j = 0; j <= R; j++) {
            ClothVertex& p = grid[i][j];
            p.columnFactor = E;
            p.rowFactor = j == R ? 1 : squeezeFactor(p.y - grid[i][j + 1].y, p.v - grid[i][j + 1].v, ratioY);
        }
    }
    if (mode == 2)
        drawClothGridCentred(texture, C, R, sr, sg, sb, alpha);
    else
        drawClothGridCentredRows(texture, C, R, sr, sg, sb, alpha);
}

void drawClothGridPlain(VoTexture* texture, int C, int R, float, float, float, float)
{
    float q[16];
    for (int i = 0; i < C; i++)
        for (int j = 0; j < R; j++) {
            const ClothVertex* v[4] = {&grid[i][j], &grid[i + 1][j], &grid[i + 1][j + 1], &grid[i][j + 1]};
            for (int k = 0; k < 4; k++) {
                q[k * 2] = v[k]->u;
                q[k * 2 + 1] = v[k]->v;
                q[8 + k * 2] = v[k]->x;
                q[8 + k * 2 + 1] = v[k]->y;
            }
            texture->drawBatched(q);
        }
}

void drawClothGridCentred(VoTexture* texture, int C, int R, float r, float g, float b, float)
{
    float white[4];
    shade(1, r, g, b, white);
    float colours[16], rect[4], quad[8];
    for (int i = 0; i < C; i++)
        for (int j = 0; j < R; j++) {
            const ClothVertex &a = grid[i][j], &bR = grid[i + 1][j], &cR = grid[i + 1][j + 1], &d = grid[i][j + 1];
            // Midpoints of the top and bottom edges, on the texture and the screen.
            const float topU = (a.u + bR.u) / 2, topV = (a.v + bR.v) / 2;
            const float topX = (a.x + bR.x) / 2, topY = (a.y + bR.y) / 2;
            const float botU = (d.u + cR.u) / 2, botV = (d.v + cR.v) / 2;
            const float botX = (d.x + cR.x) / 2, botY = (d.y + cR.y) / 2;

            rect[0] = a.u, rect[1] = a.v, rect[2] = botU, rect[3] = botV;
            const float left[8] = {a.x, a.y, topX, topY, botX, botY, d.x, d.y};
            for (int k = 0; k < 8; k++)
                quad[k] = left[k];
            shade(a.columnFactor, r, g, b, colours);
            for (int k = 0; k < 4; k++)
                colours[4 + k] = colours[8 + k] = white[k];
            shade(d.columnFactor, r, g, b, colours + 12);
            addHalf(texture, rect, quad, colours);

            rect[0] = topU, rect[1] = topV, rect[2] = cR.u, rect[3] = cR.v;
            const float right[8] = {topX, topY, bR.x, bR.y, cR.x, cR.y, botX, botY};
            for (int k = 0; k < 8; k++)
                quad[k] = right[k];
            for (int k = 0; k < 4; k++)
                colours[k] = colours[12 + k] = white[k];
            shade(bR.columnFactor, r, g, b, colours + 4);
            shade(cR.columnFactor, r, g, b, colours + 8);
            addHalf(texture, rect, quad, colours);
        }
}

void drawClothGridCentredRows(VoTexture* texture, int C, int R, float r, float g, float b, float)
{
    float white[4];
    shade(1, r, g, b, white);
    float colours[16], rect[4], quad[8];
    for (int i = 0; i < C; i++)
        for (int j = 0; j < R; j++) {
            const ClothVertex &a = grid[i][j], &bR = grid[i + 1][j], &cR = grid[i + 1][j + 1], &d = grid[i][j + 1];
            // Midpoints of the left and right edges.
            const float leftU = (a.u + d.u) / 2, leftV = (a.v + d.v) / 2;
            const float leftX = (a.x + d.x) / 2, leftY = (a.y + d.y) / 2;
            const float rightU = (bR.u + cR.u) / 2, rightV = (bR.v + cR.v) / 2;
            const float rightX = (bR.x + cR.x) / 2, rightY = (bR.y + cR.y) / 2;

            rect[0] = a.u, rect[1] = a.v, rect[2] = rightU, rect[3] = rightV;
            const float top[8] = {a.x, a.y, bR.x, bR.y, rightX, rightY, leftX, leftY};
            for (int k = 0; k < 8; k++)
                quad[k] = top[k];
            shade(a.rowFactor, r, g, b, colours);
            shade(bR.rowFactor, r, g, b, colours + 4);
            for (int k = 0; k < 4; k++)
                colours[8 + k] = colours[12 + k] = white[k];
            addHalf(texture, rect, quad, colours);

            rect[0] = leftU, rect[1] = leftV, rect[2] = cR.u, rect[3] = cR.v;
            const float bottom[8] = {leftX, leftY, rightX, rightY, cR.x, cR.y, d.x, d.y};
            for (int k = 0; k < 8; k++)
                quad[k] = bottom[k];
            for (int k = 0; k < 4; k++)
                colours[k] = colours[4 + k] = white[k];
            shade(cR.rowFactor, r, g, b, colours + 8);
            shade(d.rowFactor, r, g, b, colours + 12);
            addHalf(texture, rect, quad, colours);
        }
}
