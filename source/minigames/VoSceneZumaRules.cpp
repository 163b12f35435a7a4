// The ball-chain scene's shots and matches: firing, the bullet's flight to a
// barrier or the chain, its insertion through a growing gap, the next
// bullets, runs of one colour, what colour, special, slow and bomb balls do
// when destroyed, and the dying figures' countdowns.

#include "VoSceneZuma.h"

#include "KVector2.h"
#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoGame.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float kDegrees = 57.29578f;

float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0;
}

float distance(float ax, float ay, float bx, float by)
{
    return std::hypot(ax - bx, ay - by);
}

// A figure of the element at the ball, riding on it as its child.
void attachEffect(VoScene* scene, VoSceneZuma::Figure* ball, NSceneElement* effect)
{
    if (!effect)
        return;
    VoFigure* f = new VoFigure(scene, effect);
    f->setX(ball->x);
    f->setY(ball->y);
    ball->addChild(f);
}
}  // namespace

// One shot at a time: the bullet pointer blocks the gun until the shot is dropped or becomes a
// chain ball.
void VoSceneZuma::fire()
{
    if (bullet || !prepared || !gun || !content)
        return;
    NSceneElement* templ = elementAt(normalTemplates, currentColour);
    if (!templ)
        return;
    const float gx = num(gun->x), gy = num(gun->y);
    // The angle is taken from the positive y axis, which is why the sine gives the x part of the
    // velocity and the cosine the y part. A pointer straight along +x from the gun gives 90
    // degrees.
    const float a = std::atan2(content->pointer.x - gx, content->pointer.y - gy) * kDegrees;
    bullet = new Figure(this, templ);
    bullet->kind = kColour;
    bullet->colour = currentColour;
    // Hiding the current place also marks the loaded ball as used: loadNextBullets does nothing
    // while this place is visible.
    if (currentPlace)
        currentPlace->visible = 0;
    bullet->setX(gx);
    bullet->setY(gy);
    const int k = angleToIndex(a);
    const float speed = configNumber(kBulletSpeed);
    bulletVelocityX = sinTable[k] * speed;
    bulletVelocityY = cosTable[k] * speed;
    fireEvent(kOnGunFired, bullet);
}

void VoSceneZuma::dropBullet()
{
    delete bullet;
    bullet = nullptr;
    loadNextBullets();
}

// gapIndex selects the phase: at -1 the bullet flies freely, otherwise it is being worked into the
// chain at that slot.
void VoSceneZuma::updateBullet()
{
    if (!bullet)
        return;
    if (gapIndex == -1) {
        // The order and the short circuit matter, because the first two tests delete the bullet
        // when they succeed and the next test would read it.
        if (bulletLeft() || bulletStopped() || bulletHit())
            return;
        bullet->setX(bullet->x + bulletVelocityX);
        bullet->setY(bullet->y + bulletVelocityY);
        return;
    }
    if (insertRemaining < 1) {
        completeInsertion();
        return;
    }
    stepInsertion();
}

bool VoSceneZuma::bulletLeft()
{
    const float r = bullet->radius();
    const float x = bullet->x, y = bullet->y;
    // The margin of one radius lets the ball leave the screen completely before it is dropped.
    if (!(x < -r || x > screenWidth + 2 * screenOffsetX + r || y < -r || y > screenHeight + r))
        return false;
    dropBullet();
    return true;
}

bool VoSceneZuma::bulletStopped()
{
    if (!barriers)
        return false;
    bullet->previousX = bullet->x;
    bullet->previousY = bullet->y;
    const float speed = std::hypot(bulletVelocityX, bulletVelocityY);
    const float r = bullet->radius();
    // The probe is the bullet's leading edge, one radius ahead of its centre in the direction of
    // flight. A bullet without speed has no direction, so its centre is tested instead.
    const KVector2 probe{speed > 0 ? bullet->x + r * bulletVelocityX / speed : bullet->x,
                         speed > 0 ? bullet->y + r * bulletVelocityY / speed : bullet->y};
    bool hit = false;
    for (NSceneElement* member : barriers->members)
        hit = hit || (member && member->hitTest(probe));
    if (!hit)
        return false;
    if (NSceneElement* effect = configElement(kBarrierParticle)) {
        // The effect has no ball to ride on, so it goes into the dying list as a figure of its own
        // and updateDying stops its animation and deletes it.
        Figure* f = new Figure(this, effect);
        f->kind = kColour;
        f->setX(bullet->x);
        f->setY(bullet->y);
        f->dying = 1;
        f->removalCountdown = 400;
        f->animationCountdown = 100;
        dying.append(f);
    }
    dropBullet();
    return true;
}

bool VoSceneZuma::bulletHit()
{
    const float r = bullet->radius();
    int nearest = -1;
    // Starting from the screen height means that balls farther away than that are never
    // candidates; if none is nearer, nearest stays -1.
    float best = screenHeight;
    for (int i = 0; i < chain.count; i++) {
        Figure* f = chain[i];
        f->previousX = f->x;
        f->previousY = f->y;
        const float d = distance(f->x, f->y, bullet->x, bullet->y);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    bullet->previousX = bullet->x;
    bullet->previousY = bullet->y;
    if (nearest < 0 || best > chain[nearest]->radius() + r)
        return false;
    Figure* n = chain[nearest];
    hitX = bullet->x;
    hitY = bullet->y;
    // The path points on either side of the ball that was hit show whether the bullet came from
    // the entry side or the exit side.
    const float* before = pathPoint(n->pathIndex - 1);
    const float* after = pathPoint(n->pathIndex + 1);
    const float db = distance(hitX, hitY, before[0], before[1]);
    const float da = distance(hitX, hitY, after[0], after[1]);
    // One frame for each ten units of distance. At distance 45 with a bullet radius of 20 this
    // gives 4 frames, and the gap grows by 40 / 4 = 10 units in each.
    insertFrames = static_cast<int>(best * 0.1f);
    insertRemaining = insertFrames;
    // A touch within ten units leaves no frames: the insertion completes
    // on the next tick without a growth to divide out.
    gapGrowth = insertFrames > 0 ? 2 * r / static_cast<float>(insertFrames) : 0;
    gapFigure->setWidth(1);
    hitInProgress = 1;
    // The gap goes into the chain before the event, so a reset from the
    // event finds it where it deletes the chain.
    if (da > db && nearest > 0) {
        gapFigure->placeAt(n->pathIndex - static_cast<int>(n->radius()));
        gapIndex = nearest;
    } else {
        gapFigure->placeAt(n->pathIndex + 1);
        gapIndex = nearest + 1;
    }
    chain.insertAt(gapIndex);
    chain[gapIndex] = gapFigure;
    fireEvent(kOnHit, n);
    return true;
}

void VoSceneZuma::stepInsertion()
{
    gapFigure->setWidth(gapFigure->width * gapFigure->scaleX + gapGrowth);
    const int g = gapFigure->pathIndex;
    const float* p0 = pathPoint(g);
    const float* p3 = pathPoint(g + 3);
    // Turning the path's direction by 90 degrees gives a point one diameter beside the gap. For a
    // path running along +x the direction is 90, the side angle 0 and the offset lies along +y.
    const int side = angleToIndex(std::atan2(p3[0] - p0[0], p3[1] - p0[1]) * kDegrees - 90);
    const float d = bullet->diameter();
    const float sx = p0[0] + d * sinTable[side], sy = p0[1] + d * cosTable[side];
    // Runs from 0 to just under 1: with 4 frames it is 0, 0.25, 0.5 and 0.75. The last stretch is
    // covered when completeInsertion places the ball. The divisor is at least 1, as updateBullet
    // comes here only with frames remaining.
    const float t = static_cast<float>(insertFrames - insertRemaining) / static_cast<float>(insertFrames);
    const float px = gapFigure->x, py = gapFigure->y;
    gapFigure->previousX = px;
    gapFigure->previousY = py;
    // Two rounds of interpolation give a quadratic curve from the hit position, past the side
    // point, to the gap. The gap's current position is read each time, so the bullet follows a
    // moving chain.
    const float q1x = hitX + (sx - hitX) * t, q1y = hitY + (sy - hitY) * t;
    const float q2x = sx + (px - sx) * t, q2y = sy + (py - sy) * t;
    bullet->setX(q1x + (q2x - q1x) * t);
    bullet->setY(q1y + (q2y - q1y) * t);
    insertRemaining--;
}

// Puts the shot into the gap figure's slot, so the chain keeps its length until a match shortens
// it. Returns how many balls that match removed, or 0 when there was no insertion to complete.
int VoSceneZuma::completeInsertion()
{
    if (!bullet || gapIndex < 0 || gapIndex >= chain.count || chain[gapIndex] != gapFigure)
        return 0;
    const int at = gapIndex;
    Figure* b = bullet;
    chain[at] = b;
    b->placeAt(gapFigure->pathIndex);
    b->kind = kColour;
    // The shot is a chain ball from here on: a reset from the match's
    // events deletes it with the chain, and the gap figure by itself.
    bullet = nullptr;
    gapIndex = -1;
    hitInProgress = 0;
    const uint32_t before = generation;
    const int removed = matchAt(at);
    // After a reset from an event the places belong to a new board state, so they are left alone.
    if (generation == before)
        loadNextBullets();
    return removed;
}

void VoSceneZuma::loadNextBullets()
{
    if (!currentPlace || !nextPlace || currentPlace->visible || !normalTemplates)
        return;
    const int n = normalTemplates->count;
    if (n < 1)
        return;
    int k = std::rand() % n;
    // With one colour only there is nothing else to draw.
    while (n > 1 && k == nextColour)
        k = std::rand() % n;
    currentColour = nextColour;
    nextColour = k;
    placeImages.setElementImageFrom(currentPlace, elementAt(normalTemplates, currentColour));
    placeImages.setElementImageFrom(nextPlace, elementAt(normalTemplates, nextColour));
    currentPlace->visible = 1;
}

// ---- matches ----

bool VoSceneZuma::touchesInRun(const Figure* a, const Figure* b)
{
    if (a->colour != b->colour)
        return false;
    const int d = touching(a, b);
    // Allows a tenth more than touching distance: for two balls of radius 20, up to 44 units
    // between centres.
    return std::abs(a->pathIndex - b->pathIndex) <= d + d / 10;
}

// Extends the run from i in both directions, comparing neighbours only, and destroys it from three
// balls up. The return value is the number of figures taken out of the chain, which can exceed the
// run when bombs go off.
int VoSceneZuma::matchAt(int i)
{
    if (i < 0 || i >= chain.count)
        return 0;
    int first = i, last = i;
    while (first > 0 && touchesInRun(chain[first - 1], chain[first]))
        first--;
    while (last + 1 < chain.count && touchesInRun(chain[last + 1], chain[last]))
        last++;
    if (last - first + 1 < 3)
        return 0;
    const uint32_t before = generation;
    // Indices stay valid through this loop because destroyAt only marks balls; they leave the
    // chain together in removeDying. A changed generation means an event reset the board, and then
    // the chain must not be touched.
    for (int j = first; j <= last; j++) {
        destroyAt(j);
        if (generation != before)
            return 0;
    }
    return removeDying();
}

// Compacts the chain in place, keeping its order, and hands the marked balls to the dying list,
// whose countdowns later delete them.
int VoSceneZuma::removeDying()
{
    int removed = 0, kept = 0;
    for (int j = 0; j < chain.count; j++) {
        Figure* f = chain[j];
        // The gap figure is reused for every shot, so it must not reach the dying list, where it
        // would be deleted.
        if (f->dying && f == gapFigure)
            f->dying = 0;
        if (f->dying) {
            dying.append(f);
            removed++;
            continue;
        }
        chain[kept++] = f;
    }
    for (int j = kept; j < chain.count; j++)
        chain[j] = nullptr;
    chain.count = kept;
    trackGap();
    return removed;
}

// Balls leaving the chain before the gap figure move it down: the index
// follows the figure, so the insertion completes where the gap is.
void VoSceneZuma::trackGap()
{
    if (gapIndex < 0)
        return;
    for (int j = 0; j < chain.count; j++)
        if (chain[j] == gapFigure) {
            gapIndex = j;
            return;
        }
    // Without the gap figure in the chain no insertion is under way, and updateBullet treats the
    // bullet as flying again.
    gapIndex = -1;
}

void VoSceneZuma::markDying(Figure* f, int removal, int animation)
{
    f->dying = 1;
    f->removalCountdown = removal;
    f->animationCountdown = animation;
    destroyedThisTick = 1;
}

// Looks at ball i and its two neighbours. Colour and special balls go only at i itself, while slow
// balls and bombs also go off as neighbours: with colour, colour, slow and i at the middle ball,
// the middle and the slow one are marked and the first stays.
void VoSceneZuma::destroyAt(int i)
{
    const uint32_t before = generation;
    const int last = i + 1 < chain.count ? i + 1 : chain.count - 1;
    for (int j = i > 0 ? i - 1 : 0; j <= last && j < chain.count; j++) {
        Figure* b = chain[j];
        if (b->dying)
            continue;
        if (j == i && (b->kind == kColour || b->kind == kSpecial)) {
            attachEffect(this, b, configElement(kDestroyingParticle));
            markDying(b, 300, 50);
            b->setScaleX(0);
            if (b->kind == kSpecial)
                specialDestroyedThisTick = 1;
        } else if (b->kind == kSlow) {
            attachEffect(this, b, configElement(kSlowParticle));
            // Durations add up, so a second slow ball lengthens the effect of the first.
            slowCountdown += configNumber(kSlowDuration);
            markDying(b, 300, 50);
            b->setScaleX(0);
        } else if (b->kind == kBomb) {
            attachEffect(this, b, configElement(kBombParticle));
            markDying(b, 400, 200);
            b->setScaleY(0);
        } else {
            continue;
        }
        // The ball is marked before its event and before any explosion, so a nested call that
        // reaches it again skips it.
        if (!fireEvent(kOnDestroyed, b))
            return;
        if (b->kind == kBomb)
            explode(j);
        if (generation != before)
            return;
    }
}

// A bomb takes every ball within R chain places whose centre lies less
// than R diameters and five units along the path; bombs and slow balls
// among them go off in turn, and a ball already dying ends the recursion.
void VoSceneZuma::explode(int j)
{
    const uint32_t before = generation;
    const Figure* bomb = chain[j];
    const int reach = static_cast<int>(configNumber(kBombRadius));
    const int w = static_cast<int>(bomb->diameter());
    const int centre = bomb->pathIndex;
    const int from = j - reach > 0 ? j - reach : 0;
    for (int k = from; k <= j + reach && k < chain.count; k++) {
        // With a radius of 2 and a diameter of 40 the limit is 85: a ball 84 units away goes, one
        // at 85 stays. This spares balls beyond a gap that are close in the chain but far along
        // the path.
        if (std::abs(chain[k]->pathIndex - centre) >= w * reach + 5)
            continue;
        // destroyAt also looks at the neighbours of k, so a bomb or slow ball one place beyond the
        // reach can still go off.
        destroyAt(k);
        if (generation != before)
            return;
    }
}

void VoSceneZuma::updateDying()
{
    for (int i = 0; i < dying.count;) {
        Figure* f = dying[i];
        if (f->animationCountdown <= 0)
            f->setAnimating(false);
        else
            f->animationCountdown--;
        if (f->removalCountdown > 0) {
            f->removalCountdown--;
            i++;
            continue;
        }
        // The next figure moves into slot i, so i is not advanced here.
        dying.removeAt(i);
        delete f;
    }
}
