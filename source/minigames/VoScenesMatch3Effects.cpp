// The match-3 effects: the base record's finish and hand-over, the pointer
// list that queues them, the queueing rule, and the figure effects (move,
// shake, implode, expand, remove, bounce, change of type).

#include "VoScenesMatch3Effects.h"

#include "NSceneElement.h"

#include <cmath>
#include <initializer_list>

// ---- the list ----

VoScenesMatch3::PointerList::Node* VoScenesMatch3::PointerList::append(Effect* e)
{
    Node* n = new Node();
    n->item = e;
    n->prev = last;
    if (last)
        last->next = n;
    else
        first = n;
    last = n;
    count++;
    return n;
}

// Frees the node and leaves the effect alive; the walkers unlink first and then delete the effect
// themselves.
void VoScenesMatch3::PointerList::unlink(Node* n)
{
    if (!n)
        return;
    if (n->prev)
        n->prev->next = n->next;
    else
        first = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        last = n->prev;
    count--;
    delete n;
}

VoScenesMatch3::PointerList::Node* VoScenesMatch3::PointerList::find(const Effect* e) const
{
    for (Node* n = first; n; n = n->next)
        if (n->item == e)
            return n;
    return nullptr;
}

// The node of keep goes like the others, but the effect itself survives for the walk that is still
// running it.
void VoScenesMatch3::PointerList::deleteAll(const Effect* keep)
{
    // Detached first: an effect's destructor never reaches back into the list.
    Node* n = first;
    first = last = nullptr;
    count = 0;
    while (n) {
        Node* next = n->next;
        if (n->item != keep)
            delete n->item;
        delete n;
        n = next;
    }
}

// Drops the nodes and leaves the effects untouched, so whoever calls this must still have another
// hold on them.
void VoScenesMatch3::PointerList::clearNodes()
{
    Node* n = first;
    while (n) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    first = last = nullptr;
    count = 0;
}

// ---- the base record ----

VoScenesMatch3::Effect::~Effect()
{
    // An effect owns its follow-up until finish hands it to a figure's queue. Deleting an
    // unfinished effect therefore deletes the whole chain behind it.
    if (!handedOver)
        delete next;
    callbackCount = 0;
}

bool VoScenesMatch3::Effect::takesOver(int32_t k)
{
    return k == kMove || k == kImplode || k == kExpand || k == kPingPong;
}

void VoScenesMatch3::Effect::addCallback(EffectCallback c)
{
    if (c && callbackCount < kMaxCallbacks)
        callbacks[callbackCount++] = c;
}

// Returns the new follow-up and not this effect, so a->then(b)->then(c) runs a, b, c in turn.
// Setting a second follow-up deletes the first.
VoScenesMatch3::Effect* VoScenesMatch3::Effect::then(Effect* e)
{
    delete next;
    next = e;
    return e;
}

// Runs the callbacks, then moves the follow-up into the target's queue. Without a live target the
// follow-up stays owned here and is deleted with this effect.
void VoScenesMatch3::Effect::finish()
{
    const uint32_t generation = scene->boardGeneration;
    const int n = callbackCount;
    // Cleared before the loop, so a second finish would not run the callbacks again.
    callbackCount = 0;
    for (int i = 0; i < n; i++) {
        callbacks[i](scene, target);
        // A callback's event may have reset the board: the target is gone.
        if (scene->boardGeneration != generation)
            return;
    }
    if (!target || target->free || !next || handedOver)
        return;
    if (takesOver(next->kind))
        for (PointerList::Node* q = target->effects.first; q && q != target->effects.last; q = q->next)
            q->item->done = true;
    // The follow-up gets the target this effect ended with, whatever it was built with: a
    // thunderbolt's shrink goes to the figure then standing in the bolt's cell.
    next->target = target;
    target->effects.append(next);
    handedOver = true;
}

// Takes ownership of the effect, and deletes it at once when the figure is null or already free.
void VoScenesMatch3::queue(Effect* e, Figure* f)
{
    if (!e)
        return;
    if (!f || f->free) {
        delete e;
        return;
    }
    // The effects cut short are marked done rather than deleted, so the next walk still runs their
    // finish, with callbacks and follow-ups.
    if (Effect::takesOver(e->kind))
        for (PointerList::Node* q = f->effects.first; q; q = q->next)
            q->item->done = true;
    e->target = f;
    f->effects.append(e);
}

// ---- the kinds ----

VoScenesMatch3::EffectMove::EffectMove(VoScenesMatch3* owner, Figure* figure, float x, float y, float movingSpeed)
    : Effect(owner, figure, kMove), targetX(x), targetY(y), speed(movingSpeed)
{
    if (figure)
        figure->moving = true;
}

void VoScenesMatch3::EffectMove::step()
{
    Figure* f = target;
    const float dx = targetX - f->x, dy = targetY - f->y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (firstStep) {
        firstStep = false;
        // A cap of three times the steps the distance needs.
        const float total = d / speed * 3;
        // A speed of 0 makes the total infinite or NaN. The cap is then 0 and the figure is put on
        // its target in this same step. The range test also keeps the cast defined.
        totalSteps = std::isfinite(total) && total < 2.0e9f ? static_cast<int32_t>(total) : 0;
        stepCount = 0;
    }
    if (static_cast<int64_t>(stepCount) < totalSteps) {
        stepCount++;
        // Set again at each step, because a move that this one replaced clears the flag in its own
        // finish, earlier in the same walk.
        f->moving = true;
        // Snapping prevents an overshoot and a division by a zero distance. From 60 away at speed
        // 4, 14 steps leave 4, which is under 6, so the 15th lands exactly.
        if (speed * 1.5f > d) {
            f->x = targetX;
            f->y = targetY;
            done = true;
            return;
        }
        f->x += dx / d * speed;
        f->y += dy / d * speed;
    }
    if (static_cast<int64_t>(stepCount) >= totalSteps) {
        f->x = targetX;
        f->y = targetY;
        done = true;
    }
}

void VoScenesMatch3::EffectMove::finish()
{
    if (target) {
        target->moving = false;
        // tickCell takes this as a landing and then looks for a match or starts the bounce.
        target->arrived = true;
    }
    Effect::finish();
}

VoScenesMatch3::EffectShake::EffectShake(VoScenesMatch3* owner, Figure* figure, float amplitude, int swings)
    : Effect(owner, figure, kShake),
      stepSize(swings != 0 ? amplitude / static_cast<float>(swings) : 0),
      limit(2 * swings + 1),
      counter(swings)
{
}

// Walks one way until counter reaches limit, then spends a step on turning and shortens the next
// leg by one. Amplitude 10 with 2 swings gives steps of 5 and legs of 3, 4, 3 and 2, so the offset
// goes 15, -5, 10, 0 and ends where it began.
void VoScenesMatch3::EffectShake::step()
{
    if (limit > counter) {
        target->x += stepSize * direction;
        counter++;
        return;
    }
    counter = 0;
    direction = -direction;
    limit--;
    if (limit < 2)
        done = true;
}

// Each axis shrinks until it is at 0.1 or below, and the step that finds nothing left to shrink
// ends the effect. From scale 1 at speed 0.05 that takes about 18 shrinking steps.
void VoScenesMatch3::EffectImplode::step()
{
    Figure* f = target;
    bool shrank = false;
    if (f->scaleX > 0.1f) {
        f->scaleX = std::fmax(0.0f, f->scaleX - speed);
        shrank = true;
    }
    if (f->scaleY > 0.1f) {
        f->scaleY = std::fmax(0.0f, f->scaleY - speed);
        shrank = true;
    }
    if (!shrank)
        done = true;
}

// The sign of the speed decides which way a scale may go. A speed of 0, or a target lying the
// other way, changes nothing and ends the effect at once.
void VoScenesMatch3::EffectExpand::step()
{
    Figure* f = target;
    bool changed = false;
    for (float* s : {&f->scaleX, &f->scaleY}) {
        if (speed > 0 && *s < targetScale) {
            *s = std::fmin(targetScale, *s + speed);
            changed = true;
        } else if (speed < 0 && *s > targetScale) {
            *s = std::fmax(targetScale, *s + speed);
            changed = true;
        }
    }
    if (!changed)
        done = true;
}

void VoScenesMatch3::EffectRemoveFigure::finish()
{
    VoScenesMatch3* s = scene;
    Figure* f = target;
    const uint32_t generation = s->boardGeneration;
    // The event comes before the figure is freed, while its type and cell can still be passed to
    // the script. After a reset the figure no longer exists, so nothing more may touch it.
    if (f && !s->raise(kOnDestroyed, f))
        return;
    Effect::finish();
    if (s->boardGeneration != generation || !f || f->free)
        return;
    s->freeFigure(f);
}

void VoScenesMatch3::EffectPingPong::step()
{
    Figure* f = target;
    if (firstStep) {
        firstStep = false;
        rest = f->y;
        top = rest - kAmplitude;
    }
    // A move has taken the figure over and steers from wherever it is now, so y is not put back.
    if (f->moving) {
        done = true;
        return;
    }
    if (velocity > 0) {
        if (f->y > top) {
            f->y -= velocity;
            velocity -= 1;
        } else {
            velocity = 0;
            // Each jump brings the top 5 closer to the resting height. It starts 15 above, so the
            // third jump makes the two meet, which ends the effect with y set exactly to rest.
            top += 5;
        }
    } else if (f->y < rest) {
        f->y -= velocity;
        velocity -= 1;
    } else {
        velocity = kAmplitude;
    }
    if (rest <= top) {
        f->y = rest;
        done = true;
    }
}

void VoScenesMatch3::EffectChangeFigure::step()
{
    done = true;
    VoScenesMatch3* s = scene;
    Figure* f = target;
    if (newType < 0 || newType >= s->typeCount)
        return;
    // Raised while the figure still has its old type and flags, so the script is told what was
    // lost.
    if (!s->raise(kOnDestroyed, f) || f->free)
        return;
    const FigureType& t = s->figureTypes[newType];
    f->typeIndex = newType;
    f->colour = t.colour;
    f->flags = t.flags;
    // The size is taken over before the layers are bound, because bindLayer divides by it.
    if (NSceneElement* e = t.background) {
        f->width = (e->sx.isNumber() ? e->sx.number : 1) * e->baseWidth;
        f->height = (e->sy.isNumber() ? e->sy.number : 1) * e->baseHeight;
    }
    f->scaleX = f->scaleY = 1;
    s->bindLayer(&f->main, f, newType, 1);
    // The figure lives on as the new type, so it must be able to fall, match and be destroyed
    // again.
    f->destroying = false;
    f->arrived = false;
    if (t.foreground) {
        s->bindLayer(&f->foreground, f, newType, 2);
    } else {
        // Without this the old type's foreground would still be drawn over the new picture.
        f->foreground.element = nullptr;
        f->foreground.content = nullptr;
        f->foreground.visible = false;
    }
    if (f->flags & kSpecial)
        s->startTableShake();
}
