// Picking flights: a picked object flies on an arc into the inventory bar
// (type 1) or the journal (3), or a held item back into the bar (4). The
// item is counted on arrival; a landing glow follows in the bar, and a
// scene switch waits for both through the hold count.

#include "VoContent.h"

#include "KGraphic.h"
#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoInventoryIhoItem.h"
#include "VoParticleSystemInstance.h"
#include "VoPickingAnimation.h"
#include "VoRenderable.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneCamera.h"
#include "VoScriptRecords.h"
#include "VoTexture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
constexpr int32_t kGlowTicks = 79;
constexpr int32_t kKeepVisibleTicks = 200;

float numberOf(const NValue& v)
{
    return v.isNumber() ? v.number : 0;
}

// The "_NN" number at the end of a name, 0 without one.
int32_t partNumber(const char* name)
{
    // Only digits may follow the last underscore: "vase_07" gives 7, while "vase", "vase_" and
    // "vase_a3" give 0. The limit is tested before each multiplication, so the result never
    // exceeds 1000009 and cannot overflow.
    const char* u = name ? std::strrchr(name, '_') : nullptr;
    if (!u || !u[1])
        return 0;
    int32_t n = 0;
    for (const char* p = u + 1; *p; p++) {
        if (!std::isdigit(static_cast<unsigned char>(*p)) || n > 100000)
            return 0;
        n = n * 10 + (*p - '0');
    }
    return n;
}

// The centre of the slot an item flies to.
void slotCentre(const VoInventoryItem* item, float* x, float* y)
{
    *x = item->homeRect[0] + item->rect[2] * 0.5f;
    *y = item->homeRect[1] + item->rect[3] * 0.5f;
}

float lerp(float from, float to, float t)
{
    return (to - from) * t + from;
}

// Runs from 0 at the start to 1 at the landing; the clamp keeps a late tick from carrying the
// picture past its target.
float flightProgress(const VoPickingAnimation* r)
{
    return r->length > 0 ? std::min(1.0f, static_cast<float>(r->tick) / static_cast<float>(r->length)) : 1.0f;
}

// Where the flown picture is drawn at t: on an arc whose top, half-way, is
// 100 units above the straight path.
void flightPoint(const VoPickingAnimation* r, float t, float* x, float* y)
{
    *x = lerp(r->startX, r->targetX, t);
    *y = lerp(r->startY, r->targetY, t) - (t - t * t) * 400;
}

void placeEffect(VoParticleSystemInstance* in, float x, float y)
{
    if (!in)
        return;
    in->emitterOffsetX = x;
    in->emitterOffsetY = y;
}

VoInventoryIhoItem* silhouetteItem(VoInventoryItem* item)
{
    return item && item->kind == 2 ? dynamic_cast<VoInventoryIhoItem*>(item) : nullptr;
}
}  // namespace

// Takes a record, reserves the item's place and sets up the flight by type. When there is nothing
// to fly, the record is finished on the spot, so the item is still counted and the signal still
// raised. Such a record stays in pickings with type 0 until updatePickingAnimations recycles it.
void VoContent::startPickingAnimation(int type, NSceneElement* element, VoInventoryItem* item, VoScriptSignal* signal)
{
    if (!pickingPool)
        pickingPool = new NProducer<VoPickingAnimation>();
    VoPickingAnimation* r =
        freePickings.count > 0 ? freePickings.removeAt(freePickings.count - 1) : pickingPool->produce();
    r->reset();
    pickings.append(r);
    r->type = type;
    r->item = item;
    r->signal = signal;
    // A zero length would never reach "at the length": at least one tick.
    r->length = std::max<int32_t>(1, inventorySettings.pickingTicks);
    if (item && !item->isUsed()) {
        item->flightCount++;
        if (type != 4)
            addToInventoryBar(item);
        lastPickedItem = item;
    } else if (item) {
        // Marked as given beforehand, so the landing does not count an already used item again.
        r->given = true;
    }
    // The layout comes after the item has joined the bar and before slotCentre and the sizes below
    // read its rectangles.
    if (item)
        item->layoutInBar();

    if (type == 1 || type == 3) {
        VoRenderable* own = element ? element->content : nullptr;
        VoTexture* picture = own ? own->getTexture() : nullptr;
        if (!picture) {
            finishPickingAnimation(r);
            return;
        }
        // A partner in the same scene can supply the flying picture: "vase" flies with the texture
        // of "vase_picked" if that element has one, else with its own.
        if (element->scene && element->name) {
            char name[300];
            std::snprintf(name, sizeof name, "%s_picked", element->name);
            NSceneElement* partner = element->scene->findElement(name);
            if (partner && partner->content && partner->content->getTexture())
                picture = partner->content->getTexture();
        }
        r->picture = picture;
        // Paired with the release in finishPickingAnimation; the record holds the texture for as
        // long as it may draw it.
        if (engine && engine->resources)
            engine->resources->acquire(picture);
        r->sourcePart = partNumber(element->name);
        r->sourceName = element->name;
        VoInventoryIhoItem* silhouette = silhouetteItem(item);
        if (silhouette && !item->isUsed())
            silhouette->markFlying(element->name, true);
        // The element's position is in scene coordinates, but the flight is drawn in the view, so
        // the camera converts it once here. Later camera movement does not shift the starting
        // point.
        float x = numberOf(element->absX), y = numberOf(element->absY);
        if (element->scene && element->scene->camera)
            element->scene->camera->sceneToView(&x, &y);
        r->startX = x;
        r->startY = y;
        r->startW = element->baseWidth;
        r->startH = element->baseHeight;
        // A piece leaves at the size of the silhouette it fills.
        if (silhouette && item->rect[2] > 0 && item->rect[3] > 0) {
            r->startW = item->rect[2];
            r->startH = item->rect[3];
        }
        r->startPivotX = element->world.cx;
        r->startPivotY = element->world.cy;
        r->startAngle = element->world.angle;
        r->targetAngle = r->startAngle;
        // Anything else, including a type 1 pick without an item, flies to the journal's position.
        // Only type 3 tells the bar script about a diary pick.
        if (type == 1 && item) {
            slotCentre(item, &r->targetX, &r->targetY);
            r->targetW = item->rect[2];
            r->targetH = item->rect[3];
        } else {
            r->targetX = inventorySettings.journalX;
            r->targetY = inventorySettings.journalY;
            r->targetW = 60;
            r->targetH = 60;
            if (type == 3)
                callBarFunction(kOnDiaryPicked, nullptr);
        }
        r->phase = 1;
        // The sparkles start at the object, in the HUD's space, and follow
        // the flight.
        r->objectFound = startHeldEffect("object_found", false, hudScene, nullptr, 0, 0);
        r->objectFound2 = startHeldEffect("object_found2", false, hudScene, nullptr, 0, 0);
        placeEffect(r->objectFound, r->startX, r->startY);
        placeEffect(r->objectFound2, r->startX, r->startY);
        if (silhouette)
            r->startPickEffect = startContentEffect("iho_start_pick", false, hudScene, nullptr, x, y);
        // The hold is not raised once and lowered at the end: updatePickingAnimations adds to it
        // again on each tick of the flight and the glow.
        holdCount++;
        return;
    }
    // A returned item starts at the pointer and keeps its slot size all the way, without sparkles.
    if (type == 4 && item) {
        r->picture = item->icon;
        if (r->picture && engine && engine->resources)
            engine->resources->acquire(r->picture);
        r->startX = pointer.x;
        r->startY = pointer.y;
        r->startW = r->targetW = item->rect[2];
        r->startH = r->targetH = item->rect[3];
        slotCentre(item, &r->targetX, &r->targetY);
        r->phase = 1;
        return;
    }
    finishPickingAnimation(r);
}

// Advances the flights by one tick. Phase 1 is the flight; type 1 then delivers and goes on to
// phase 2, the glow, while the other types finish on landing. Finished records are recycled in the
// same pass.
void VoContent::updatePickingAnimations()
{
    for (int i = 0; i < pickings.count; i++) {
        VoPickingAnimation* r = pickings[i];
        // Read again each tick, so the flight follows its slot if the bar moves under it.
        if (r->type == 1 && r->item) {
            slotCentre(r->item, &r->targetX, &r->targetY);
            r->targetW = r->item->rect[2];
            r->targetH = r->item->rect[3];
        }
        if (r->phase == 1) {
            r->tick++;
            if (r->tick < r->length) {
                // The last five ticks before landing wind the effects down: with a length of 50
                // this covers ticks 45 to 49, and tick 50 lands.
                if (r->tick >= r->length - 5) {
                    r->emission = 1;
                    VoParticleSystemInstance::stopHeld(r->startPickEffect);
                }
                holdCount++;
            } else if (r->type == 1) {
                if (r->signal)
                    r->signal->raisePending = 1;
                // Delivered at the landing, not after the glow. finishPickingAnimation calls this
                // again later, and the delivered flag makes that second call do nothing.
                deliverPickingAnimation(r);
                r->phase = 2;
                r->tick = 0;
                r->length = kGlowTicks;
                if (r->item) {
                    float x, y;
                    slotCentre(r->item, &x, &y);
                    if (pickupBack) {
                        pickupBack->x.setNumber(x);
                        pickupBack->y.setNumber(y);
                        // The negative time delays the back glow: phase 2 shows it only once its
                        // time has reached 0, while the front glow is visible at once. All flights
                        // share this one pair of elements, so a new landing moves it to its own
                        // slot.
                        pickupBack->time = -25;
                    }
                    if (pickupFront) {
                        pickupFront->x.setNumber(x);
                        pickupFront->y.setNumber(y);
                        pickupFront->time = 0;
                        pickupFront->visible = 1;
                    }
                }
                holdCount++;
            } else {
                finishPickingAnimation(r);
            }
        } else if (r->phase == 2) {
            r->tick++;
            if (r->tick < kGlowTicks) {
                if (pickupBack && pickupBack->time >= 0)
                    pickupBack->visible = 1;
                holdCount++;
            } else {
                finishPickingAnimation(r);
            }
        }
        stepFlightEffects(r);
        // A finished record stays until its sparkles have died out.
        if (r->type == 0 && !r->objectFound) {
            // Only objectFound is waited for; if objectFound2 is still alive, it is cut off here.
            releaseFlightEffects(r);
            pickings.swapRemove(i);
            freePickings.append(r);
            // The removal puts another record at this index, so the index is visited again;
            // otherwise that record would miss a tick.
            i--;
        }
    }
}

void VoContent::stepFlightEffects(VoPickingAnimation* r)
{
    // Past the flight the emitters keep their last position, and the remaining sparkles die out
    // there.
    if (r->phase == 1) {
        float x, y;
        flightPoint(r, flightProgress(r), &x, &y);
        placeEffect(r->objectFound, x, y);
        placeEffect(r->objectFound2, x, y);
    }
    // Goes through the addresses of the fields so that a returned instance is also cleared in the
    // record. A pointer left behind would be given back a second time by releaseFlightEffects.
    for (VoParticleSystemInstance** held : {&r->objectFound, &r->objectFound2}) {
        VoParticleSystemInstance* in = *held;
        if (!in)
            continue;
        if (in->alive()) {
            in->update(r->emission);
        } else {
            particles.giveBack(in);
            *held = nullptr;
        }
    }
}

void VoContent::releaseFlightEffects(VoPickingAnimation* r)
{
    for (VoParticleSystemInstance** held : {&r->objectFound, &r->objectFound2}) {
        if (*held)
            particles.giveBack(*held);
        *held = nullptr;
    }
}

// Hands over what the flight carried: the piece or count, the landing glow and the signal. It
// needs the record's type, item and source name, so it has to run before finishPickingAnimation
// clears the first two.
void VoContent::deliverPickingAnimation(VoPickingAnimation* r)
{
    if (r->delivered)
        return;
    VoInventoryItem* item = r->item;
    if (item && !r->given && r->type != 4) {
        // The part number was read at the start: the element may be gone.
        if (VoInventoryIhoItem* silhouette = silhouetteItem(item))
            silhouette->pieceFound(r->sourceName);
        else
            item->take(1, r->sourcePart);
        r->given = true;
    }
    if (item && !r->countReturned) {
        item->flightCount--;
        if (VoInventoryIhoItem* silhouette = silhouetteItem(item))
            silhouette->markFlying(r->sourceName, false);
        r->countReturned = true;
    }
    r->emission = 1;
    // The landed item glows in its slot for as long as the scene lasts.
    if (item && r->type != 4) {
        float x, y;
        slotCentre(item, &x, &y);
        // Goes on the running list and not into the record, so it outlives the flight's recycling.
        startContentEffect("item_in_inventory", true, hudScene, nullptr, x, y);
    }
    VoParticleSystemInstance::stopHeld(r->startPickEffect);
    if (r->signal) {
        r->signal->raisePending = 1;
        r->signal = nullptr;
    }
    r->delivered = true;
}

// Ends a flight at any stage, delivering it first if it has not landed. Type 0 marks a finished
// record, and the test for it keeps the picture from being released twice.
void VoContent::finishPickingAnimation(VoPickingAnimation* r)
{
    if (r->type == 0)
        return;
    if (r->picture && engine && engine->resources)
        engine->resources->release(r->picture);
    r->picture = nullptr;
    deliverPickingAnimation(r);
    r->phase = 0;
    if (r->item)
        keepVisible = kKeepVisibleTicks;
    for (NSceneElement* e : {pickupBack, pickupFront})
        if (e)
            e->visible = 0;
    r->type = 0;
    r->item = nullptr;
    r->tick = 0;
}

// Type 0 records are skipped because they only wait for their sparkles. The search does not stop
// at the first match, since a later record may be the type 4 flight that sets backToBar. The
// pointer must not be null.
bool VoContent::hasFlightTo(const VoInventoryItem* item, bool* backToBar) const
{
    bool found = false;
    *backToBar = false;
    for (const VoPickingAnimation* r : pickings) {
        if (r->item != item || r->type == 0)
            continue;
        found = true;
        if (r->type == 4)
            *backToBar = true;
    }
    return found;
}

// Flights are finished, not dropped, so an item still in the air is counted and its signal raised.
// Unlike the per-tick update, this does not wait for sparkles to die out.
void VoContent::clearTransientEffects()
{
    while (pickings.count > 0) {
        VoPickingAnimation* r = pickings[pickings.count - 1];
        finishPickingAnimation(r);
        releaseFlightEffects(r);
        pickings.count--;
        freePickings.append(r);
    }
    // Has to follow the loop: finishing a flight may start a landing glow on the running list,
    // which would otherwise survive the clearing.
    particles.clearRunningEffects();
    if (engine && engine->resources)
        engine->resources->stopAllSounds();
}

void VoContent::drawPickingAnimations()
{
    for (const VoPickingAnimation* r : pickings) {
        // Drawn before the phase test below, so sparkles stay visible after the landing and on
        // finished records.
        for (VoParticleSystemInstance* in : {r->objectFound, r->objectFound2})
            if (in && in->alive())
                in->draw(1.0f);
        VoTexture* picture = r->picture;
        // A silhouette object flies as its pieces, with or without an icon.
        VoInventoryIhoItem* silhouette = silhouetteItem(r->item);
        if (r->phase != 1 || (!silhouette && (!picture || !picture->picture)) || !theEngine)
            continue;
        const float t = flightProgress(r);
        const float arc = t - t * t;
        NQuadTransform q;
        flightPoint(r, t, &q.x, &q.y);
        // Only the longer side is interpolated; the other follows from the starting proportions,
        // so the picture is not distorted. From 200 by 100 towards 50 by 50, half-way gives 125 by
        // 62.5, and the end is 50 by 25.
        if (r->startW > r->startH) {
            q.w = lerp(r->startW, r->targetW, t);
            q.h = r->startW > 0 ? q.w * r->startH / r->startW : 0;
        } else {
            q.h = lerp(r->startH, r->targetH, t);
            q.w = r->startH > 0 ? q.h * r->startW / r->startH : 0;
        }
        // The arc term peaks at 0.25 half-way, so the picture swells to twice its size there and
        // is back to normal at the landing. A returned item does not swell.
        if (r->type != 4) {
            q.w *= 1 + 4 * arc;
            q.h *= 1 + 4 * arc;
        }
        // Pivot and angle ease out, running ahead of the position: at t 0.5 they have covered 0.75
        // of their change.
        const float e = 2 * t - t * t;
        q.cx = lerp(r->startPivotX, r->targetPivotX, e);
        q.cy = lerp(r->startPivotY, r->targetPivotY, e);
        q.angle = lerp(r->startAngle, r->targetAngle, e);
        // Type 1 stays opaque because it lands in its slot. The others are opaque up to t 0.85 and
        // then fade to nothing: t 0.94 gives 0.4.
        const float a = r->type == 1 ? 1.0f : std::clamp((1 - t) * 6.6666665f, 0.0f, 1.0f);
        if (silhouette) {
            // The object so far, upright: found pieces and those on their way.
            q.angle = 0;
            silhouette->drawPieces(q, a, true);
            continue;
        }
        float corners[8];
        q.getCorners(corners);
        const float w = picture->width > 0 ? picture->width : picture->picture->pixelWidth();
        const float h = picture->height > 0 ? picture->height : picture->picture->pixelHeight();
        // Four corners in the picture's own units, clockwise from the top left, then the four
        // screen corners they map to.
        const float quad[16] = {0, 0, w, 0, w, h, 0, h, corners[0], corners[1], corners[2], corners[3],
                                corners[4], corners[5], corners[6], corners[7]};
        theEngine->beginBatch(picture, 0);
        picture->picture->setTint(1, 1, 1, a);
        picture->drawBatched(quad);
        // The tint belongs to the shared picture, so it is put back to keep this flight's alpha
        // out of its other uses.
        picture->picture->setTint(1, 1, 1, 1);
    }
    if (theEngine)
        theEngine->endBatch();
}
