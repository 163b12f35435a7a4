// The bubble shooter's rules around the flight: aiming, the shot, loading
// the gun by chance weights, the exchange, falling bubbles, the removal
// animation, minimum rows and new rows coming in from the top.

#include "VoSceneBubbleShooter.h"

#include "NSceneElement.h"
#include "SinCosTables.h"
#include "VoContent.h"
#include "VoMiniGameFigures.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {
constexpr float kDegrees = 57.29577951308232f;
// Keeps the slope in aim() from dividing by zero when the pointer is level with the gun or exactly
// above it.
constexpr float kSlopeEpsilon = 0.000001f;
// Sizes loadGun's arrays; templates past it take no part in the weighted draw.
constexpr int kMaxTemplates = 256;

float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}

float numberOr(const NValue* v, float otherwise)
{
    return v && v->isNumber() ? v->number : otherwise;
}

NSceneElement* elementOf(const NValue* v)
{
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

// atan2 in degrees, raised into 0 to 360.
float degreesOf(float x, float y)
{
    // With x passed first, 0 points down the screen, 90 right, 180 up and 270 left. This matches
    // shoot(), which takes dx from the sine and dy from the cosine.
    float a = std::atan2(x, y) * kDegrees;
    return a < 0 ? a + 360 : a;
}
}  // namespace

// ---- aiming and the shot ----

void VoSceneBubbleShooter::aim()
{
    if (!gun || !content)
        return;
    const float px = content->pointer.x, py = content->pointer.y;
    const float gx = num(gun->x), gy = num(gun->y);
    float a = degreesOf(px - gx, py - gy);
    // The limits are overshot by 0.1 on purpose: the gun turns to its stop, but the test below
    // still sees that the pointer was out of range and keeps the last good target.
    if (a > 260)
        a = 260.1f;
    else if (a < 100)
        a = 99.9f;
    gun->angle.setNumber(a);
    aimAngle = a;
    if (a < 100 || a > 260)
        return;
    // The line from the gun through the pointer, cut with the top edge,
    // else with the side it leaves the table by.
    const float run = px - gx + kSlopeEpsilon, rise = py - gy + kSlopeEpsilon;
    // With the gun at (400, 600), top 100 and the pointer at (450, 500), x becomes about 650. If
    // right is 600, the line leaves by the side instead, at y of about 200.
    float x = gx + (top - gy) * run / rise, y = top;
    if (x < left || x > right) {
        const float side = x < left ? left : right;
        y = gy + (side - gx) * rise / run;
        x = side;
    }
    aimX = x;
    aimY = y;
}

void VoSceneBubbleShooter::shoot()
{
    // The visible first place doubles as the sign that the gun is loaded. The shot hides it, so
    // nothing more can be fired until loadGun shows it again.
    if (current < 0 || current >= templates.count || !places[0] || !places[0]->visible)
        return;
    bullet = new Figure(this, current);
    // moveBullet measures the bullet's age from this tick and gives it up when it grows too old.
    bullet->mark = tick;
    const float px = places[0]->world.x, py = places[0]->world.y;
    bullet->setX(px);
    bullet->setY(py);
    // The direction runs from the place to the aimed point, not from the gun, because the bullet
    // starts at the place.
    const int a = angleToIndex(degreesOf(aimX - px, aimY - py));
    dx = sinTable[a];
    dy = cosTable[a];
    places[0]->visible = 0;
    shots += 1;
    cannonball = templateProperty(current, kCannonball) != 0;
    // Raised last, so the script's handler finds the shot complete.
    raise(kOnGunFired, bullet, bullet->type);
}

// ---- loading the gun ----

void VoSceneBubbleShooter::chanceWeights(const GunChoice* choices, int count, int next, float* weights)
{
    float sum = 0;
    int shared = 0;
    for (int m = 0; m < count; m++) {
        const GunChoice& c = choices[m];
        // A disabled template is never loaded, whatever its chance.
        if (c.disabled)
            continue;
        // Templates on the board without a chance of their own, except the waiting one, share what
        // is left of 100. With chances 30, 0, 0, 0, next = 1 and the last two present, the weights
        // are 30, 0, 35, 35.
        if (c.chance > 0 || m == next || !c.present)
            sum += c.chance;
        else
            shared++;
    }
    float factor = 1;
    // Chances above 100 in all are scaled down: 150 and 100 become 60 and 40, and nothing is left
    // to share.
    if (sum > 100) {
        factor = sum / 100;
        sum = 100;
    }
    // With every template counted there is nothing to share out.
    const float share = shared > 0 ? (100 - sum) / static_cast<float>(shared) : 0;
    for (int m = 0; m < count; m++) {
        const GunChoice& c = choices[m];
        float w = 0;
        if (!c.disabled)
            w = c.chance > 0 ? c.chance : (m == next || !c.present) ? 0 : share;
        weights[m] = w / factor;
    }
}

// Takes the first template whose running total exceeds roll. With weights 30, 0, 35, 35, roll 29
// gives 0, roll 30 gives 2 and roll 65 gives 3. If the total falls short, the first enabled
// template is used, and -1 means all are disabled.
int VoSceneBubbleShooter::pickWeighted(const GunChoice* choices, const float* weights, int count, int roll)
{
    float total = 0;
    for (int m = 0; m < count; m++) {
        total += weights[m];
        if (total > static_cast<float>(roll) && !choices[m].disabled)
            return m;
    }
    for (int m = 0; m < count; m++)
        if (!choices[m].disabled)
            return m;
    return -1;
}

// Moves the waiting template into the gun and draws a new waiting one. It does nothing while the
// gun is loaded, so extra calls are harmless.
void VoSceneBubbleShooter::loadGun()
{
    if (!places[0] || places[0]->visible || templates.count == 0)
        return;
    GunChoice choices[kMaxTemplates];
    float weights[kMaxTemplates];
    const int count = templates.count < kMaxTemplates ? templates.count : kMaxTemplates;
    for (int m = 0; m < count; m++) {
        choices[m].chance = templateProperty(m, kChance);
        choices[m].disabled = templateProperty(m, kGunshotDisable) != 0;
        choices[m].present = false;
    }
    // Only bubbles sitting in a field count as present; the type test keeps the index inside the
    // array.
    for (Field* f : fields)
        if (f->bubble && f->bubble->type < count)
            choices[f->bubble->type].present = true;
    chanceWeights(choices, count, next, weights);
    const int chosen = pickWeighted(choices, weights, count, std::rand() % 100);
    // The weights above were worked out with the old next, so the hand-over has to come after the
    // draw.
    current = next;
    next = chosen;
    if (current < 0)
        current = next;
    if (current < 0)
        return;  // nothing loadable: the gun stays empty
    placeImages.setElementImageFrom(places[0], templates[current]);
    if (next >= 0 && places[1])
        placeImages.setElementImageFrom(places[1], templates[next]);
    places[0]->visible = 1;
    // This figure exists only for the length of the event, to give the script something to look
    // at.
    Figure* shown = new Figure(this, current);
    shown->setX(places[0]->world.x);
    shown->setY(places[0]->world.y);
    raise(kOnGunAddFigure, shown, current);
    delete shown;
}

void VoSceneBubbleShooter::exchange()
{
    // No exchange during a flight or while either template is missing.
    if (!configured || bullet || current < 0 || next < 0 || !places[0] || !places[1])
        return;
    placeImages.setElementImageFrom(places[0], templates[next]);
    placeImages.setElementImageFrom(places[1], templates[current]);
    const int loaded = current;
    current = next;
    next = loaded;
    raise(kOnGunChangeFigure);
}

// ---- falling and the removal animation ----

void VoSceneBubbleShooter::moveFalling()
{
    const float speed = numberOr(dropSpeed, 20);
    for (int i = 0; i < falling.count;) {
        Figure* b = falling[i];
        // Only a bubble that stays advances i, since removeAt moves the next one into its slot.
        if (b->y < bottom - r) {
            b->setY(b->y + speed);
            i++;
            continue;
        }
        // Taken off the list before the event, so a reset by the script can't reach it and the
        // delete below remains the only one.
        falling.removeAt(i);
        const bool same = raise(kOnBubbleDroped, b, b->type);
        delete b;
        if (!same)
            return;
    }
}

void VoSceneBubbleShooter::animateRemoval()
{
    // With a burst element, three bubbles start on updates 1, 3 and 5, and the shrinking below
    // begins only when all have started. Without one, all are announced in a single update.
    if (pausePending) {
        pausePending = false;
        return;
    }
    NSceneElement* burst = elementOf(destroyingElement);
    for (int i = 0; i < removal.count; i++) {
        Figure* b = removal[i];
        if (b->resetFlag)
            continue;
        b->resetFlag = true;
        if (!raise(kOnDestroyed, b, b->type))
            return;
        if (burst) {
            VoFigure* child = new VoFigure(this, burst, b);
            child->setX(b->x);
            child->setY(b->y);
            b->addChild(child);
            b->mark = tick;
            // One bubble starts per update, with a pause tick between.
            pausePending = true;
            return;
        }
    }
    const bool had = removal.count > 0;
    for (int i = 0; i < removal.count;) {
        Figure* b = removal[i];
        // While a bubble shrinks, its mark is pushed 1000 ticks ahead, so it can't be deleted
        // early. It also outlives its last shrink step by that time.
        if (b->scaleX > 0 || b->scaleY > 0) {
            b->setScaleX(b->scaleX - 0.01f);
            b->setScaleY(b->scaleY - 0.01f);
            b->mark = tick + 1000;
        }
        // The animating flag lets each bubble lower busy only once, here or at its deletion.
        if (b->scaleX <= 0 && b->scaleY <= 0 && b->animating) {
            b->setAnimating(false);
            busy--;
        }
        if (b->mark < tick) {
            if (b->animating)
                busy--;
            removal.removeAt(i);
            delete b;
            continue;
        }
        i++;
    }
    // newRow refuses while busy is above 0, so a row that fell due during the removal gets its
    // chance now.
    if (had && removal.count == 0)
        newRowCheck();
}

// ---- rows ----

void VoSceneBubbleShooter::keepMinimumRows()
{
    const float m = numberOr(minimumRows, 0);
    // Also refuses NaN. A row outside the grid would make fieldAt return null in the loop below.
    if (!(m > 0) || m >= static_cast<float>(rows))
        return;
    // Rows count from 0, so a minimum of 3 looks at the fourth row and adds one row per call while
    // that is empty.
    const int row = static_cast<int>(m);
    for (int l = 0; l < columns; l++)
        if (fieldAt(row, l)->bubble)
            return;
    newRow();
}

void VoSceneBubbleShooter::newRowCheck()
{
    // 0 or no number turns the rule off. Shots are reset only in newRow, so a refused row stays
    // due and is tried again at the next check.
    const float after = numberOr(newBubblesAfter, 0);
    if (after != 0 && shots >= after)
        newRow();
}

void VoSceneBubbleShooter::newRow()
{
    if (!configured || busy > 0 || resetTime != 0 || rows < 1 || columns < 1)
        return;
    shots = 0;
    const float number = numberOr(combination, 0);
    if (!(number >= 0 && number < kLevelSlots) || !levels[static_cast<int>(number)])
        return;
    const Level* level = levels[static_cast<int>(number)];
    if (!raise(kOnNewRow))
        return;
    // The pattern is read upwards and wraps: with firstRow 5 and lastRow 20, row 5 is followed by
    // 20 and then 19.
    patternRow--;
    if (patternRow < level->firstRow)
        patternRow = level->lastRow;
    // The bottom row's places become the new top row. A bubble still there
    // keeps no field: it falls, or it would be drawn and hit, never removed.
    const int first = (rows - 1) * columns;
    NArray<Field*> taken;
    NArray<Figure*> dropped;
    for (int l = 0; l < columns; l++) {
        Field* f = fields[first + l];
        taken.append(f);
        if (Figure* b = f->bubble) {
            takeOffBoard(b);
            falling.append(b);
            dropped.append(b);
        }
    }
    // Runs from the end so that each field moves into a slot already copied; forwards, it would
    // overwrite rows not yet moved. Bubbles travel with their fields.
    for (int i = first - 1; i >= 0; i--) {
        Field* f = fields[i];
        f->row++;
        f->y += h;
        if (f->bubble)
            f->bubble->setY(f->y);
        fields[i + columns] = f;
    }
    // The new row lines up with the row two below it, so shifted and
    // unshifted rows keep alternating.
    for (int l = 0; l < columns; l++) {
        Field* f = taken[l];
        fields[l] = f;
        f->row = 0;
        f->column = l;
        f->y = top + r;
        f->x = shift ? left + d + static_cast<float>(l) * d : left + r + static_cast<float>(l) * d;
        f->outside = shift && l == columns - 1;
        // The level number is read afresh for each new row, so this level may not be the one
        // setUpLevel measured; cells outside it count as empty.
        const uint8_t v = l < level->width && patternRow < level->height ? level->at(l, patternRow) : kEmpty;
        if (v != kEmpty)
            placeBubble(v, f);
    }
    // Flipped only after the loop has used the old value. If shift was true, the new top row is
    // shifted, which buildFields' rule expresses as shift false.
    shift = !shift;
    // The events wait until the grid is whole again, and stop as soon as a handler has reset the
    // scene.
    for (Figure* b : dropped)
        if (!raise(kOnBubbleDrop, b, b->type))
            return;
    // Comes last because it searches from the new top row: bubbles no longer joined to it fall,
    // unless they are marked nodrop.
    dropCutOff();
}

void VoSceneBubbleShooter::updateFigures()
{
    if (bullet)
        bullet->update();
    for (NArray<Figure*>* list : {&board, &removal, &falling})
        for (Figure* f : *list)
            f->update();
}
