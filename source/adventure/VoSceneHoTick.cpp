// The hidden-object scene's tick: the flight of each found object (two
// disappearances), the strike-outs that count a find as done, the refill of
// the visible slots, and completion (iterations, the riddle's reward, the end).

#include "VoSceneHo.h"

#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoSceneServices.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// The sparkle test in flyType1 uses the same limit as a plain 12, so the two must change together.
constexpr int kVisibleSlots = 12;
constexpr float kFadeOutTicks = 20;

bool isOne(const NValue* v)
{
    return v && v->isNumber() && v->number == 1.0f;
}

// sin(w) / w with its limit 1 at 0, so a size never becomes NaN.
float sinc(float w)
{
    return w == 0.0f ? 1.0f : std::sin(w) / w;
}

// The world size this tick, scaled by this tick's factor; "w" and "h" are
// recomputed from the base size every tick, so nothing accumulates.
void scaleSize(NSceneElement* e, float factor)
{
    e->world.w *= factor;
    e->world.h *= factor;
    e->worldW.setNumber(e->world.w);
    e->worldH.setNumber(e->world.h);
}
}  // namespace

// The steps depend on their order: a flight that lands sets strikePending, the strike-out pass
// picks that up in the same tick, and checkCompletion then sees the new counts. Below tick 3 only
// the base update runs.
void VoSceneHo::update()
{
    VoScene::update();
    if (tick < 3)
        return;
    attachListDrawer();
    updateSilhouetteSwitch();
    silhouetteMode = isOne(isSilhouette);
    if (silhouetteMode)
        updateSilhouetteBar();
    else
        layoutItemList();
    updateFoundAnimations();
    updateStrikeOuts();
    checkCompletion();
}

// ---- flights ----

void VoSceneHo::landFlight(NSceneElement* e, NSceneElement* partner, VoSceneElementHoInfo* flight)
{
    for (VoParticleSystemInstance*& d : e->hoInfo->dissolveEffects)
        VoParticleSystemInstance::stopHeld(d);
    partner->depthOverride = 0;
    partner->z.setNumber(e->savedDepth);
    partner->visible = 0;
    // Trading flying for strikePending hands the find from updateFoundAnimations to
    // updateStrikeOuts, since each of them looks at one of the two flags.
    flight->flying = false;
    flight->strikePending = true;
}

void VoSceneHo::flyType2(NSceneElement* e, NSceneElement* partner, VoSceneElementHoInfo* flight)
{
    const int c = ++flight->animCounter;
    flight->disappearType = 2;
    // A fully opaque partner takes over the picture, so the element can go. An element that is its
    // own partner must stay visible for the flight to show.
    if (partner != e && partner->alpha.isNumber() && partner->alpha.number == 1.0f)
        e->visible = 0;
    // The counter climbs from negative values to 0. The size stays at 1 up to -50, rises to 1.3 at
    // -30 and falls to 0.3 at 0; at -40 it is 10 * 0.05 * 0.3 + 1 = 1.15.
    float a = 1.0f;
    if (c > -30)
        a = 1.3f - float(c + 30) * 0.0333333f;
    else if (c > -50)
        a = float(c + 50) * 0.05f * 0.3f + 1.0f;
    scaleSize(partner, a);
    // Tested for equality after the increment, so the effects start once, and only if the counter
    // began at -70 or lower.
    if (c == -69)
        startDissolveEffects(e->hoInfo, partner);
    if (c >= 0)
        landFlight(e, partner, flight);
}

void VoSceneHo::flyType1(NSceneElement* e, VoSceneElementHoInfo* r, NSceneElement* partner,
                         VoSceneElementHoInfo* flight)
{
    const int c = ++flight->animCounter;
    flight->disappearType = 1;
    const float w = float(c + 70) * disappearPhase + disappearMinX;
    float a = (sinc(w) + 0.22f) * disappearScale + 1.0f;
    if (w >= disappearClampStart) {
        // Past the clamp start the curve is blended into b, its value at that point. f is 1 right
        // there, so the size does not jump; at f = 0.75 three quarters of a - b remain, and at 0
        // the size rests at b.
        const float b = (sinc(disappearClampStart) + 0.22f) * disappearScale + 1.0f;
        const float f = std::max(0.0f, 1.0f - (w - disappearClampStart) * disappearClampFactor);
        a = (a - b) * f + b;
    }
    scaleSize(partner, a);
    // The element itself fades while its partner shows it found.
    if (partner != e && partner->alpha.isNumber() && partner->alpha.number == 1.0f && e->visible &&
        !(e->fadeLength > 0 && !e->fadeIn))
        e->startFade(false, int(kFadeOutTicks), true, nullptr);

    float corners[8];
    partner->world.getCorners(corners);
    flight->boxLeft = std::min({corners[0], corners[2], corners[4], corners[6]});
    flight->boxRight = std::max({corners[0], corners[2], corners[4], corners[6]});
    flight->boxTop = std::min({corners[1], corners[3], corners[5], corners[7]});
    flight->boxBottom = std::max({corners[1], corners[3], corners[5], corners[7]});
    if (c == 0)
        startDissolveEffects(e->hoInfo, nullptr);
    if (c < 0)
        return;
    const float speed =
        disappearSpeedCell && disappearSpeedCell->isNumber() ? disappearSpeedCell->number : disappearSpeed;
    // Progress is a distance, compared with the width of the bounding box. For an unrotated
    // partner 200 wide and speed 1, a counter of 50 gives 100 and the flight lands at about 100;
    // speed 2 halves that.
    flight->dissolveProgress = float(c) * 0.01f * speed * partner->world.w;
    followDissolveEdge(e->hoInfo, flight);
    if (flight->dissolveProgress < flight->boxRight - flight->boxLeft)
        return;
    landFlight(e, partner, flight);
    // The strike-out's sparkle starts in the HUD at the item's list cell.
    VoParticleSystemInstance::stopHeld(r->strikeEffect);
    VoSceneHOItem* item = r->item;
    if (item && item->slot < 12 && content)
        r->strikeEffect = content->startContentEffect("ho_found", false, content->hudScene, nullptr,
                                                      item->x - item->cellWidth * 0.5f + 10, item->y);
}

void VoSceneHo::updateFoundAnimations()
{
    for (NSceneElement* e : recordElements) {
        VoSceneElementHoInfo* r = e->hoInfo;
        if (!r || !r->item)
            continue;
        // Flight state is kept on the partner's record, found state on the element's own. Without
        // a partner both are the same record.
        NSceneElement* partner = r->partner ? r->partner : e;
        VoSceneElementHoInfo* flight = partner->hoInfo;
        if (!flight || !flight->flying)
            continue;
        if (disappearType == 2)
            flyType2(e, partner, flight);
        else
            flyType1(e, r, partner, flight);
    }
}

// ---- strike-outs ----

void VoSceneHo::updateStrikeOuts()
{
    const bool riddleSingle = items.count == 1 && isOne(riddleCell);
    const float speed = strikeSpeedCell && strikeSpeedCell->isNumber() ? strikeSpeedCell->number : 2.0f;
    // The list drawer ends a strike-out once its line has passed the name;
    // a list nobody draws (no HUD, "#no_hud") would wait for ever.
    const bool drawerLive = listDrawerLive();
    for (NSceneElement* e : recordElements) {
        VoSceneElementHoInfo* r = e->hoInfo;
        if (!r || !r->item)
            continue;
        NSceneElement* partner = r->partner ? r->partner : e;
        VoSceneElementHoInfo* flight = partner->hoInfo;
        if (!flight || !flight->strikePending)
            continue;
        if (!drawerLive)
            r->strikeProgress = -1;
        VoSceneHOItem* item = r->item;
        if (!riddleSingle && r->strikeProgress >= 0) {
            r->strikeProgress += speed;
            item->nameAlpha = 1;
            continue;
        }
        VoParticleSystemInstance::stopHeld(r->strikeEffect);
        // Only a set strikePending lets a record get this far, so clearing it makes doneCount rise
        // once per landed flight.
        flight->strikePending = false;
        r->found = true;
        // Zero means not numbered yet: the first find gets 1, the next 2. A record that already
        // has a number does not raise foundCount again.
        if (r->foundOrder == 0)
            r->foundOrder = ++item->foundCount;
        item->doneCount++;
        if (item->doneCount == item->elements.count)
            item->nameAlpha = 0;
    }

    // A finished name in the first twelve gives its slot to the next
    // unfinished item beyond them.
    if (items.count <= kVisibleSlots)
        return;
    for (int i = 0; i < kVisibleSlots; i++) {
        if (items[i]->doneCount != items[i]->elements.count)
            continue;
        for (int j = kVisibleSlots; j < items.count; j++) {
            if (items[j]->doneCount == items[j]->elements.count)
                continue;
            // The finished item is swapped back, not removed, because checkCompletion still counts
            // it. With 14 items, a finished index 3 trades with 12, or with 13 if 12 is finished
            // too. Both positions changed, so both need assignSlot.
            VoSceneHOItem* done = items[i];
            items.setAt(i, items[j]);
            items.setAt(j, done);
            items[i]->assignSlot(i, kVisibleSlots);
            done->assignSlot(j, kVisibleSlots);
            break;
        }
    }
}

// ---- completion ----

// The riddle solved, its reward becomes the only item; false when there is
// nothing to switch to.
bool VoSceneHo::activateReward()
{
    const char* reward = rewardCell && rewardCell->isString() && rewardCell->string && rewardCell->string[0]
                             ? rewardCell->string
                             : nullptr;
    NSceneElement* e = reward ? findElement(reward) : nullptr;
    // An item that already bears the reward's name means the switch was made before; returning
    // false then lets checkCompletion go on towards the end.
    if (!e || findItem(reward))
        return false;
    for (NSceneElement* other : recordElements)
        if (other && other->hoInfo)
            other->hoInfo->reset(other, screenWidth, screenHeight);
    // The reset above let go of every item; none is pointed at any more.
    for (VoSceneHOItem* item : items)
        delete item;
    items.count = 0;
    clearParticleEffects();

    VoSceneHOItem* item = new VoSceneHOItem();
    item->scene = this;
    std::snprintf(item->name, sizeof item->name, "%s", reward);
    items.append(item);
    item->assignSlot(0, 1);
    VoSceneElementHoInfo* r = recordFor(e);
    r->found = false;
    char formed[320];
    std::snprintf(formed, sizeof formed, "picked_%s", e->name);
    NSceneElement* partner = findElement(formed);
    r->partner = partner ? partner : e;
    // Flags left from an earlier flight of this partner would send the new item straight into the
    // flight or strike-out loop.
    if (VoSceneElementHoInfo* flight = r->partner->hoInfo) {
        flight->flying = false;
        flight->strikePending = false;
    }
    endParticleEffects(r);
    item->elements.append(e);
    r->item = item;
    r->usedBefore = true;
    if (r->target && r->target->hoInfo)
        r->target->hoInfo->placed = e;
    if (VoScriptFunction* f = script ? script->findFunction("ho_riddle_activated") : nullptr)
        f->call(true, nullptr);
    return true;
}

void VoSceneHo::checkCompletion()
{
    if (!active)
        return;
    // An item is found when foundCount is full, but done only when its strike-outs have ended as
    // well. An empty list leaves both flags true and so counts as complete.
    bool allFound = true, allDone = true;
    for (VoSceneHOItem* item : items) {
        if (item->foundCount != item->elements.count) {
            allFound = false;
            item->nameAlpha = 1;
        }
        if (item->doneCount != item->elements.count)
            allDone = false;
    }
    if (finished || !allFound)
        return;
    if (!allDone) {
        VoSceneServices::busy(content);
        return;
    }

    if (totalIterations > 0 && currentIteration < totalIterations) {
        if (iterationTimer == 0) {
            const float delay = iterationsDelay && iterationsDelay->isNumber() ? iterationsDelay->number : 0;
            // Zero marks an unarmed timer. Armed at tick 500 with a delay of 60 it holds 560, and
            // the next selection comes at 561 because the test is strictly greater.
            iterationTimer = tick + static_cast<int32_t>(delay);
        } else if (tick > iterationTimer) {
            iterationTimer = 0;
            selectItems(false, 0);
        }
        return;
    }

    if (isOne(riddleCell)) {
        // After the switch the scene stays active with the reward as its one item, and this whole
        // check runs again for it.
        if (activateReward())
            return;
        const char* reward = rewardCell && rewardCell->isString() ? rewardCell->string : nullptr;
        const VoSceneHOItem* rewardItem = reward && findElement(reward) ? findItem(reward) : nullptr;
        if (rewardItem && rewardItem->foundCount != rewardItem->elements.count)
            return;
    }

    // Both flags change before the signal and the script function run, so a completion check made
    // from inside them returns at once.
    active = false;
    finished = true;
    raiseSignal("ho_finish");
    if (finishedFunction)
        finishedFunction->call(true, nullptr);
}
