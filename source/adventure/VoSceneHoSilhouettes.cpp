// The silhouette bar of a hidden-object search ("#ho_is_siluete" 1): the
// switch between names and silhouettes, the refill (page by page, or once
// enough places are free), the bar's geometry and slide, the completion of a
// silhouette, and its drawing with the "done/total" counter.

#include "VoSceneHo.h"

#include "KTextCodec.h"
#include "KTrueText.h"
#include "NSceneElement.h"
#include "VoContent.h"
#include "VoEffect.h"
#include "VoEffectDraw.h"
#include "VoEngine.h"
#include "VoParticleSystemInstance.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Three stages share visibleSilhouettes: updateSilhouetteSwitch reconciles the items with the
// requested mode, updateSilhouetteBar refills the list, moves its entries and retires completed
// ones, and drawSilhouettes paints what is left. The bar update also sets the cell size and the
// world positions that drawing reads, so it has to run first. A completed item stays listed while
// its sand effect runs, and leaves either in the bar's loop or through onSandEffectEnd. Sparkles
// are kept in particleEffects and are checked for ownership before use, since their instances are
// reused.
bool isOne(const NValue* v)
{
    return v && v->isNumber() && v->number == 1.0f;
}

float num(const NValue& v, float otherwise)
{
    return v.isNumber() ? v.number : otherwise;
}

// An item without elements counts as complete, since 0 equals 0, and is therefore not put into the
// bar.
bool complete(const VoSceneHOItem* item)
{
    return item->doneCount == item->elements.count;
}

bool isVisible(const NArray<VoSceneHOItem*>& visible, const VoSceneHOItem* item)
{
    for (const VoSceneHOItem* v : visible)
        if (v == item)
            return true;
    return false;
}

// The world size an element is drawn at this tick, published as "w", "h".
void setSize(NSceneElement* e, float w, float h)
{
    e->world.w = w;
    e->world.h = h;
    e->worldW.setNumber(w);
    e->worldH.setNumber(h);
}

// Tells whether a completed silhouette must keep its place; without a sand effect it may leave at
// once.
bool sandRunsOn(const NSceneElement* e)
{
    const VoEffect* fx = e ? e->effect : nullptr;
    return fx && fx->kind == EFFECT_SAND && !fx->finished && !fx->removed;
}

// The completed silhouette crumbles into sand, which takes over its drawing
// and removes it from the bar when it ends, and sparkles with
// "ho_siluete_found" when the particles scene has it. The sparkles belong to
// no scene's drawing: the bar draws them beneath its silhouettes.
void startCompletion(VoSceneHo* ho, VoSceneHOItem* item)
{
    VoEffectSand::makeForSilhouette(item->silhouette, &VoSceneHo::onSandEffectEnd);
    if (!ho->content)
        return;
    VoParticleSystemInstance* in =
        ho->content->startContentEffect("ho_siluete_found", false, nullptr, item->silhouette, 0, 0);
    if (!in)
        return;
    // A reused instance may still stand in the list from its last run.
    for (int i = ho->particleEffects.count - 1; i >= 0; i--)
        if (ho->particleEffects[i] == in)
            ho->particleEffects.removeAt(i);
    // Added once, after the sweep, because drawSilhouettes draws every entry and a duplicate would
    // be drawn twice.
    ho->particleEffects.append(in);
}
}  // namespace

// An instance in the list may since have been reused for another owner, so it counts as the bar's
// only while in use and owned by the silhouette of a current item.
bool VoSceneHo::ownsSilhouetteEffect(const VoParticleSystemInstance* in) const
{
    if (!in || !in->inUse || !in->owner)
        return false;
    for (const VoSceneHOItem* item : items)
        if (item->silhouette == in->owner)
            return true;
    return false;
}

// Effects end in two steps: one whose silhouette has left the bar is told to stop but stays
// listed, so its last particles are still drawn, and a later call drops it once alive() is false.
void VoSceneHo::endSilhouetteEffects()
{
    for (int i = particleEffects.count - 1; i >= 0; i--) {
        VoParticleSystemInstance* in = particleEffects[i];
        if (!ownsSilhouetteEffect(in) || !in->alive()) {
            particleEffects.removeAt(i);
            continue;
        }
        bool shown = false;
        for (const VoSceneHOItem* item : visibleSilhouettes)
            shown = shown || item->silhouette == in->owner;
        if (!shown)
            in->stop();
    }
}

// A numeric silhouetteVisibleCount overrides the list's setting for the current zone; the cast
// cuts 4.7 to 4, and 0 or less becomes 1.
int VoSceneHo::visibleSilhouetteCount()
{
    const int fallback = zoomZone ? list.zoneVisible : list.visible;
    const int v = silhouetteVisibleCount && silhouetteVisibleCount->isNumber()
                      ? static_cast<int>(silhouetteVisibleCount->number)
                      : fallback;
    // The page number and the cell width divide by it.
    return std::max(v, 1);
}

// ---- the switch ----

void VoSceneHo::updateSilhouetteSwitch()
{
    // The mode's own test is "exactly 1": any other value leaves it, or a
    // value such as 2 would keep every item disabled for good.
    const bool on = isOne(isSilhouette);
    // Leaving the mode undoes the bar's work: enterBar has moved the items, so they return to
    // their home places and are all enabled.
    if (silhouetteMode && !on) {
        for (VoSceneHOItem* item : items) {
            item->x = item->homeX;
            item->y = item->homeY;
            item->enabled = true;
        }
        return;
    }
    if (silhouetteMode || !on)
        return;
    bool all = true;
    // Items start disabled so that enterBar can enable each one, and call the script, when it
    // first reaches the bar.
    for (VoSceneHOItem* item : items) {
        item->enabled = false;
        all = all && item->silhouette;
    }
    if (all)
        return;
    // Silhouette mode needs a silhouette for every item.
    if (isSilhouette)
        isSilhouette->setNumber(0);
    for (VoSceneHOItem* item : items)
        item->enabled = true;
}

// ---- the refill ----

void VoSceneHo::refillSilhouettes()
{
    const int v = visibleSilhouetteCount();
    // A positive number selects refilling by free places; zero or a negative one, clamped to 0,
    // selects page mode.
    const int r = std::max(0, silhouetteRefreshAfter && silhouetteRefreshAfter->isNumber()
                                  ? static_cast<int>(silhouetteRefreshAfter->number)
                                  : list.refreshAfter);
    if (r > 0) {
        // With 5 places and a refresh number of 2, nothing is added while 4 or 5 silhouettes
        // stand; at 3 the bar is filled up to 5 again.
        if (v - visibleSilhouettes.count < r)
            return;
        for (VoSceneHOItem* item : items) {
            if (visibleSilhouettes.count >= v)
                break;
            if (!complete(item) && item->silhouette && !isVisible(visibleSilhouettes, item))
                visibleSilhouettes.append(item);
        }
        return;
    }

    // Page mode: the next page once the bar is empty.
    if (visibleSilhouettes.count > 0)
        return;
    const int delay = nextSlotDelay && nextSlotDelay->isNumber() ? static_cast<int>(nextSlotDelay->number) : 0;
    int end = items.count;
    bool paged = false, waiting = false;
    for (int i = 0; i < end; i++) {
        VoSceneHOItem* item = items[i];
        // Page mode cannot skip an item without a picture, so it empties the bar and switches the
        // value to 0; updateSilhouetteSwitch then sees the mode as off.
        if (!item->silhouette) {
            visibleSilhouettes.count = 0;
            if (isSilhouette)
                isSilhouette->setNumber(0);
            return;
        }
        if (complete(item))
            continue;
        if (!paged) {
            // The first incomplete item fixes the page. With 4 places and that item at index 5,
            // the page is 5 / 4 + 1 = 2 and the loop ends at index 8, or at the item count if that
            // is smaller.
            const int page = i / v + 1;
            end = std::min(end, page * v);
            paged = true;
            if (page > 1 && delay > 0) {
                // Zero means that no wait is running, so the deadline is set once. At tick 100
                // with a delay of 30 it is 130, and the page appears at tick 131. The first page
                // does not wait.
                if (silhouetteTimer == 0)
                    silhouetteTimer = tick + delay;
                waiting = !(tick > silhouetteTimer);
            }
        }
        if (!waiting)
            visibleSilhouettes.append(item);
    }
    // Cleared in the same call that fills the page, so that the next page starts a wait of its
    // own.
    if (silhouetteTimer != 0 && tick > silhouetteTimer)
        silhouetteTimer = 0;
}

// ---- the bar ----

void VoSceneHo::updateSilhouetteBar()
{
    const int v = visibleSilhouetteCount();
    float barX, barY, gap, speed;
    if (zoomZone) {
        NSceneElement* bg = listBackground();
        if (!bg)
            return;
        barX = num(bg->x, 1280);
        barY = num(bg->y, 0);
        gap = silhouetteDistance && silhouetteDistance->isNumber() ? silhouetteDistance->number : list.zoneGap;
        const float sx = num(bg->sx, 1), sy = num(bg->sy, 1);
        // The cells and the gaps between them share 90% of the background's width: a width of 1000
        // at scale 1 with 5 cells and gaps of 10 gives (900 - 40) / 5 = 172.
        silhouetteCellWidth = (bg->baseWidth * sx * 0.9f - float(v - 1) * gap) / float(v);
        silhouetteCellHeight = bg->baseHeight * sy - num(bg->worldH, 0) * sy * 0.2f;
        // The floor of 0.1 keeps silhouettes moving toward their places even when the set speed is
        // zero or negative.
        speed = std::max(list.zoneScrollSpeed, 0.1f);
    } else {
        barX = list.x;
        barY = list.barY;
        gap = silhouetteDistance && silhouetteDistance->isNumber() ? silhouetteDistance->number : list.gap;
        silhouetteCellWidth = list.cellW;
        silhouetteCellHeight = list.cellH;
        speed = std::max(list.scrollSpeed, 0.1f);
    }

    // Newcomers must be in the list before the left edge is computed, because the row is centred
    // on its current count.
    refillSilhouettes();

    const int b = visibleSilhouettes.count;
    // Centres the row on barX: at 640 with 3 cells of 100 and gaps of 10, left is 640 - 150 - 10 =
    // 480, and enterBar centres the cells on 530, 640 and 750.
    float left = barX - float(b) * silhouetteCellWidth * 0.5f;
    if (b > 1)
        left -= float(b - 1) * gap * 0.5f;
    // k advances only past an item that stays; after a removal the next item already stands at k.
    for (int k = 0; k < visibleSilhouettes.count;) {
        VoSceneHOItem* item = visibleSilhouettes[k];
        enterBar(item, k, left, silhouetteCellWidth, gap, barY, speed);
        // The script called on entry may have started a new search.
        if (k >= visibleSilhouettes.count || visibleSilhouettes[k] != item)
            return;
        if (!complete(item)) {
            pulseWhileFlying(item);
            k++;
            continue;
        }
        // The tick count makes the completion start once, although the item passes here again on
        // each update while its sand runs.
        if (item->silhouetteDoneTicks == 0)
            startCompletion(this, item);
        item->silhouetteDoneTicks++;
        if (sandRunsOn(item->silhouette)) {
            k++;
            continue;
        }
        visibleSilhouettes.removeAt(k);
    }
    // Runs after the removals, so the sparkles of a silhouette that has just left are stopped in
    // this same update.
    endSilhouetteEffects();
}

void VoSceneHo::enterBar(VoSceneHOItem* item, int k, float left, float cellW, float gap, float barY, float speed)
{
    if (!item->enabled) {
        // Set before the script call, so the call is not repeated if the script leads back here.
        item->enabled = true;
        if (enableItemFunction && theEngine) {
            // Interned: the script may keep the name longer than the item.
            NValue name{};
            name.setString(theEngine->intern(item->name));
            enableItemFunction->callWithArgument(&name);
        }
    }
    NSceneElement* s = item->silhouette;
    if (!s)
        return;
    // A picture without a size cannot be fitted (it would divide by 0).
    if (s->baseWidth > 0 && s->baseHeight > 0) {
        // The smaller ratio keeps the proportions within the cell: a 200 by 100 picture in a cell
        // of 100 by 80 gets 0.5 and becomes 100 by 50.
        const float f = std::min(cellW / s->baseWidth, silhouetteCellHeight / s->baseHeight);
        setSize(s, s->baseWidth * f, s->baseHeight * f);
    }
    const float target = left + float(k) * cellW + cellW * 0.5f + float(k) * gap;
    // Slides by at most speed and stops exactly on the target: from 10 toward 12 at speed 4 it
    // lands on 12, not 14. The target shifts as the row grows or shrinks.
    if (item->x < target)
        item->x = std::min(item->x + speed, target);
    else
        item->x = std::max(item->x - speed, target);
    item->y = barY;
    s->world.x = item->x;
    s->world.y = item->y;
    s->absX.setNumber(item->x);
    s->absY.setNumber(item->y);
}

// An incomplete silhouette beats while one of its objects flies.
void VoSceneHo::pulseWhileFlying(VoSceneHOItem* item)
{
    const VoSceneElementHoInfo* flight = nullptr;
    for (NSceneElement* e : item->elements) {
        const VoSceneElementHoInfo* r = e ? e->hoInfo : nullptr;
        const NSceneElement* partner = r ? r->partner : nullptr;
        // This finds flights made by a separate "picked_" partner. An object that is its own
        // partner cannot match, as it would have to be flying and not flying at once.
        if (r && !r->flying && partner && partner->hoInfo && partner->hoInfo->flying) {
            flight = partner->hoInfo;
            break;
        }
    }
    // Catches the remaining case, where the last picked element itself is flying.
    if (!flight && item->lastPicked && item->lastPicked->hoInfo && item->lastPicked->hoInfo->flying)
        flight = item->lastPicked->hoInfo;
    NSceneElement* s = item->silhouette;
    if (!flight || !s)
        return;
    const float c = float(flight->animCounter + 71);
    // The counter drives a triangle wave of 35 ticks that climbs to 10 degrees and back, so the
    // scale runs from 1 to about 1.17. A counter of 0 gives 71, remainder 1, and a scale near
    // 1.01.
    const float f = std::fmod(c, 35.0f);
    const float degrees = (f > 17.5f ? 35.0f - f : f) * 0.5714286f;
    const float scale = 1.0f + std::sin(degrees * 3.14159265f / 180.0f);
    // enterBar has just refitted a picture that has a size, so the factor does not build up from
    // update to update.
    setSize(s, s->world.w * scale, s->world.h * scale);
}

// The callback receives only the effect, so the scene is found through its element; without an
// element or a hidden-object scene it does nothing. If the bar's loop has already removed the
// item, the search finds no match.
void VoSceneHo::onSandEffectEnd(VoEffect* effect)
{
    NSceneElement* e = effect ? effect->element : nullptr;
    VoSceneHo* ho = e ? of(e->scene) : nullptr;
    if (!ho)
        return;
    for (int i = ho->visibleSilhouettes.count - 1; i >= 0; i--)
        if (ho->visibleSilhouettes[i]->silhouette == e)
            ho->visibleSilhouettes.removeAt(i);
}

// ---- drawing ----

void VoSceneHo::drawSilhouettes()
{
    const bool loadOnDraw = runtimeLoading();
    // Ownership is tested again here, since an instance may have been reused after the last bar
    // update.
    for (VoParticleSystemInstance* in : particleEffects)
        if (ownsSilhouetteEffect(in) && in->alive())
            in->draw(1.0f);
    KTrueText* counterFont = theEngine ? theEngine->getFont(list.counterFont) : nullptr;
    const float white[4] = {1, 1, 1, 1};
    for (VoSceneHOItem* item : visibleSilhouettes) {
        NSceneElement* s = item->silhouette;
        if (!s)
            continue;
        if (loadOnDraw && !s->resourcesLoaded)
            s->loadResources();
        // A running effect such as the sand replaces the plain picture, so only one of the two is
        // drawn.
        if (s->effect && s->effect->drawsElement) {
            s->effect->draw(1.0f);
        } else if (s->content) {
            float rect[4], corners[8];
            elementFrameRect(s, rect);
            s->world.getCorners(corners);
            s->drawQuad(s->content, 1.0f, corners, rect);
        }
        // An item with a single object has nothing to count and gets no counter.
        if (item->elements.count > 1 && counterFont) {
            VoHoListLabel& l = item->label;
            // Formatted only when the count changes.
            const int encoding = KTrueText::getEncoding();
            // The encoding is part of the test because the cached bytes depend on it; a switch of
            // encoding rebuilds the text even at the same count.
            if (l.counterDone != item->doneCount || l.counterEncoding != encoding) {
                char ascii[32];
                std::snprintf(ascii, sizeof ascii, "%d/%d", item->doneCount, item->elements.count);
                l.counter.clear();
                char unit[8];
                // The text holds only digits and '/', so each char is a code point of its own and
                // can be encoded singly.
                for (const char* p = ascii; *p; p++)
                    l.counter.append(unit, static_cast<size_t>(KTextCodec::encode(uint8_t(*p), encoding, unit, 8)));
                // The terminator must be as wide as one unit of the encoding, or a reader of wider
                // units would run past the end.
                l.counter.append(static_cast<size_t>(KTextCodec::unitSize(encoding)), '\0');
                l.counterDone = item->doneCount;
                l.counterEncoding = encoding;
            }
            // Placed from the silhouette's published centre: with a cell width of 100 and a centre
            // at 530, x is 550 plus the list's own offset.
            theEngine->drawText(counterFont, l.counter.data(), 2, 2,
                                num(s->absX, s->world.x) + silhouetteCellWidth * 0.2f + list.counterX,
                                num(s->absY, s->world.y) + silhouetteCellHeight * 0.5f - 27 + list.counterY, 0, 0,
                                nullptr, white);
        }
    }
}
