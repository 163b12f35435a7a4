// Particle emitters: the cycle (start delay, duration, loop restart), bursts
// within the budget, ageing, the spawn in the emitter area, the drawing of
// every particle as one quad of the shared batch, and the free lists.

#include "VoParticleSystemInstance.h"

#include "KGraphic.h"
#include "KRandomSource.h"
#include "NSceneElement.h"
#include "NTextParse.h"
#include "SinCosTables.h"
#include "VoEngine.h"
#include "VoParticleSystem.h"
#include "VoRenderable.h"
#include "VoScene.h"
#include "VoSceneServices.h"
#include "VoTexture.h"

#include <cmath>

namespace {
// A uniform draw in [0, 1): 24 bits, so the float never rounds up to 1.
float draw01()
{
    // The largest draw is 16777215 / 16777216, so a product with a range stays below its upper end
    // until float rounding.
    return static_cast<float>(KRandomSource::next32() >> 8) * (1.0f / 16777216.0f);
}

// A random whole number in [a, b]; worked in double and clamped, so the
// saturated tick counts of extreme files stay in the int range.
int32_t randomWhole(int32_t a, int32_t b)
{
    // The cast below cuts the fraction, so the extra 0.95 gives b a share of its own. For a = 2
    // and b = 4, v runs from 2 to just under 4.95 and yields 2, 3 or 4, with 4 slightly rarer than
    // the others.
    const double v = static_cast<double>(draw01()) * (static_cast<double>(b) - a + 0.95) + a;
    if (!(v > -2147483648.0))
        return INT32_MIN;
    // Converting a double outside the int range is undefined in C++, so both ends are caught
    // before the cast.
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// The table index of an angle: wrapped in floating point first, so a
// negative or huge angle still gives an index inside the tables.
int tableIndex(float degrees)
{
    // The factor 182.04445 is 65536 / 360: 90 degrees gives index 16384, and -90 becomes 270 and
    // gives 49152. A tiny negative angle can round up to exactly 360, which gives 65536, and the
    // mask brings that back to 0.
    float d = std::fmod(degrees, 360.0f);
    // fmod of an infinite or NaN angle is NaN, and casting that to int is undefined; such an angle
    // counts as 0.
    if (d != d)
        return 0;
    if (d < 0)
        d += 360.0f;
    return static_cast<int>(d * 182.04445f) & 0xFFFF;
}

// A range (a, b, c, d) at progress p: start s in [a, b] and end e in [c, d]
// from one draw, then s moved towards e.
float rangeAt(const float r[4], float p, float scale)
{
    // One draw serves both ends, so a value that starts high in its range also aims high. With r =
    // {10, 20, 30, 50}, u = 0.5, p = 0.5 and scale 1, s is 15, e is 40 and the result is 27.5.
    const float u = draw01();
    const float s = (r[0] + u * (r[1] - r[0])) * scale;
    const float e = (r[2] + u * (r[3] - r[2])) * scale;
    return s + (e - s) * p;
}

// The same with a seed kept by the particle instead of a new draw.
float rangeSeeded(const float r[4], float seed, float q)
{
    // With the seed fixed, the value changes smoothly as q grows. For r = {8, 16, 0, 4} and seed
    // 0.25, it goes from 10 at birth towards 1 and stands at 5.5 halfway.
    const float s = r[0] + seed * (r[1] - r[0]);
    const float e = r[2] + seed * (r[3] - r[2]);
    return s + (e - s) * q;
}

float num(const NValue& v)
{
    // A value that is not a number counts as 0, so an alpha of that kind makes what it scales
    // transparent.
    return v.isNumber() ? v.number : 0.0f;
}

// Position inside the rectangle's four bands; each draw is a new one.
void rectanglePoint(const VoParticleValues& d, float p, float sx, float sy, float* x, float* y)
{
    // iw and ih are the half sizes of the hole, ow and oh those of the outer edge, each moved from
    // its start value to its end value by the cycle progress p.
    float iw = (d.areaX[0] + (d.areaX[2] - d.areaX[0]) * p) * sx;
    float ow = (d.areaX[1] + (d.areaX[3] - d.areaX[1]) * p) * sx;
    float ih = (d.areaY[0] + (d.areaY[2] - d.areaY[0]) * p) * sy;
    float oh = (d.areaY[1] + (d.areaY[3] - d.areaY[1]) * p) * sy;
    if (iw < 0.1f)
        iw = 0.1f;
    if (ih < 0.1f)
        ih = 0.1f;
    // An outer edge inside the hole is pushed out to it, which keeps the band areas below from
    // going negative.
    if (ow < iw)
        ow = iw;
    if (oh < ih)
        oh = ih;
    // The four bands lie like a pinwheel around the hole without overlapping, and choosing one by
    // its area spreads the points evenly. With iw = 1, ow = 3, ih = 1 and oh = 2, w is 4 and h is
    // 6; together 2 * w + 2 * h = 20, the outer 24 less the hole's 4.
    const float w = (ow + iw) * (oh - ih);
    const float h = (ow - iw) * (oh + ih);
    const float r = draw01() * (2 * w + 2 * h);
    if (r < w) {
        *x = draw01() * (ow + iw) - ow;
        *y = draw01() * (oh - ih) - oh;
    } else if (r < 2 * w) {
        *x = ow - draw01() * (ow + iw);
        *y = oh - draw01() * (oh - ih);
    } else if (r < 2 * w + h) {
        *x = ow - draw01() * (ow - iw);
        *y = draw01() * (oh + ih) - oh;
    } else {
        *x = draw01() * (ow - iw) - ow;
        *y = oh - draw01() * (oh + ih);
    }
}
}  // namespace

// ---- the particle ----

bool VoParticle::spawn(VoParticleSystemInstance* instance)
{
    const VoParticleSystem* d = instance->definition();
    if (!d)
        return false;
    // The area follows the owner's scale when asked; the definition itself
    // is never changed.
    float sx = 1, sy = 1;
    if (d->scaleWithOwner && instance->owner) {
        sx = instance->owner->world.sx;
        sy = instance->owner->world.sy;
    }
    // The record may come from an earlier particle; clearing the mark makes draw() take the
    // owner's scale afresh.
    scaleCaptured = 0;
    lifetime = randomWhole(d->lifetimeMin, d->lifetimeMax);
    // Refusing these here lets update() divide by lifetime without a test.
    if (lifetime <= 0)
        return false;
    const float p = instance->progress;
    float x, y;
    // Shape 1 is an elliptical ring: the two radii are drawn separately between the inner and
    // outer values, then a random angle picks the place. Other shapes use the rectangle.
    if (d->areaShape == 1) {
        const float rx = rangeAt(d->areaX, p, sx);
        const float ry = rangeAt(d->areaY, p, sy);
        const int i = tableIndex(draw01() * 360.0f);
        x = cosTable[i] * rx;
        y = sinTable[i] * ry;
    } else {
        rectanglePoint(*d, p, sx, sy, &x, &y);
    }
    // The limits apply to the position relative to the emitter, before offsets and owner are
    // added. A refused particle is not tried again within its burst.
    if (std::fabs(x) >= instance->limitX || std::fabs(y) >= instance->limitY)
        return false;
    // The emitter's place is fixed into the particle at birth, so it stays behind when the emitter
    // moves. draw() leaves these same terms out in this mode.
    if (d->option(VoParticleValues::kWorldPositions)) {
        x += instance->emitterOffsetX;
        y += instance->emitterOffsetY;
        if (instance->owner) {
            x += instance->owner->world.x;
            y += instance->owner->world.y;
        }
    }
    startX = x;
    startY = y;
    // With the flag set, the angle comes from the emitter element with its sign turned; otherwise
    // it is drawn from the range at the present cycle progress.
    const float direction = d->directionFromOwner && instance->emitter ? -instance->emitter->world.angle
                                                                        : rangeAt(d->direction, p, 1);
    const float speed = rangeAt(d->speed, p, 1);
    const int i = tableIndex(direction);
    // Speed is in units per tick, because draw() multiplies the velocity by the age in ticks.
    velocityX = cosTable[i] * speed;
    velocityY = sinTable[i] * speed;
    // Size and rotation are worked out again on each draw; the kept seeds make them follow one
    // steady course instead of flickering.
    widthSeed = draw01();
    heightSeed = draw01();
    rotationSeed = draw01();
    age = 0;
    lifeProgress = 0;
    return true;
}

// ---- the instance ----

VoParticleSystem* VoParticleSystemInstance::definition() const
{
    // Looked up through the emitter on each call, so after end() has cleared the emitter there is
    // no definition and draw() does nothing.
    return emitter ? emitter->particleSystem : nullptr;
}

void VoParticleSystemInstance::start(NSceneElement* emitterElement, bool looping, VoScene* inScene,
                                     NSceneElement* ownerElement, float offsetX, float offsetY)
{
    // This must come before clear(), which can hand particles back only when pools is set.
    if (!pools)
        pools = &VoParticlePools::shared();
    emitter = emitterElement;
    loop = looping;
    scene = inScene;
    owner = ownerElement;
    startOffsetX = offsetX;
    startOffsetY = offsetY;
    visible = 1;
    running = 1;
    fading = 0;
    emitterOffsetX = emitterOffsetY = 0;
    limitX = limitY = kNoLimit;
    emissionFactor = 1.0f;
    clear();
    VoParticleSystem* d = definition();
    // With running 0 and the particles cleared, alive() is false, so an instance among the running
    // effects is collected at the next tick.
    if (!d) {
        running = 0;
        return;
    }
    // The delay is kept as a negative age that update() counts up. With a delay of 30, the
    // thirtieth update reaches 0 and may emit.
    age = -randomWhole(d->startDelayMin, d->startDelayMax);
    progress = 0;
    emissionCountdown = 0;
    // A budget of 0 or less means no limit, since emitBurst() counts down only from a positive
    // value.
    budgetLeft = d->budget;
    stopped = 0;
    opacityFactor = 1.0f;
    if (d->duration <= 0)
        running = 0;
}

// The order is cycle, emission, ageing. A new particle is aged in the tick of its birth, so it is
// first drawn at age 1, and one with a lifetime of 1 is gone before it can be drawn.
void VoParticleSystemInstance::update(int mode)
{
    if (!running)
        return;
    VoParticleSystem* d = definition();
    if (!d) {
        end();
        return;
    }
    // Holding the age at the top avoids signed overflow in an effect that runs very long.
    if (age < INT32_MAX)
        age++;
    if (age < 0)
        return;
    bool allowed = mode >= 2;
    // A definition reloaded to no duration has no cycle left to follow: it
    // stops and ends with its last particle instead of dividing by zero.
    if (d->duration <= 0) {
        stopped = 1;
        allowed = false;
    }
    // The cycle is held at its beginning while living particles still age below. A start delay has
    // already returned above, so this mode does not shorten it.
    if (mode <= 0) {
        age = 0;
        emissionCountdown = 0;
        allowed = false;
    } else if (d->duration > 0 && age >= d->duration) {
        // A looping effect is silent between duration and loopRestart. With 100 and 150 it may
        // emit up to age 99, pauses from 100 to 149 and wraps to 0 at 150; without looping it
        // stops at 100.
        if (!loop)
            stopped = 1;
        else if (age < d->loopRestart)
            allowed = false;
        else
            age = 0;
    }
    progress = d->duration > 0 ? static_cast<float>(age) / static_cast<float>(d->duration) : 0.0f;
    if (!stopped) {
        emissionCountdown--;
        if (emissionCountdown <= 0) {
            if (allowed) {
                // An interval of 5 gives a burst on every fifth tick; 0 and 1 both give one per
                // tick.
                emissionCountdown = randomWhole(d->emissionIntervalMin, d->emissionIntervalMax);
                emitBurst(d);
            } else {
                // Held at 0, the countdown does not run further down during a pause, and the first
                // tick that allows emission gets its burst at once.
                emissionCountdown = 0;
            }
        }
    }
    // Ageing in one pass that keeps the birth order of the survivors.
    int kept = 0;
    // Survivors move down over the gaps within the same array; kept is at most i, so no unread
    // entry is overwritten.
    for (int i = 0; i < particles.count; i++) {
        VoParticle* p = particles[i];
        p->age++;
        if (p->age < p->lifetime) {
            p->lifeProgress = static_cast<float>(p->age) / static_cast<float>(p->lifetime);
            particles[kept++] = p;
        } else {
            pools->giveBack(p);
        }
    }
    particles.count = kept;
    // An effect that is not stopped keeps running with no particles, since a later burst may
    // follow.
    if (particles.count == 0 && stopped)
        running = 0;
}

void VoParticleSystemInstance::emitBurst(VoParticleSystem* d)
{
    // With burstMin 2, burstMax 6 and a draw of 0.5 the burst is 4; an emissionFactor of 0.5 makes
    // it 2.
    int n = roundToInt((draw01() * (d->burstMax - d->burstMin) + d->burstMin) * emissionFactor);
    if (n > kBurstCap) {
        // The mark sits on the definition, so the message comes once for it and not once per
        // instance or burst.
        if (!d->burstCapLogged && theEngine)
            theEngine->log("Particles: a burst of %d in %s is cut to %d", n, d->name ? d->name : "", kBurstCap);
        d->burstCapLogged = 1;
        n = kBurstCap;
    }
    // stopped is tested per particle because the budget can run out inside a burst: with 10 left,
    // a burst of 15 ends after the tenth birth.
    for (int k = 0; k < n && !stopped; k++) {
        VoParticle* p = pools->takeParticle();
        if (!p->spawn(this)) {
            pools->giveBack(p);
            continue;
        }
        particles.append(p);
        // Only particles really born are charged to the budget. Reaching 0 ends emission, while
        // the living ones finish their lives.
        if (budgetLeft > 0 && --budgetLeft == 0)
            stopped = 1;
    }
}

void VoParticleSystemInstance::preEmit()
{
    VoParticleSystem* d = definition();
    if (!d)
        return;
    // After the longest lifetime, the first particles are dying as new ones come. A start delay
    // uses up part of these updates.
    int n = d->lifetimeMax;
    if (n > kPreEmitCap) {
        if (!d->preEmitCapLogged && theEngine)
            theEngine->log("Particles: pre-emit of %d ticks in %s is cut to %d", n, d->name ? d->name : "",
                           kPreEmitCap);
        d->preEmitCapLogged = 1;
        n = kPreEmitCap;
    }
    for (int i = 0; i < n; i++)
        update(2);
}

void VoParticleSystemInstance::clear()
{
    for (int i = 0; i < particles.count; i++)
        if (pools)
            pools->giveBack(particles[i]);
    particles.count = 0;
}

void VoParticleSystemInstance::end()
{
    // inUse stays set, so the user can still hand the instance back; giveBack() ignores one that
    // is not in use.
    clear();
    running = 0;
    stopped = 1;
    emitter = nullptr;
    owner = nullptr;
    scene = nullptr;
}

void VoParticleSystemInstance::draw(float opacity)
{
    VoParticleSystem* d = definition();
    VoRenderable* picture = emitter ? emitter->content : nullptr;
    if (!d || !picture || !theEngine || particles.count == 0)
        return;
    VoTexture* texture = picture->getTexture();
    if (!texture || !texture->picture)
        return;
    float rect[4] = {0, 0, 0, 0};
    picture->getSourceRect(0, rect, false);
    int32_t cycle = 0;
    // A still picture keeps the rectangle of time 0 for all quads. An animated one is asked again
    // for each particle's age, so each plays from its own birth.
    const bool animated = picture->getCycleTime(0, &cycle);
    theEngine->beginBatch(texture, picture->blendMode);
    KGraphic* g = texture->picture;

    const bool world = d->option(VoParticleValues::kWorldPositions);
    const bool square = d->option(VoParticleValues::kSquare);
    const bool ownerAlpha = d->option(VoParticleValues::kOwnerAlpha) && owner;
    const bool override = emitter->colourOverride != 0;
    float baseX = startOffsetX, baseY = startOffsetY;
    // In world mode the particles already contain these terms and would be moved twice. The start
    // offset is not added by spawn(), so it applies in both modes.
    if (!world) {
        baseX += emitterOffsetX;
        baseY += emitterOffsetY;
        if (owner) {
            baseX += owner->world.x;
            baseY += owner->world.y;
        }
    }
    const float alphaScale = opacityFactor * opacity * (ownerAlpha ? num(owner->alpha) : 1.0f);
    float corners[16];
    // Going from newest to oldest paints the oldest last, on top of the others.
    for (int i = particles.count - 1; i >= 0; i--) {
        VoParticle* p = particles[i];
        const float q = p->lifeProgress;
        const float t = static_cast<float>(p->age);
        // The place is computed from the age, not accumulated, so drawing twice in a tick moves
        // nothing. With velocity 2, acceleration 0.1 and t = 10, the shift is 20 + 5 = 25.
        const float x = baseX + p->startX + p->velocityX * t + d->accelerationX * t * t * 0.5f;
        const float y = baseY + p->startY + p->velocityY * t + d->accelerationY * t * t * 0.5f;
        // m and n are the full sides of the quad below, so a width of 64 in the definition gives a
        // quad 32 wide before the owner's scale.
        float m = rangeSeeded(d->width, p->widthSeed, q) * 0.5f;
        float n = square ? m : rangeSeeded(d->height, p->heightSeed, q) * 0.5f;
        if (d->scaleWithOwner && owner) {
            // With keepFirstScale the scale seen at the first draw holds for life; otherwise it is
            // read again on each draw.
            if (!p->scaleCaptured || !d->keepFirstScale) {
                p->ownerScaleX = owner->world.sx;
                p->ownerScaleY = owner->world.sy;
                p->scaleCaptured = 1;
            }
            m *= p->ownerScaleX;
            n *= p->ownerScaleY;
        }
        const int k = tableIndex(rangeSeeded(d->rotation, p->rotationSeed, q));
        const float c = cosTable[k], s = sinTable[k];
        float a = d->alpha[0] + (d->alpha[1] - d->alpha[0]) * q;
        // Both fades are fractions of the life. With fadeIn 0.2, q = 0.05 gives a quarter of the
        // alpha; with fadeOut 0.25, q = 0.9 gives 0.4 of it.
        if (d->fadeIn > q)
            a *= q / d->fadeIn;
        if (q > 1 - d->fadeOut && d->fadeOut > 0)
            a *= (1 - q) / d->fadeOut;
        // The override replaces the alpha too: neither the fades nor alphaScale enter this tint.
        if (override)
            g->setTint(emitter->overrideRed, emitter->overrideGreen, emitter->overrideBlue, num(emitter->baseAlpha));
        else
            g->setTint(d->red[0] + (d->red[1] - d->red[0]) * q, d->green[0] + (d->green[1] - d->green[0]) * q,
                       d->blue[0] + (d->blue[1] - d->blue[0]) * q, a * alphaScale);
        if (animated)
            picture->getSourceRect(p->age, rect, false);
        corners[0] = rect[0], corners[1] = rect[1];
        corners[2] = rect[2], corners[3] = rect[1];
        corners[4] = rect[2], corners[5] = rect[3];
        corners[6] = rect[0], corners[7] = rect[3];
        // x1, y1 is the top-left corner turned about the centre; the others follow along the width
        // axis (c, -s) and the height axis (s, c). At angle 0, a 40 by 20 quad at (100, 50) runs
        // from (80, 40) to (120, 60).
        const float x1 = x - c * m * 0.5f - s * n * 0.5f;
        const float y1 = y - c * n * 0.5f + s * m * 0.5f;
        corners[8] = x1, corners[9] = y1;
        corners[10] = x1 + c * m, corners[11] = y1 - s * m;
        corners[12] = corners[10] + s * n, corners[13] = corners[11] + c * n;
        corners[14] = x1 + s * n, corners[15] = y1 + c * n;
        texture->drawBatched(corners);
    }
    // The tint belongs to the picture, which others may draw too, so it goes back to plain white.
    g->setTint(1, 1, 1, 1);
    if (theEngine->batchPicture)
        theEngine->endBatch();
}

// ---- the free lists ----

VoParticlePools::VoParticlePools()
{
    runningEffects.setGrowBy(32);
    allInstances.setGrowBy(100);
}

VoParticlePools::~VoParticlePools()
{
    // The pools free every record in one sweep; nothing is returned first.
    runningEffects.count = 0;
    allInstances.count = 0;
}

void VoParticlePools::prefill(int instanceCount, int particleCount)
{
    // Taken all at once and then returned, so the pools really grow.
    VoParticleSystemInstance* instances = nullptr;
    for (int i = 0; i < instanceCount; i++) {
        VoParticleSystemInstance* in = takeInstance();
        in->nextFree = instances;
        instances = in;
    }
    while (instances) {
        VoParticleSystemInstance* next = instances->nextFree;
        instances->nextFree = nullptr;
        giveBack(instances);
        instances = next;
    }
    VoParticle* chain = nullptr;
    for (int i = 0; i < particleCount; i++) {
        VoParticle* p = takeParticle();
        p->nextFree = chain;
        chain = p;
    }
    while (chain) {
        // The link is read first, because giveBack() overwrites nextFree with the head of the free
        // list.
        VoParticle* next = chain->nextFree;
        giveBack(chain);
        chain = next;
    }
}

VoParticleSystemInstance* VoParticlePools::takeInstance()
{
    VoParticleSystemInstance* in = freeInstances;
    if (in) {
        freeInstances = in->nextFree;
    } else {
        in = instancePool.produce();
        // Added only when produced; a recycled instance is in this list already and would
        // otherwise stand in it twice.
        allInstances.append(in);
        producedInstances++;
    }
    in->nextFree = nullptr;
    in->pools = this;
    in->inUse = 1;
    in->running = 0;
    in->visible = 0;
    in->fading = 0;
    in->stopped = 0;
    in->emitter = in->owner = nullptr;
    in->scene = nullptr;
    return in;
}

VoParticle* VoParticlePools::takeParticle()
{
    VoParticle* p = freeParticles;
    if (p) {
        freeParticles = p->nextFree;
    } else {
        // Neither a new nor a recycled particle is set up here; spawn() must fill it before use.
        p = particlePool.produce();
        producedParticles++;
    }
    p->nextFree = nullptr;
    return p;
}

void VoParticlePools::giveBack(VoParticleSystemInstance* instance)
{
    // A second return would link the record into the free list twice, and two effects could then
    // receive the same one.
    if (!instance || !instance->inUse)
        return;
    // A running effect given back by its user leaves the list as well.
    for (int i = runningEffects.count - 1; i >= 0; i--)
        if (runningEffects[i] == instance)
            runningEffects.swapRemove(i);
    instance->clear();
    instance->running = 0;
    instance->visible = 0;
    instance->inUse = 0;
    instance->emitter = instance->owner = nullptr;
    instance->scene = nullptr;
    instance->nextFree = freeInstances;
    freeInstances = instance;
}

void VoParticlePools::giveBack(VoParticle* particle)
{
    if (!particle)
        return;
    // Particles carry no mark for being in use, so the caller must return each one once and drop
    // its pointer; a second return would make the list loop.
    particle->nextFree = freeParticles;
    freeParticles = particle;
}

void VoParticlePools::forgetElement(NSceneElement* element)
{
    if (!element)
        return;
    // This goes over all produced instances, since effects held by elements are not among the
    // running ones. end() leaves them in use, so their holder, or the next tick of the running
    // effects, still returns them.
    for (VoParticleSystemInstance* in : allInstances)
        if (in->inUse && (in->emitter == element || in->owner == element))
            in->end();
}

void VoParticlePools::updateRunningEffects()
{
    // Newest first; an ended one takes the last one's place, which has
    // already had its tick.
    for (int i = runningEffects.count - 1; i >= 0; i--) {
        VoParticleSystemInstance* in = runningEffects[i];
        in->update(2);
        if (in->alive())
            continue;
        runningEffects.swapRemove(i);
        giveBack(in);
    }
}

void VoParticlePools::clearRunningEffects()
{
    while (runningEffects.count > 0) {
        VoParticleSystemInstance* in = runningEffects[runningEffects.count - 1];
        runningEffects.count--;
        giveBack(in);
    }
}

void VoParticlePools::drawRunningEffects(VoScene* scene, float opacity)
{
    for (VoParticleSystemInstance* in : runningEffects)
        if (in->scene == scene && in->visible)
            in->draw(opacity);
}

VoParticlePools* VoParticlePools::of(NSceneElement* element)
{
    VoContent* content = element && element->scene ? element->scene->content : nullptr;
    // The shared pools serve when there is no content, no hook, or the hook gives null.
    if (content && VoSceneServices::particlePools)
        if (VoParticlePools* p = VoSceneServices::particlePools(content))
            return p;
    return &shared();
}

VoParticlePools& VoParticlePools::shared()
{
    static VoParticlePools pools;
    return pools;
}
