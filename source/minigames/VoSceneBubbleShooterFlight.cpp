// The bubble shooter's bullet: its flight in unit steps with the walls, the
// top and the cannonball's sweep, the hit test and sticking to the nearest
// free field, the group and bomb rules, and cut-off bubbles dropping. The
// walks use an explicit stack, so a large board never exhausts the call
// stack.

#include "VoSceneBubbleShooter.h"

#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoGame.h"

#include <cmath>

namespace {
constexpr float kDegrees = 57.29577951308232f;
constexpr int kGiveUpTicks = 500;
// More unit steps than any table is long: a huge speed costs no more.
constexpr int kMaxSteps = 100000;

float degreesOf(float x, float y)
{
    float a = std::atan2(x, y) * kDegrees;
    return a < 0 ? a + 360 : a;
}

float numberOr(const NValue* v, float otherwise)
{
    return v && v->isNumber() ? v->number : otherwise;
}

float distance2(float ax, float ay, float bx, float by)
{
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}
}  // namespace

void VoSceneBubbleShooter::takeOffBoard(Figure* b)
{
    if (b->field && b->field->bubble == b)
        b->field->bubble = nullptr;
    b->field = nullptr;
    for (int i = 0; i < board.count; i++)
        if (board[i] == b) {
            board.removeAt(i);
            break;
        }
}

void VoSceneBubbleShooter::leaveField(Figure* b)
{
    if (b->field && b->field->bubble == b)
        b->field->bubble = nullptr;
    b->field = nullptr;
}

void VoSceneBubbleShooter::compactBoard()
{
    // Every board bubble has its field: one pass drops those that left.
    int kept = 0;
    for (int i = 0; i < board.count; i++)
        if (board[i]->field)
            board[kept++] = board[i];
    for (int i = kept; i < board.count; i++)
        board[i] = nullptr;
    board.count = kept;
}

VoSceneBubbleShooter::Field* VoSceneBubbleShooter::nearestFree(float px, float py)
{
    Field* best = nullptr;
    float bestDistance = screenWidth * screenWidth;
    for (Field* f : fields) {
        if (f->bubble || f->outside)
            continue;
        const float dd = distance2(f->x, f->y, px, py);
        if (dd < bestDistance) {
            bestDistance = dd;
            best = f;
        }
    }
    return best;
}

int VoSceneBubbleShooter::neighbours(const Field* f, Field* out[6])
{
    const int k = f->row, l = f->column;
    const int diagonal = rowShifted(k) ? l + 1 : l - 1;
    const int cells[6][2] = {{k, l - 1}, {k, l + 1}, {k - 1, l}, {k + 1, l}, {k - 1, diagonal}, {k + 1, diagonal}};
    int n = 0;
    for (const auto& c : cells)
        if (Field* g = fieldAt(c[0], c[1]))
            out[n++] = g;
    return n;
}

void VoSceneBubbleShooter::giveUpBullet()
{
    if (!bullet)
        return;
    removal.append(bullet);
    bullet->mark = tick;
    busy++;
    bullet = nullptr;
    loadGun();
}

void VoSceneBubbleShooter::stick(Figure* b, Field* f)
{
    b->setX(f->x);
    b->setY(f->y);
    b->previousX = f->x;
    b->previousY = f->y;
    b->field = f;
    f->bubble = b;
    board.append(b);
}

// ---- the flight ----

void VoSceneBubbleShooter::moveBullet()
{
    if (!bullet)
        return;
    if (tick - bullet->mark > kGiveUpTicks) {
        giveUpBullet();
        return;
    }
    const float speed = numberOr(bulletSpeed, 20);
    const int steps = speed >= 1 ? (speed < kMaxSteps ? static_cast<int>(speed) : kMaxSteps) : 0;
    const uint32_t before = generation;
    for (int s = 0; s < steps && bullet; s++)
        if (flightStep() == kStepStop || generation != before)
            return;
}

VoSceneBubbleShooter::StepResult VoSceneBubbleShooter::flightStep()
{
    Figure* b = bullet;
    b->setX(b->x + dx);
    b->setY(b->y + dy);
    const float x = b->x, y = b->y;
    // a. A cannonball takes what lies in its path.
    if (cannonball) {
        for (Figure* hit : board) {
            if (hit->god || distance2(hit->field->x, hit->field->y, x, y) > d * d)
                continue;
            leaveField(hit);
            hit->mark = tick;
            removal.append(hit);
            busy++;
        }
        compactBoard();
    } else {
        // b. A normal bullet against the board; a bounce off a "nosticky"
        // bubble turns it and the steps go on.
        const uint32_t before = generation;
        const bool stuck = hitTest();
        if (generation != before)
            return kStepStop;
        if (stuck) {
            Figure* stuckBullet = bullet;
            bullet = nullptr;
            bombRule(stuckBullet);
            if (generation != before)
                return kStepStop;
            loadGun();
            if (generation == before)
                newRowCheck();
            return kStepStop;
        }
        if (bullet != b)
            return kStepStop;
    }
    if (y - r <= top) {
        if (atTop(b, x, y) == kStepStop)
            return kStepStop;
    } else if (y + r >= bottom) {
        // d. Out through the bottom.
        const uint32_t before = generation;
        delete b;
        bullet = nullptr;
        newRowCheck();
        if (generation == before)
            loadGun();
        return kStepStop;
    }
    if (x + r >= right || x - r <= left)
        return atSide(b, x, y);
    return kStepOn;
}

// c. The top: a bounce, or with a sticky ceiling or a cannonball the
// nearest free field.
VoSceneBubbleShooter::StepResult VoSceneBubbleShooter::atTop(Figure* b, float x, float y)
{
    if (y - r < top - 2 && !cannonball) {
        b->setY(top + 2 + r);
        dy = -dy;
        raise(kOnBulletWallHit, b, b->type);
        return kStepStop;
    }
    if (numberOr(stickyCeiling, 0) != 0 || cannonball) {
        Field* f = nearestFree(x, y);
        // A full board has no place for it: given up as an old one is.
        if (!f) {
            giveUpBullet();
            return kStepStop;
        }
        const uint32_t before = generation;
        b->setX(f->x);
        b->setY(f->y);
        bullet = nullptr;
        if (cannonball) {
            b->mark = tick;
            removal.append(b);
            busy++;
            dropCutOff();
        } else {
            stick(b, f);
            bombRule(b);
            // The bomb may have taken it off the board already.
            if (generation == before && numberOr(stickyCeiling, 0) != 0 && b->field)
                groupRule(b);
        }
        if (generation != before)
            return kStepStop;
        newRowCheck();
        if (generation == before)
            loadGun();
        return kStepStop;
    }
    dy = -dy;
    return raise(kOnBulletWallHit, b, b->type) ? kStepOn : kStepStop;
}

// e. The side walls; f. a cannonball leaves through them.
VoSceneBubbleShooter::StepResult VoSceneBubbleShooter::atSide(Figure* b, float x, float y)
{
    if (x + r > right + 1 && !cannonball) {
        b->setX(right - 1 - r);
        dx = -dx;
        raise(kOnBulletWallHit, b, b->type);
        return kStepStop;
    }
    if (x - r < left - 1 && !cannonball) {
        b->setX(left + 1 + r);
        dx = -dx;
        raise(kOnBulletWallHit, b, b->type);
        return kStepStop;
    }
    if (cannonball) {
        Field* f = nearestFree(x, y);
        if (f) {
            b->setX(f->x);
            b->setY(f->y);
        }
        b->mark = tick;
        removal.append(b);
        busy++;
        bullet = nullptr;
        const uint32_t before = generation;
        dropCutOff();
        if (generation == before)
            loadGun();
        return kStepStop;
    }
    dx = -dx;
    return raise(kOnBulletWallHit, b, b->type) ? kStepOn : kStepStop;
}

// ---- hitting and sticking ----

bool VoSceneBubbleShooter::hitTest()
{
    if (board.count == 0)
        return false;
    Figure* b = bullet;
    Figure* nearest = nullptr;
    float best = 0;
    for (Figure* f : board) {
        f->previousX = f->x;
        f->previousY = f->y;
        const float dd = distance2(f->x, f->y, b->x, b->y);
        if (!nearest || dd < best) {
            nearest = f;
            best = dd;
        }
    }
    const float dist = std::sqrt(best);
    if (nearest->nosticky && dist <= d) {
        // At most once per two ticks, so a bullet inside the bubble does
        // not turn back and forth.
        if (tick < lastBounce + 2)
            return false;
        lastBounce = tick;
        const float v = degreesOf(dx, dy);
        const float w = degreesOf(nearest->x - b->x, nearest->y - b->y);
        if (nearest->square) {
            if (w > 315 || w < 45 || (w > 135 && w < 225))
                dy = -dy;
            else
                dx = -dx;
        } else {
            const int a = angleToIndex((w + 90) * 2 - v);
            dx = sinTable[a];
            dy = cosTable[a];
        }
        raise(kOnBulletWallHit, b, b->type);
        return false;
    }
    // Below the top the bullet must come closer; once its top edge has
    // reached the table's top a whole diameter will do.
    const float limit = b->y - r > top ? contactDistance : d;
    if (dist > limit)
        return false;
    if (!raise(kOnBulletHit, b, b->type))
        return false;
    hitX = b->x;
    hitY = b->y;
    Field* f = nearestFree(b->x, b->y);
    if (!f)
        return false;
    stick(b, f);
    groupRule(b);
    return true;
}

void VoSceneBubbleShooter::groupRule(Figure* x)
{
    if (board.count < 2 || !x->field)
        return;
    const int32_t visit = tick;
    const int start = removal.count;
    walk.count = 0;
    x->mark = visit;
    removal.append(x);
    walk.append(x);
    while (walk.count > 0) {
        Figure* f = walk[--walk.count];
        Field* around[6];
        const int n = neighbours(f->field, around);
        for (int i = 0; i < n; i++) {
            Figure* g = around[i]->bubble;
            if (!g || g->type != x->type || g->god || g->mark == visit)
                continue;
            g->mark = visit;
            removal.append(g);
            walk.append(g);
        }
    }
    const int added = removal.count - start;
    if (added < 3) {
        removal.count = start;
        return;
    }
    for (int i = start; i < removal.count; i++)
        leaveField(removal[i]);
    compactBoard();
    busy += added;
    dropCutOff();
}

void VoSceneBubbleShooter::bombRule(Figure* bomb)
{
    const float b = templateProperty(bomb->type, kBomb);
    if (std::trunc(b) == 0)
        return;
    hitX = bomb->x;
    hitY = bomb->y;
    const float reach = d * b + d * 0.1f;
    for (int i = board.count - 1; i >= 0; i--) {
        Figure* f = board[i];
        const float dd = distance2(f->x, f->y, hitX, hitY);
        if (f->god || dd > reach * reach)
            continue;
        leaveField(f);
        f->distance = std::sqrt(dd);
        f->mark = tick;
        removal.append(f);
        busy++;
    }
    compactBoard();
    // Nearest first: the burst spreads outwards (insertion sort, stable).
    for (int i = 1; i < removal.count; i++) {
        Figure* f = removal[i];
        int j = i - 1;
        for (; j >= 0 && removal[j]->distance > f->distance; j--)
            removal[j + 1] = removal[j];
        removal[j + 1] = f;
    }
    dropCutOff();
}

void VoSceneBubbleShooter::dropCutOff()
{
    const int32_t visit = --dropVisit;
    walk.count = 0;
    for (int l = 0; l < columns && rows > 0; l++)
        if (Figure* f = fieldAt(0, l)->bubble) {
            f->mark = visit;
            walk.append(f);
        }
    while (walk.count > 0) {
        Figure* f = walk[--walk.count];
        Field* around[6];
        const int n = f->field ? neighbours(f->field, around) : 0;
        for (int i = 0; i < n; i++) {
            Figure* g = around[i]->bubble;
            if (!g || g->mark == visit)
                continue;
            g->mark = visit;
            walk.append(g);
        }
    }
    const int start = falling.count;
    for (Figure* f : board) {
        if (f->mark == visit || f->nodrop)
            continue;
        leaveField(f);
        falling.append(f);
    }
    compactBoard();
    // Raised once all have moved, so a script's reset finds every list whole.
    const int end = falling.count;
    for (int i = start; i < end && i < falling.count; i++)
        if (!raise(kOnBubbleDrop, falling[i], falling[i]->type))
            return;
}
