// The drawing effects: each forms its quads from the element quad and sends
// them through the engine's shared batch (or, for the brush, its own
// picture), in place of the element's own drawing.

#include "VoEffectDraw.h"

#include "KBatch.h"
#include "KGraphic.h"
#include "KRandomSource.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoEngine.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// A quarter turn, which the black hole spreads evenly over its whole duration.
constexpr float kHalfPi = 1.57079632679f;

// A property that does not hold a number reads as 0, so a missing size makes the drawing code
// return early and a missing alpha draws nothing visible.
float numberOf(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}

// Unlike numberOf, falls back to 1: an element without a colour is drawn untinted instead of
// black.
float colourOf(const NValue& v)
{
    return v.isNumber() ? v.number : 1.0f;
}

// Tests each link in turn, so a null image, an image without a texture and a texture whose picture
// is not loaded all count as no picture.
bool hasPicture(VoRenderable* image)
{
    VoTexture* t = image ? image->getTexture() : nullptr;
    return t && t->picture && t->picture->isLoaded();
}

// (x1, y1, x2, y2) as four corners, top-left first, clockwise.
void rectCorners(float x1, float y1, float x2, float y2, float out[8])
{
    // Corner i sits at out[i * 2] and out[i * 2 + 1], the same layout as the element quads, so
    // source and target corners can be paired by index.
    const float c[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    std::memcpy(out, c, sizeof(c));
}

// Draws one picture quad outside the engine's texture bookkeeping: the
// pending batch goes first, then this picture's quad alone.
void drawOwnQuad(KGraphic* picture, float sx2, float sy2, const float quad[8], const float colours[16])
{
    // Without an engine, a batch or a picture nothing is drawn, which is how an effect whose
    // picture could not be created stays harmless here.
    if (!theEngine || !theEngine->batch || !picture)
        return;
    // Quads already queued must go out first, or they would land on top of this one although they
    // were drawn before it.
    theEngine->endBatch();
    KBatch* batch = theEngine->batch;
    batch->beginWithPicture(picture);
    batch->addCornerQuad(0, 0, sx2, sy2, quad, colours);
    batch->flushBatch();
    // Leaves the batch without this picture, so that later quads are not drawn with it.
    batch->beginWithPicture(nullptr);
}

float u01()
{
    // Scales 32 random bits to the range 0 to 1. The upper end can be reached: the largest values
    // round up to 1.0f when narrowed to float.
    return float(KRandomSource::next32() * (1.0 / 4294967296.0));
}
}  // namespace

// ---- gradient ----

VoEffectGradient::VoEffectGradient(NSceneElement* e, const float top[4], const float bottom[4])
    : VoEffect(e, EFFECT_GRADIENT)
{
    total = kEffectEndless;
    drawsElement = 1;
    // Each corner takes four floats, so the top colour fills 0 to 7 and the bottom colour 8 to 15;
    // the batch blends between them down the quad.
    for (int corner = 0; corner < 4; corner++)
        std::memcpy(colours + corner * 4, corner < 2 ? top : bottom, sizeof(float) * 4);
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    picture = new KGraphic();
    // On failure the pointer goes back to null, which drawOwnQuad accepts and the destructor can
    // delete.
    if (!picture->createFromPixels(white, 2, 2, false, true)) {
        delete picture;
        picture = nullptr;
    }
    effectElementQuad(e, quad);
}

VoEffectGradient::~VoEffectGradient()
{
    // Must come before the delete: draw hands this pointer to the batch, which must not keep it
    // once the picture is gone.
    KBatch::forgetPicture(picture);
    delete picture;
}

void VoEffectGradient::update()
{
    VoEffect::update();
    // Taken afresh each tick so that the gradient follows an element that moves or changes size.
    effectElementQuad(element, quad);
}

void VoEffectGradient::draw(float)
{
    // The colours are the whole look: the element's alpha does not apply.
    drawOwnQuad(picture, 2, 2, quad, colours);
}

// ---- stretch ----

VoEffectStretch::VoEffectStretch(NSceneElement* e, NSceneElement* from, NSceneElement* to)
    : VoEffect(e, EFFECT_STRETCH), start(from), end(to)
{
    total = kEffectEndless;
    drawsElement = 1;
    e->effect = this;
    // The pivot is the middle, because draw places each tile by its centre.
    e->world.cx = e->world.cy = 0.5f;
    // A finished effect returns at the top of draw, before start and end are dereferenced; that
    // check is what makes null ends acceptable here.
    if (!from || !to)
        finished = 1;
}

// Lays copies of the picture end to end from start to end, with the picture's height running along
// the line, then one cut copy for the remainder. The element's world position and angle serve as
// the working place of the current tile, so after the call they hold the last one drawn.
void VoEffectStretch::draw(float a)
{
    NSceneElement* e = element;
    if (finished || !hasPicture(e->content))
        return;
    const float w = e->baseWidth * numberOf(e->sx);
    // The step between tiles is 2 less than the scaled height, so neighbours overlap slightly and
    // no seam shows.
    const float d = e->baseHeight * numberOf(e->sy) - 2;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes; d is a divisor below.
    if (!(w > 0) || !(d > 0))
        return;
    const float ax = numberOf(start->absX), ay = numberOf(start->absY);
    const float vx = numberOf(end->absX) - ax, vy = numberOf(end->absY) - ay;
    const float length = std::sqrt(vx * vx + vy * vy);
    const float theta = std::atan2(vy, vx);
    const float stepX = std::cos(theta) * d, stepY = std::sin(theta) * d;
    // Turns the picture's height onto the line. For a line straight down theta is pi / 2 and the
    // angle 0; for one to the right theta is 0 and the angle 90.
    e->world.angle = 90 - theta * 180 / 3.14159265f;
    e->world.cx = e->world.cy = 0.5f;
    float rect[4];
    elementFrameRect(e, rect);
    const float drawAlpha = numberOf(e->alpha) * a;
    // The first centre lies half a step in, so the first tile begins at the start point.
    float cx = ax + stepX / 2, cy = ay + stepY / 2;
    const float whole = std::floor(length / d);
    // The cap is applied while the count is still a float, since a very long line over a tiny step
    // could exceed the range of int.
    const int tiles = int(std::min(whole, 500.0f));
    float quad[8];
    for (int i = 0; i < tiles; i++) {
        e->world.x = cx;
        e->world.y = cy;
        effectElementQuad(e, quad);
        e->drawQuad(e->content, drawAlpha, quad, rect);
        cx += stepX;
        cy += stepY;
    }
    // With a length of 250 and a step of 100, two tiles are drawn at 50 and 150 and 50 remain; f
    // is then 0.5 and half a tile fills the gap. When the cap of 500 was hit, the remainder is not
    // drawn.
    const float rest = length - d * whole;
    if (rest > 0 && whole <= 500) {
        const float f = rest / d;
        e->world.x = cx;
        e->world.y = cy;
        effectElementQuad(e, quad);
        // Corners 3 and 2 come up toward 0 and 1; the picture is cut alike.
        quad[6] = quad[0] + (quad[6] - quad[0]) * f;
        quad[7] = quad[1] + (quad[7] - quad[1]) * f;
        quad[4] = quad[2] + (quad[4] - quad[2]) * f;
        quad[5] = quad[3] + (quad[5] - quad[3]) * f;
        // The source loses the same fraction at its bottom as the quad did, so the last piece is
        // cropped and not squashed.
        const float cut[4] = {rect[0], rect[1], rect[2], rect[1] + (rect[3] - rect[1]) * f};
        e->drawQuad(e->content, drawAlpha, quad, cut);
    }
    // Sends the queued tiles now instead of leaving them for the next drawing.
    if (theEngine)
        theEngine->endBatch();
}

// ---- sand ----

VoEffectSand::VoEffectSand(NSceneElement* e, float seconds, int columnCount, int rowCount)
    : VoEffect(e, EFFECT_SAND)
{
    drawsElement = 1;
    columns = std::clamp(columnCount, 1, kMaxCells);
    rows = std::clamp(rowCount, 1, kMaxCells);
    image = e->content;
    // Leaves cells null, the sign by which update and draw know there is nothing to do.
    if (!hasPicture(image)) {
        finished = 1;
        return;
    }
    // The source frame is chosen once, from the element's time at this moment; the sand keeps
    // crumbling that frame even if the element is animated.
    image->getSourceRect(roundToInt(e->time), source, false);
    sourceCellWidth = (source[2] - source[0]) / float(columns);
    sourceCellHeight = (source[3] - source[1]) / float(rows);
    cells = new VoSandCell[size_t(columns) * rows];
    total = effectStepsFromSeconds(seconds);
    // The first row is free from the start. Calling update here fills the quad and the cell sizes,
    // so a draw before the first tick has valid numbers.
    released = 1;
    update();
}

VoEffectSand* VoEffectSand::makeForSilhouette(NSceneElement* silhouette, void (*onEnd)(VoEffect* effect))
{
    if (!silhouette || !silhouette->scene)
        return nullptr;
    // If the element has no picture the effect is still listed and returned, but already finished.
    // The caller and the scene's list then hold the same pointer.
    VoEffectSand* fx = new VoEffectSand(silhouette, 1.5f, 50, 30);
    fx->active = 0;
    fx->finishCallback.type = EFFECT_CALLBACK_NATIVE;
    fx->finishCallback.native = onEnd;
    silhouette->scene->effects.append(fx);
    return fx;
}

VoEffectSand::~VoEffectSand()
{
    delete[] cells;
}

// Frees one more row from the top every fifth step and moves the cells of the rows already free.
// Rows not yet free are left alone, as draw shows them as one piece.
void VoEffectSand::update()
{
    VoEffect::update();
    if (!cells)
        return;
    effectElementQuad(element, quad);
    // The cells are upright rectangles: the width comes from the top edge's x extent and the
    // height from the left edge's y extent.
    cellWidth = (quad[2] - quad[0]) / float(columns);
    cellHeight = (quad[7] - quad[1]) / float(rows);
    if (step % 5 == 0 && released < rows)
        released++;
    for (int r = 0; r < released; r++)
        for (int c = 0; c < columns; c++) {
            VoSandCell& cell = cells[r * columns + c];
            // A cell at rest is put back on its grid place each step, so it follows the element. A
            // coin toss then starts it, which makes the row break up unevenly; once falling it no
            // longer depends on the quad.
            if (cell.speed == 0) {
                cell.x = quad[0] + float(c) * cellWidth;
                cell.y = quad[1] + float(r) * cellHeight;
                if (std::rand() & 1)
                    cell.speed = 1;
            }
            if (cell.speed == 0)
                continue;
            // The draws in this order: the fall, the sign, the drift.
            cell.speed *= 1.0333333f;
            // Speed starts at 1 and grows by a thirtieth each step, to about 2.7 after 30 steps,
            // while the actual fall is a random share of it. The sideways drift stays within 1
            // unit per step.
            cell.y += cell.speed * u01();
            const bool add = (std::rand() & 1) == 0;
            const float drift = u01();
            cell.x += add ? drift : -drift;
        }
}

void VoEffectSand::draw(float a)
{
    if (!cells || !theEngine || !hasPicture(image))
        return;
    VoTexture* texture = image->getTexture();
    theEngine->endBatch();
    theEngine->beginBatch(texture, image->blendMode);
    // The batched quads carry no colour of their own, so the tint goes on the picture before any
    // of them is added. The alpha is the one passed in; the element's own is not multiplied in
    // here.
    texture->picture->setTint(colourOf(element->red), colourOf(element->green), colourOf(element->blue), a);
    float corners[16];
    // The rows not yet free are one quad. Its source starts at the first such row, and the top two
    // corners of the target, whose y values are at 9 and 11, move down by the same number of rows.
    if (released < rows) {
        const float top = source[1] + float(released) * sourceCellHeight;
        rectCorners(source[0], top, source[2], source[3], corners);
        std::memcpy(corners + 8, quad, sizeof(quad));
        const float down = float(released) * cellHeight;
        corners[9] += down;
        corners[11] += down;
        texture->drawBatched(corners);
    }
    // Only the newest kDrawnRows rows are drawn, so older sand disappears: with 50 rows released,
    // rows 49 down to 20 are shown.
    const int oldest = std::max(0, released - kDrawnRows);
    for (int r = released - 1; r >= oldest; r--)
        for (int c = columns - 1; c >= 0; c--) {
            const VoSandCell& cell = cells[r * columns + c];
            const float sx = source[0] + float(c) * sourceCellWidth, sy = source[1] + float(r) * sourceCellHeight;
            rectCorners(sx, sy, sx + sourceCellWidth, sy + sourceCellHeight, corners);
            rectCorners(cell.x, cell.y, cell.x + cellWidth, cell.y + cellHeight, corners + 8);
            texture->drawBatched(corners);
        }
    theEngine->endBatch();
}

// ---- black hole ----

VoEffectBlackHole::VoEffectBlackHole(NSceneElement* e, float hx, float hy, float seconds)
    : VoEffect(e, EFFECT_BLACK_HOLE), holeX(hx), holeY(hy)
{
    // Stopping here leaves radius at 0, which update tests before it divides by total.
    if (!hasPicture(e->content) || !(seconds > 0)) {
        finished = 1;
        return;
    }
    drawsElement = 1;
    total = effectStepsFromSeconds(seconds);
    float p[8];
    effectElementQuad(e, p);
    // Corners 0 and 2 are opposite, so their midpoint is the centre for a rotated quad too.
    centreX = (p[0] + p[4]) / 2;
    centreY = (p[1] + p[5]) / 2;
    // Starts below any distance, so the first corner is taken even when the hole lies exactly on
    // it.
    float far = -1, farX = 0, farY = 0;
    for (int i = 0; i < 4; i++) {
        const float dx = p[i * 2] - hx, dy = p[i * 2 + 1] - hy;
        const float dist = std::sqrt(dx * dx + dy * dy);
        if (dist > far) {
            far = dist;
            farX = dx;
            farY = dy;
        }
    }
    // The radius is the distance at which a point needs the whole duration to reach the hole. It
    // is the farthest corner's distance divided by the cosine of its angle to the centre
    // direction, so it is at least that distance and, with the floor of 0.05, at most 20 times it.
    const float toCentreX = centreX - hx, toCentreY = centreY - hy;
    if (toCentreX * toCentreX + toCentreY * toCentreY < 1) {
        // At the centre the direction is undefined: the farthest corner's
        // distance is the radius.
        radius = far;
    } else {
        const float angle = std::atan2(farY, farX) - std::atan2(toCentreY, toCentreX);
        // Kept from 0: near a right angle the radius was infinite, past it
        // negative (the picture grew instead of shrinking).
        const float c = std::max(std::fabs(std::cos(angle)), 0.05f);
        radius = far / c;
    }
    // Eleven points a side bound ten cells. Point (n, k) lies n tenths along the left edge and k
    // tenths along the top edge from corner 0, which also holds for a rotated quad. The grid is
    // built once, so the effect does not follow later movement of the element.
    for (int n = 0; n < kGrid; n++)
        for (int k = 0; k < kGrid; k++) {
            float* g = grid + (n * kGrid + k) * 2;
            g[0] = p[0] + (p[2] - p[0]) * float(k) / 10 + (p[6] - p[0]) * float(n) / 10;
            g[1] = p[1] + (p[3] - p[1]) * float(k) / 10 + (p[7] - p[1]) * float(n) / 10;
        }
}

// Each point's distance is read as radius times the cosine of an angle, and that angle grows by an
// equal turn each step, a quarter circle in total. With a radius of 200 and 90 steps, a point at
// 200 starts at 0 degrees and needs all 90; one at 100 starts at 60 degrees and arrives after
// about 30.
void VoEffectBlackHole::update()
{
    VoEffect::update();
    if (!(radius > 0) || total == 0)
        return;
    const float turn = kHalfPi / float(total);
    for (int i = 0; i < kGrid * kGrid; i++) {
        float* g = grid + i * 2;
        const float dx = g[0] - holeX, dy = g[1] - holeY;
        const float e = std::sqrt(dx * dx + dy * dy);
        // Points this close stay where they are. It also keeps e away from 0, which is divided by
        // below.
        if (e < 10)
            continue;
        // Clamped: a point beyond the radius once made acos NaN.
        const float ratio = std::clamp(e / radius, -1.0f, 1.0f);
        // The direction from the hole is kept and just the distance changes, so each point travels
        // along a straight line.
        const float to = radius * std::cos(std::acos(ratio) + turn);
        g[0] = holeX + dx / e * to;
        g[1] = holeY + dy / e * to;
    }
}

void VoEffectBlackHole::draw(float a)
{
    VoRenderable* image = element->content;
    if (!hasPicture(image)) {
        finished = 1;
        return;
    }
    float rect[4];
    elementFrameRect(element, rect);
    // The source stays an even ten by ten division of the frame; the distortion comes entirely
    // from the moved target points.
    const float cw = (rect[2] - rect[0]) / 10, ch = (rect[3] - rect[1]) / 10;
    for (int n = 0; n < 10; n++)
        for (int k = 0; k < 10; k++) {
            float src[8], dst[8];
            const float sx = rect[0] + float(k) * cw, sy = rect[1] + float(n) * ch;
            rectCorners(sx, sy, sx + cw, sy + ch, src);
            // Clockwise from the top left, to match rectCorners. Cell (0, 0) uses points 0, 1, 12
            // and 11.
            const int corners[4] = {n * kGrid + k, n * kGrid + k + 1, (n + 1) * kGrid + k + 1, (n + 1) * kGrid + k};
            for (int i = 0; i < 4; i++) {
                dst[i * 2] = grid[corners[i] * 2];
                dst[i * 2 + 1] = grid[corners[i] * 2 + 1];
            }
            image->draw(element, a, src, dst);
        }
}

// ---- page turn ----

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kLift = 0.05235988f;     // strip 0 turns by pi / 60 a step
// Equals pi / 270, so a page whose strips all trail one another spans half a turn from the first
// strip to the last.
constexpr float kLag = 0.011635529f;     // each lagging strip trails by this
constexpr int kLaidPerStep = 7;
}  // namespace

VoEffectChangePage::VoEffectChangePage(NSceneElement* e, NSceneElement* frontElement, NSceneElement* backElement,
                                       bool turnDirection)
    : VoEffect(e, EFFECT_PAGE_TURN), direction(turnDirection ? 1 : 0)
{
    front = frontElement ? frontElement->content : nullptr;
    back = backElement ? backElement->content : nullptr;
    // Returns with shadePicture null, which makes ready() false and turns update and draw into
    // no-ops.
    if (!hasPicture(front) || !hasPicture(back))
        return;
    // An upper bound in steps. The turn itself ends sooner: about 60 steps lift strip 0, then the
    // other 269 are laid 7 at a time, which takes 39.
    total = kStrips;
    drawsElement = 1;
    front->getSourceRect(0, frontRect, false);
    back->getSourceRect(0, backRect, false);
    // The factor is 1 / 270, the strip's share of the full picture: the whole front or back fills
    // half the quad.
    frontStrip = (frontRect[2] - frontRect[0]) * 0.0037037036f;
    backStrip = (backRect[2] - backRect[0]) * 0.0037037036f;
    effectElementQuad(e, quad);
    // The 270 strips span half the quad: the page turns about its middle.
    segment = (quad[2] - quad[0]) * 0.0018518518f;
    // The page begins flat, each strip starting where the one before ends. Offsets are measured
    // from the middle; for a quad 1080 wide each strip is 2 wide and the page reaches 540.
    for (int i = 0; i < kStrips; i++) {
        strips[i].xStart = float(i) * segment;
        strips[i].xEnd = float(i + 1) * segment;
    }
    const uint32_t white = 0xFFFFFFFFu;
    shadePicture = new KGraphic();
    if (!shadePicture->createFromPixels(&white, 1, 1, false, true)) {
        delete shadePicture;
        shadePicture = nullptr;
        return;
    }
    shadePicture->setTint(1, 1, 1, 0.3f);
    // Zero and inverse source alpha: darkens what lies below by 30 percent.
    shadePicture->chooseBlendFactors(0, 5);
}

VoEffectChangePage::~VoEffectChangePage()
{
    KBatch::forgetPicture(shadePicture);
    delete shadePicture;
}

void VoEffectChangePage::endOf(VoPageStrip& strip) const
{
    strip.xEnd = strip.xStart + segment * std::cos(strip.angle);
    strip.yEnd = strip.yStart - segment * std::sin(strip.angle);
    strip.shade = std::fabs(std::cos(strip.angle));
}

// Both ends are compared, because a strip past upright has its end on the inner side of its start.
void VoEffectChangePage::widenShade(const VoPageStrip& strip)
{
    shadeMin = std::min({shadeMin, strip.xStart, strip.xEnd});
    shadeMax = std::max({shadeMax, strip.xStart, strip.xEnd});
}

void VoEffectChangePage::update()
{
    VoEffect::update();
    if (!shadePicture)
        return;
    effectElementQuad(element, quad);
    turnStep();
}

// Advances the page one step in two phases: strip 0 is raised until it lies over, then the rest
// are laid down behind it a few at a time. In both, the strips after the driven ones are chained
// on in order, since each takes its start and angle from its predecessor.
void VoEffectChangePage::turnStep()
{
    // Starting both at 0 keeps the middle of the page inside the shaded band.
    shadeMin = shadeMax = 0;
    // Strip 0's start stays at the page's level, and a strip whose end has a greater y would be
    // under the page.
    const float surface = strips[0].yStart;
    int lagging = -1;
    if (strips[0].angle < kPi) {
        // Clamped to exactly kPi, as the test above and the search for laid strips below compare
        // against that value.
        strips[0].angle = std::min(strips[0].angle + kLift, kPi);
        endOf(strips[0]);
        lagging = 1;
    } else {
        int laid = 0, last = -1;
        for (int i = 1; i < kStrips && laid < kLaidPerStep; i++) {
            // Strips laid in earlier steps are skipped, so the seven are counted from the first
            // one still in the air.
            if (!(strips[i].angle < kPi))
                continue;
            strips[i].xStart = strips[i - 1].xEnd;
            strips[i].yStart = strips[i - 1].yEnd;
            strips[i].angle = kPi;
            endOf(strips[i]);
            laid++;
            last = i;
        }
        // The first strip behind those just laid. It is -1 when none was left and kStrips when the
        // last one was laid; either way the turn is over.
        lagging = last >= 0 ? last + 1 : -1;
    }
    widenShade(strips[0]);
    if (lagging < 0 || lagging >= kStrips) {
        finished = 1;
        return;
    }
    // Each strip bends back by kLag from its predecessor. Once the predecessor points downward,
    // the limit shrinks to one and a half times the index. In the first step strip 5 is the first
    // below 0, so at strip 6 the limit becomes 9 and strips 6 to 8 are the last to trail this way.
    int limit = kStrips, b = lagging;
    for (; b < limit; b++) {
        const float h = strips[b - 1].angle;
        if (h < 0 && limit == kStrips)
            limit = std::min(b + b / 2, kStrips);
        VoPageStrip& strip = strips[b];
        // Kept because a bend that would dip under the page is undone and the strip retains last
        // step's angle.
        const float former = strip.angle;
        strip.xStart = strips[b - 1].xEnd;
        strip.yStart = strips[b - 1].yEnd;
        strip.angle = std::min(h - kLag, kPi);
        endOf(strip);
        if (strip.yEnd > surface) {
            strip.angle = former;
            endOf(strip);
        }
        widenShade(strip);
    }
    if (b >= kStrips)
        return;
    // Read before the loop, which overwrites this strip's angle. The tail spreads it over the
    // remaining strips: a negative value lifts each angle a little toward 0, where it is capped.
    const float first = strips[b].angle;
    const float n = float(kStrips - b);
    for (int i = b; i < kStrips; i++) {
        VoPageStrip& strip = strips[i];
        strip.xStart = strips[i - 1].xEnd;
        strip.yStart = strips[i - 1].yEnd;
        strip.angle = std::min(strips[i - 1].angle - first / n, 0.0f);
        endOf(strip);
        // Where the tail would sink below the page it is laid flat instead, so the untouched part
        // of the page rests on the surface.
        if (strip.yEnd > surface) {
            strip.angle = 0;
            endOf(strip);
        }
        widenShade(strip);
    }
}

void VoEffectChangePage::draw(float a)
{
    if (!shadePicture || !hasPicture(front) || !hasPicture(back) || !theEngine)
        return;
    const int now = int(theEngine->tickCount);
    // Read again for the current tick so that animated pictures keep running while the page turns.
    front->getSourceRect(now, frontRect, false);
    back->getSourceRect(now, backRect, false);
    NSceneElement* e = element;
    const float X = e->world.x, Y = e->world.y, half = e->baseHeight / 2;
    // The strips are computed for one side; the sign mirrors them about the element's x for the
    // other direction.
    const float sign = direction ? 1.0f : -1.0f;
    float band[8];
    // The band is the strips' extent plus 5 on each side. It is drawn before them, so the
    // darkening shows at their edges and not on the page itself.
    rectCorners(X + sign * (shadeMin - 5), Y - half, X + sign * (shadeMax + 5), Y + half, band);
    float shade[16];
    for (int i = 0; i < 16; i++)
        shade[i] = (i % 4 == 3) ? 0.3f : 1.0f;
    drawOwnQuad(shadePicture, 1, 1, band, shade);
    // The strips set the element's colour to their shade; its own colour
    // comes back after them (it was once left at the last strip's grey).
    const NValue red = e->red, green = e->green, blue = e->blue;
    const float frontWidth = frontRect[2] - frontRect[0], backWidth = backRect[2] - backRect[0];
    for (int i = 0; i < kStrips; i++) {
        const VoPageStrip& strip = strips[i];
        e->red.setNumber(strip.shade);
        e->green.setNumber(strip.shade);
        e->blue.setNumber(strip.shade);
        // Past a quarter turn a strip shows its reverse, so it switches to the back picture with
        // that picture's own width and rectangle.
        const bool onFront = strip.angle < 1.57f;
        const float width = onFront ? frontWidth : backWidth, sw = onFront ? frontStrip : backStrip;
        const float* rect = onFront ? frontRect : backRect;
        float u0 = float(i) * sw, u1 = u0 + sw;
        // One side must run backward so that the right edge of each picture meets the middle. With
        // direction 1, strip 0 shows the leftmost 1 / 270 of the front and, once over, the
        // rightmost 1 / 270 of the back.
        if (onFront ? !direction : direction) {
            u0 = width - u0;
            u1 = width - u1;
        }
        float src[8], dst[8];
        rectCorners(rect[0] + u0, rect[1], rect[0] + u1, rect[3], src);
        // The strips' y values are not used here: the lift is visible only as narrowing and shade.
        rectCorners(X + sign * strip.xStart, Y - half, X + sign * strip.xEnd, Y + half, dst);
        (onFront ? front : back)->draw(e, a, src, dst);
    }
    e->red = red;
    e->green = green;
    e->blue = blue;
}

// ---- rope ----

namespace {
// These values depend on each other. Two neighbouring masses of 0.5 can swing at up to 2 *
// sqrt(50000 / 0.5), about 632 per second, and times 0.002 that is 1.26. This way of stepping
// becomes unstable above 2, so a spring four times as stiff would need a shorter step.
constexpr float kSpring = 50000, kFriction = 0.02f, kGravity = 9810, kAirFriction = 2.0f, kTimeStep = 0.002f;
constexpr float kSpeedCap = 5000;
// The warm-up covers 20 simulated seconds, and each tick after it 0.01.
constexpr int kWarmUpSteps = 10000, kStepsPerTick = 5, kWedges = 6;
constexpr float kTwoPi = 6.283f;

// "rope_control_01" .. "rope_control_99", interned once per engine so the
// tick compares pointers.
const char* const* ropeControlNames()
{
    static const char* names[VoEffectRope::kControlled + 1] = {};
    static uint32_t internedBy = 0;
    // Interned pointers belong to the engine that made them, so a new serial means all names must
    // be interned again. Entry 0 stays null, and so do the others until an engine exists.
    if (theEngine && internedBy != theEngine->serial) {
        char name[] = "rope_control_00";
        for (int i = 1; i <= VoEffectRope::kControlled; i++) {
            // Positions 13 and 14 are the two digits; 47 is written as '4' and '7'.
            name[13] = char('0' + i / 10);
            name[14] = char('0' + i % 10);
            names[i] = theEngine->intern(name);
        }
        internedBy = theEngine->serial;
    }
    return names;
}
}  // namespace

VoEffectRope::VoEffectRope(NSceneElement* e, float ropeLength, int count, bool smoothJoints)
    : VoEffect(e, EFFECT_ROPE), length(ropeLength), smooth(smoothJoints ? 1 : 0)
{
    total = kEffectEndless;
    drawsElement = 1;
    e->effect = this;
    // At least three masses, at most the cap, whatever the command asked for.
    massCount = std::clamp(count, 3, kMaxMasses);
    restLength = length / float(massCount);
    masses = new VoRopeMass[massCount];
    positions = new float[size_t(massCount) * 2];
    const float x0 = numberOf(e->x), y0 = numberOf(e->y);
    // The rope starts as a level line to the right of the element; the warm-up in the first update
    // lets it sag into shape.
    for (int i = 0; i < massCount; i++) {
        masses[i].x = x0 + float(i) * restLength;
        masses[i].y = y0;
    }
    sampleCount = 50;
    static const char* piecesName = nullptr;
    static uint32_t internedBy = 0;
    if (theEngine && internedBy != theEngine->serial) {
        piecesName = theEngine->intern("pieces_count");
        internedBy = theEngine->serial;
    }
    if (const NValue* pieces = piecesName ? e->findPropertyInterned(piecesName) : nullptr) {
        const float v = pieces->isNumber() ? pieces->number : 50;
        // The upper limit is tested before the conversion, so a huge number is not cast to int.
        // Anything below 1, and NaN, gives 0 and is then raised to the number of masses.
        sampleCount = v >= kMaxSamples ? kMaxSamples : (v >= 1 ? int(v) : 0);
        sampleCount = std::max(sampleCount, massCount);
    }
    // At least two samples, because update divides by sampleCount - 1 and draw needs a pair of
    // points for a piece.
    sampleCount = std::min(std::max(sampleCount, 2), kMaxSamples);
    samples = new float[size_t(sampleCount) * 2]();
}

VoEffectRope::~VoEffectRope()
{
    delete[] masses;
    delete[] positions;
    delete[] samples;
}

// Gathers the forces on all masses first and moves them afterwards, so that no spring sees one end
// already moved.
void VoEffectRope::simulate()
{
    for (int i = 0; i < massCount; i++)
        masses[i].fx = masses[i].fy = 0;
    for (int i = 0; i + 1 < massCount; i++) {
        VoRopeMass& a = masses[i];
        VoRopeMass& b = masses[i + 1];
        const float dx = a.x - b.x, dy = a.y - b.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        float fx = 0, fy = 0;
        // Two masses on the same spot have no direction between them, and dividing by their
        // distance would give NaN.
        if (d != 0) {
            // A stretched spring pulls a toward b and a compressed one pushes it away; b receives
            // the exact opposite below.
            fx = -kSpring * (d - restLength) * dx / d;
            fy = -kSpring * (d - restLength) * dy / d;
        }
        fx -= kFriction * (a.vx - b.vx);
        fy -= kFriction * (a.vy - b.vy);
        a.fx += fx;
        a.fy += fy;
        b.fx -= fx;
        b.fy -= fy;
    }
    for (int i = 0; i < massCount; i++) {
        VoRopeMass& m = masses[i];
        m.fy += kGravity * m.mass;
        m.fx -= kAirFriction * m.vx;
        m.fy -= kAirFriction * m.vy;
        // A pinned mass still pulls on its neighbours through the springs but is not moved itself;
        // its place is set by pinControlledMasses.
        if (m.fixed) {
            m.vx = m.vy = 0;
            continue;
        }
        // Velocity first, then position from the new velocity. The reverse order would add energy
        // and make the springs swing ever wider.
        m.vx += m.fx / m.mass * kTimeStep;
        m.vy += m.fy / m.mass * kTimeStep;
        m.x += m.vx * kTimeStep;
        m.y += m.vy * kTimeStep;
    }
}

// Control number i holds mass i - 1 at its element's world position, read anew each tick so the
// rope follows a moving hook. Nothing here unpins a mass: if the property goes away, the mass
// stays at its last place.
void VoEffectRope::pinControlledMasses()
{
    const char* const* names = ropeControlNames();
    const int pinned = std::min(massCount, int(kControlled));
    for (int i = 1; i <= pinned; i++) {
        const NValue* v = names[i] ? element->findPropertyInterned(names[i]) : nullptr;
        if (!v || v->kind != NVALUE_ELEMENT || !v->pointer)
            continue;
        const NSceneElement* hook = v->as<NSceneElement>();
        VoRopeMass& m = masses[i - 1];
        m.fixed = 1;
        m.x = hook->world.x;
        m.y = hook->world.y;
    }
}

void VoEffectRope::update()
{
    // Before the warm-up, so that the rope settles around its hooks; without a pinned mass it
    // would simply fall.
    pinControlledMasses();
    for (int i = 0; i < massCount; i++) {
        VoRopeMass& m = masses[i];
        const float speed = std::sqrt(m.vx * m.vx + m.vy * m.vy);
        // Scales both components alike, which keeps the direction. At the cap a mass moves 10
        // units in one simulation step.
        if (speed > kSpeedCap) {
            m.vx *= kSpeedCap / speed;
            m.vy *= kSpeedCap / speed;
        }
    }
    if (!warmedUp) {
        warmedUp = 1;
        for (int i = 0; i < kWarmUpSteps; i++)
            simulate();
    }
    VoEffect::update();
    for (int i = 0; i < kStepsPerTick; i++)
        simulate();
    for (int i = 0; i < massCount; i++) {
        positions[i * 2] = masses[i].x;
        positions[i * 2 + 1] = masses[i].y;
    }
    // The parameter runs from 0 to exactly 1 at the last sample, so the curve covers the full
    // chain of masses.
    for (int k = 0; k < sampleCount; k++) {
        const float* p = evaluateBezier(positions, massCount, float(k) / float(sampleCount - 1));
        samples[k * 2] = p[0];
        samples[k * 2 + 1] = p[1];
    }
}

// Fills the gap at a bend with a fan of kWedges pieces around the point at. The third argument is
// the signed angle of one wedge, not the angle where the fan ends.
void VoEffectRope::drawJoint(const float* at, float from, float by, float radius, const float source[8])
{
    float quad[8];
    for (int w = 0; w < kWedges; w++) {
        const float a0 = from + by * float(w), a1 = a0 + by;
        // Corners 0 and 3 coincide at the centre, which turns the quad into a triangle.
        quad[0] = quad[6] = at[0];
        quad[1] = quad[7] = at[1];
        quad[2] = at[0] + radius * std::cos(a0);
        quad[3] = at[1] + radius * std::sin(a0);
        quad[4] = at[0] + radius * std::cos(a1);
        quad[5] = at[1] + radius * std::sin(a1);
        element->content->draw(element, drawAlphaNow, source, quad);
    }
}

void VoEffectRope::draw(float a)
{
    NSceneElement* e = element;
    // Until the first update the samples are all zero and there is no rope to draw.
    if (!hasPicture(e->content) || !warmedUp)
        return;
    const bool clipped = beginClip(nullptr);
    float rect[4];
    e->content->getSourceRect(roundToInt(e->time), rect, false);
    // Drops the outermost pixel on each side of the frame, so the pieces do not show its border.
    rect[0] += 1;
    rect[1] += 1;
    rect[2] -= 1;
    rect[3] -= 1;
    const float midX = (rect[0] + rect[2]) / 2;
    float whole[8], left[8], right[8];
    rectCorners(rect[0], rect[1], rect[2], rect[3], whole);
    rectCorners(rect[0], rect[1], midX, rect[3], left);
    rectCorners(midX, rect[1], rect[2], rect[3], right);
    const float hw = numberOf(e->worldW) / 2;
    drawAlphaNow = numberOf(e->alpha) * a;
    float previous = 0;
    for (int k = 0; k + 1 < sampleCount; k++) {
        const float* A = samples + k * 2;
        const float* B = A + 2;
        const float theta = std::atan2(B[1] - A[1], B[0] - A[0]);
        // A quarter turn from the piece's direction, which gives the offset to its two long edges.
        // Corners 0 and 1 lie at A, 2 and 3 at B, so the picture's height runs along the rope.
        const float n = theta + 1.57f;
        const float ox = hw * std::cos(n), oy = hw * std::sin(n);
        const float quad[8] = {A[0] + ox, A[1] + oy, A[0] - ox, A[1] - oy, B[0] - ox, B[1] - oy, B[0] + ox, B[1] + oy};
        e->content->draw(e, drawAlphaNow, whole, quad);
        if (smooth && k > 0) {
            // Brought into 0 to 2 pi, because atan2 jumps at pi: from 3.1 to -3.1 the difference
            // is 6.2, which is really a turn of about 0.08 the other way.
            float bend = std::fmod(previous - theta, kTwoPi);
            if (bend < 0)
                bend += kTwoPi;
            // The fan goes on the outer side of the bend, where the pieces separate. From
            // direction 0.6 to 0 the bend is 0.6, so six wedges of -0.1 lead from the old edge to
            // the new one.
            if (bend > 0 && bend < 3.14159265f)
                drawJoint(A, previous + 1.57f, -bend / kWedges, hw, left);
            else if (bend >= 3.14159265f)
                drawJoint(A, previous - 1.57f, (kTwoPi - bend) / kWedges, hw, right);
        }
        previous = theta;
    }
    // The queued pieces must be sent while the clip still applies, so this comes before endClip.
    if (theEngine)
        theEngine->endBatch();
    if (clipped)
        endClip();
}

// ---- brush ----

bool VoBrushState::operator==(const VoBrushState& o) const
{
    // An exact comparison, so the slightest movement or change of size leads to a new cut.
    return targetX == o.targetX && targetY == o.targetY && brushX == o.brushX && brushY == o.brushY &&
           targetW == o.targetW && targetH == o.targetH && brushW == o.brushW && brushH == o.brushH;
}

VoEffectBrushCpu::VoEffectBrushCpu(NSceneElement* target, NSceneElement* brushElement)
    : VoEffect(target, EFFECT_BRUSH), brush(brushElement)
{
    total = kEffectEndless;
    // Leaves picture null and ready() false. Whatever was read before the failure is freed by the
    // destructor.
    if (!brush || !readImagePixels(target->content, &targetWidth, &targetHeight, &targetPixels) ||
        !readImagePixels(brush->content, &brushWidth, &brushHeight, &brushPixels))
        return;
    const size_t n = size_t(targetWidth) * targetHeight;
    // The cut is made in this copy, so the pixels as read stay whole for the next one.
    working = new uint32_t[n];
    std::memcpy(working, targetPixels, n * sizeof(uint32_t));
    picture = new KGraphic();
    if (!picture->createFromPixels(working, targetWidth, targetHeight, false, true)) {
        delete picture;
        picture = nullptr;
        return;
    }
    drawsElement = 1;
    states[0] = current();
    states[0].targetX += 2;  // so that the first update sees a change
    update();
}

VoEffectBrushCpu::~VoEffectBrushCpu()
{
    KBatch::forgetPicture(picture);
    delete picture;
    delete[] targetPixels;
    delete[] brushPixels;
    delete[] working;
}

VoBrushState VoEffectBrushCpu::current() const
{
    VoBrushState s;
    s.targetX = element->world.x;
    s.targetY = element->world.y;
    s.brushX = brush->world.x;
    s.brushY = brush->world.y;
    s.targetW = numberOf(element->worldW);
    s.targetH = numberOf(element->worldH);
    s.brushW = numberOf(brush->worldW);
    s.brushH = numberOf(brush->worldH);
    return s;
}

void VoEffectBrushCpu::update()
{
    VoEffect::update();
    if (!picture)
        return;
    // The two states take turns: the flipped index receives this tick, and the other slot still
    // holds the previous one.
    history ^= 1;
    states[history] = current();
    changed = states[history] == states[history ^ 1] ? 0 : 1;
    if (changed) {
        cut();
        // Kept until drawn: two ticks in one frame once cleared the flag
        // before the new cut reached the picture.
        uploadPending = 1;
    }
}

void VoEffectBrushCpu::cut()
{
    effectElementQuad(element, targetQuad);
    effectElementQuad(brush, brushQuad);
    // Always from the pixels as read: the cut is where the brush is now.
    std::memcpy(working, targetPixels, size_t(targetWidth) * targetHeight * sizeof(uint32_t));
    const VoBrushState& s = states[history];
    // Without a usable size the copy stays uncut, and it is uploaded like that, so the full
    // picture comes back.
    if (!(s.targetW > 0) || !(s.targetH > 0) || !(s.brushW > 0) || !(s.brushH > 0))
        return;
    // Target pixels per scene unit; 200 pixels shown 100 units wide give 2.
    const float sx = float(targetWidth) / s.targetW, sy = float(targetHeight) / s.targetH;
    const float dx0 = brushQuad[0] - targetQuad[0], dy0 = brushQuad[1] - targetQuad[1];
    const float dx1 = brushQuad[2] - targetQuad[2], dy3 = brushQuad[7] - targetQuad[7];
    // The overlap in target pixels. With 2 pixels per unit, a target 100 wide and a brush from 10
    // to 70, the first column is 20, dx1 is -30, the end is 140 and the count 120. A brush
    // reaching past an edge stops at that edge.
    const int firstColumn = int(std::max(0.0f, dx0) * sx);
    const int columnCount = std::min(int((s.targetW + std::min(0.0f, dx1)) * sx), targetWidth) - firstColumn;
    const int firstRow = int(std::max(0.0f, dy0) * sy);
    const int rowCount = std::min(int((s.targetH + std::min(0.0f, dy3)) * sy), targetHeight) - firstRow;
    // No overlap leaves the restored copy as it is, so nothing is cut away.
    if (columnCount <= 0 || rowCount <= 0 || firstColumn < 0 || firstRow < 0)
        return;
    // How many target pixels one brush pixel covers: 30 brush pixels over 60 units at 2 per unit
    // make 4, so target column 10 of the overlap reads brush column 2.
    const float perBrushX = s.brushW / float(brushWidth) * sx, perBrushY = s.brushH / float(brushHeight) * sy;
    // In target pixels, and the brush index kept inside the brush: in scene
    // units a scaled target or brush read past the brush's pixels.
    const float ox = std::max(0.0f, -dx0) * sx, oy = std::max(0.0f, -dy0) * sy;
    for (int i = 0; i < rowCount; i++) {
        const int br = std::clamp(int((oy + float(i)) / perBrushY), 0, brushHeight - 1);
        uint32_t* row = working + size_t(firstRow + i) * targetWidth + firstColumn;
        for (int j = 0; j < columnCount; j++) {
            const int bc = std::clamp(int((ox + float(j)) / perBrushX), 0, brushWidth - 1);
            const int cut = int(brushPixels[size_t(br) * brushWidth + bc] >> 24);
            // The brush's alpha is subtracted and stops at 0: 200 under a brush of 80 leaves 120,
            // and a fully opaque brush pixel removes the target's. The colour bits are kept.
            const int alpha = std::max(0, int(row[j] >> 24) - cut);
            row[j] = (row[j] & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
        }
    }
}

void VoEffectBrushCpu::draw(float a)
{
    if (finished || !picture) {
        changed = 0;
        return;
    }
    // Uploading happens here and not in update, so several ticks between two frames cost one
    // upload.
    if (changed || uploadPending) {
        effectElementQuad(element, targetQuad);
        picture->createFromPixels(working, targetWidth, targetHeight, true, true);
        uploadPending = 0;
    }
    // This picture is drawn directly and not through the batch, so what is queued must go first to
    // stay beneath it.
    if (theEngine)
        theEngine->endBatch();
    picture->setTint(colourOf(element->red), colourOf(element->green), colourOf(element->blue),
                     numberOf(element->alpha) * a);
    float src[8];
    rectCorners(0, 0, float(targetWidth), float(targetHeight), src);
    picture->drawQuad(src, targetQuad, 1);
}
