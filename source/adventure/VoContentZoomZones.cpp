// Zoom zones: overlay scenes in the lower and upper lists, opened and closed
// with a zoom animation that moves the zone's camera (scale, position by one
// of five modes, alpha) and, for the lowest zone with a portal, the main
// scene's camera.

#include "VoContent.h"

#include "NSceneElement.h"
#include "NTextParse.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoInventoryItem.h"
#include "VoScene.h"
#include "VoSceneCamera.h"
#include "VoScript.h"

#include <algorithm>
#include <cmath>

namespace {
// A missing cell, a non-number and 0 all read as not set, so an absent scene property acts like
// one set to 0.
bool isSet(const NValue* cell)
{
    return cell && cell->isNumber() && cell->number != 0;
}

// Infinity and NaN are refused as well, so a broken script value falls back to a default instead
// of spreading through the camera arithmetic.
bool isNumber(const NValue* cell)
{
    return cell && cell->isNumber() && std::isfinite(cell->number);
}

float numberOr0(const NValue* v)
{
    return isNumber(v) ? v->number : 0;
}

// A scene whose layer is missing or not a finite number goes to the lower list.
bool isUpper(const VoScene* scene)
{
    return isNumber(scene->layer) && roundToInt(scene->layer->number) >= 2;
}

// Zones are matched by scene pointer. The result -1 doubles as "not in this list", which
// animateZoomZone relies on when it tests for <= 0.
int findZone(const NArray<NMiniSceneInfo*>& list, const VoScene* scene)
{
    for (int i = 0; i < list.count; i++)
        if (list[i]->scene == scene)
            return i;
    return -1;
}

float clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
}  // namespace

// There is no constant term, so progress 0 gives scale 0. The result isn't clamped, which is what
// lets a zone overshoot: with t1 = 3, t2 = -2 and the rest 0, p = 0.75 gives 2.25 - 1.125 = 1.125,
// and p = 1 gives 1.
float VoContent::bounceScale(const float t[5], float p)
{
    // Horner's form of t1 p + t2 p^2 + ... + t5 p^5.
    const double q = p;
    const double s = q * (t[0] + q * (t[1] + q * (t[2] + q * (t[3] + q * static_cast<double>(t[4])))));
    // Coefficients that sum to 1 as decimals miss it by a rounding step as
    // floats: a fully open zone is drawn at exactly its own size.
    if (q >= 1 && std::fabs(s - 1) < 1e-5)
        return 1;
    return static_cast<float>(s);
}

// New and raised zones go to the end of their list, so the search runs backwards, upper list
// first. Zones whose scene is already cleared are only waiting for updateZoomZones to delete them
// and are skipped.
VoScene* VoContent::topZoomZone() const
{
    for (const NArray<NMiniSceneInfo*>* list : {&upperZoomZones, &lowerZoomZones})
        for (int i = list->count - 1; i >= 0; i--)
            if ((*list)[i]->scene)
                return (*list)[i]->scene;
    return nullptr;
}

// A zone blocks only at full progress, so one still opening doesn't count. One told to close keeps
// progress 1, and blocks, until its next animation step.
bool VoContent::isBlockingZoomZoneOpen() const
{
    for (const NArray<NMiniSceneInfo*>* list : {&upperZoomZones, &lowerZoomZones})
        for (const NMiniSceneInfo* z : *list)
            if (z->scene && z->progress >= 1 && !isSet(z->scene->nonBlocking))
                return true;
    return false;
}

// Returns 0 only when nothing was done: no scene, or transitionState 1. Toggling a plus-item scene
// shut and raising a zone that is already listed both return 1.
int VoContent::openZoomZone(VoScene* scene, NSceneElement* portal)
{
    if (!scene || transitionState == 1)
        return 0;
    if (scene->inventory) {
        // Plus-item scenes close each other; opening an open one closes it.
        bool wasOpen = false;
        for (NArray<NMiniSceneInfo*>* list : {&upperZoomZones, &lowerZoomZones})
            for (int i = list->count - 1; i >= 0; i--) {
                NMiniSceneInfo* z = (*list)[i];
                // A zone already closing is left alone; closing it again would reset its tick and
                // restart the animation.
                if (!z->scene || !z->scene->inventory || z->state == 1)
                    continue;
                wasOpen = wasOpen || z->scene == scene;
                // The -1 asks for the scene's own close time. The closed zone stays listed while
                // it animates, so it can overlap the new one opening.
                closeZoomZone(z->scene, -1);
            }
        if (wasOpen)
            return 1;
    }
    NArray<NMiniSceneInfo*>& list = isUpper(scene) ? upperZoomZones : lowerZoomZones;
    const int at = findZone(list, scene);
    if (at >= 0) {
        // Already listed: the zone moves to the end, which makes it topmost, and its state and
        // progress stay as they are.
        list.append(list.removeAt(at));
        return 1;
    }
    // The settings are shared by all zones and read again at each new opening, so zones already
    // open pick up changed values too.
    readZoneSettings();
    NMiniSceneInfo* zone = new NMiniSceneInfo;
    zone->scene = scene;
    zone->portal = portal;
    zone->state = 3;
    zone->length = durationTicks(scene->openTime);
    if (scene->script) {
        // When this holds a number it overrides the configured transition mode; animateZoomZone
        // looks at it on each step.
        zone->sceneTransition = scene->script->findVariable("#scene_transition")->value;
        // The frame's base size is what mode 3 keeps inside the screen margins; without a frame
        // the size counts as 0.
        zone->frame = scene->findElement("WINDOW_ZONE");
        if (!zone->frame)
            zone->frame = scene->findElement("BACKDROP");
    }
    if (portal) {
        zone->offsetX = portal->getProperty("scene_offset_x", false);
        zone->offsetY = portal->getProperty("scene_offset_y", false);
    }
    // A plus item's scene has only its item's hold on its pictures: the
    // item used while the scene is open would take them away.
    if (scene->inventory && !scene->resourcesOpen) {
        scene->openResources();
        // Remembers that this zone did the opening, so that only then does animateZoomZone release
        // the resources at the end.
        zone->opensResources = true;
    }
    scene->onOpen();
    list.append(zone);
    busyCount++;
    return 1;
}

void VoContent::readZoneSettings()
{
    VoConfiguration* cfg = engine ? engine->gameConfig : nullptr;
    ZoneSettings& s = zoneSettings;
    // Reset first, so without a configuration the struct holds its defaults. zoneBounce and
    // zoneBounceT lie outside it and keep their values in that case.
    s = ZoneSettings();
    if (!cfg)
        return;
    static const char* const kBounceKeys[5] = {"scenes.zoom_zones.bounce.t1", "scenes.zoom_zones.bounce.t2",
                                               "scenes.zoom_zones.bounce.t3", "scenes.zoom_zones.bounce.t4",
                                               "scenes.zoom_zones.bounce.t5"};
    zoneBounce = cfg->getInt("scenes.zoom_zones.bounce", 0) == 1;
    for (int i = 0; i < 5; i++)
        zoneBounceT[i] = cfg->getFloat(kBounceKeys[i], ZoneSettings::kBounceDefaults[i]);
    s.cameraScale = cfg->getFloat("scenes.zoom_zones.camera_scale", 1);
    s.cameraZoom = cfg->getFloat("scenes.zoom_zones.camera_zoom", 1);
    s.zoomScale = cfg->getFloat("scenes.zoom_zones.zoom_scale", 0.75f);
    s.zoomAlpha = cfg->getFloat("scenes.zoom_zones.zoom_alpha", 0);
    s.transition = cfg->getInt("scenes.zoom_zones.transition", 0);
    s.marginBar = cfg->getFloat("scenes.zoom_zones.margin_bar", 100);
    s.marginInventory = cfg->getFloat("scenes.zoom_zones.margin_inventory", 310);
}

// Only starts the closing. The zone stays in its list until animateZoomZone has run past its
// length and updateZoomZones deletes it. A null scene means the topmost zone, and a negative ticks
// means the scene's own close time.
void VoContent::closeZoomZone(VoScene* scene, int ticks)
{
    busyCount++;
    if (!scene)
        scene = topZoomZone();
    if (!scene)
        return;
    int at = findZone(upperZoomZones, scene);
    NArray<NMiniSceneInfo*>* list = &upperZoomZones;
    if (at < 0) {
        at = findZone(lowerZoomZones, scene);
        list = &lowerZoomZones;
    }
    if (at < 0)
        return;
    NMiniSceneInfo* zone = (*list)[at];
    zone->tick = 0;
    zone->state = 1;
    zone->length = ticks >= 0 ? ticks : durationTicks(scene->closeTime);
    scene->onClose();
    // With length 0 the first animation step already has tick 1 > 0 and goes straight to removal,
    // past the step that calls onClosed, so it is called here.
    if (ticks == 0)
        scene->onClosed();
}

// Animation only clears a finished zone's scene; deletion waits for the second pass, so no zone is
// freed while the lists are being animated. That pass runs backwards because removal shifts the
// later entries down.
void VoContent::updateZoomZones()
{
    for (NArray<NMiniSceneInfo*>* list : {&lowerZoomZones, &upperZoomZones})
        for (int i = 0; i < list->count; i++)
            animateZoomZone((*list)[i]);
    for (NArray<NMiniSceneInfo*>* list : {&lowerZoomZones, &upperZoomZones})
        for (int i = list->count - 1; i >= 0; i--)
            if (!(*list)[i]->scene)
                delete list->removeAt(i);
}

void VoContent::animateZoomZone(NMiniSceneInfo* zone)
{
    VoScene* scene = zone->scene;
    if (!scene)
        return;
    const float ox = screenOffsetX, oy = screenOffsetY, hw = screenHalfWidth, hh = screenHalfHeight;
    const float W = screenWidth, H = screenHeight;
    VoSceneCamera* cam = scene->camera;
    // The zoom left by the previous step, read before this step replaces it further down.
    const float current = cam ? cam->zoom : 1;

    // The point the zone zooms from.
    float px = (1 - current) * ox + hw + ox, py = oy + hh;
    VoInventoryItem* item = scene->inventory ? findInventoryItem(scene->name) : nullptr;
    if (item) {
        px = numberOr0(&item->x);
        py = numberOr0(&item->y);
    } else if (zone->portal) {
        px = numberOr0(&zone->portal->absX) + ox - current * ox;
        py = numberOr0(&zone->portal->absY);
    }

    if (zone->state == 3) {
        zone->tick++;
        // The division is reached only while tick is below length, so a length of 0 or 1 opens
        // fully on the first step without dividing. Length 4 gives 0.25, 0.5, 0.75, then onOpened
        // and 1.
        if (zone->tick < zone->length) {
            zone->progress = clamp01(static_cast<float>(zone->tick) / static_cast<float>(zone->length));
        } else {
            scene->onOpened();
            zone->progress = 1;
            zone->state = 0;
        }
    } else if (zone->state == 1) {
        zone->tick++;
        // Closing takes one step more than its length: at length 4 progress runs 0.75, 0.5, 0.25,
        // then 0 with onClosed at tick 4, and tick 5 releases the resources and clears the scene.
        if (zone->tick == zone->length) {
            zone->progress = 0;
            scene->onClosed();
            return;
        }
        if (zone->tick > zone->length) {
            if (zone->opensResources)
                scene->releaseResources();
            zone->scene = nullptr;
            zone->progress = 0;
            zone->state = 0;
            return;
        }
        zone->progress = 1 - clamp01(static_cast<float>(zone->tick) / static_cast<float>(zone->length));
    }
    const float p = zone->progress;
    const ZoneSettings& S = zoneSettings;

    // The main camera follows the lowest lower zone that came through a
    // portal (an upper zone is in no place of the lower list and counts too).
    const bool lowest = findZone(lowerZoomZones, scene) <= 0;
    if (mainScene && mainScene->camera && zone->portal && lowest) {
        VoSceneCamera* main = mainScene->camera;
        // A cameraScale of 1.2 gives 1.1 at half progress; the default 1 leaves the main scene
        // unscaled.
        main->zoom = (S.cameraScale - 1) * p + 1;
        // The centre slides from the middle of the screen towards the zoom point. With middle 512,
        // px 712 and cameraZoom 1, half progress gives 612 and full progress 712. At 0 or below
        // the centre isn't touched.
        if (S.cameraZoom > 0) {
            main->zoomCentreX = (px - (hw + ox)) * S.cameraZoom * p + hw + ox;
            main->zoomCentreY = (py - hh) * S.cameraZoom * p + hh;
        }
    }
    if (!cam)
        return;

    float s;
    if (zoneBounce && scene->zoomZone) {
        s = bounceScale(zoneBounceT, p);
    } else {
        // The scene's own start scale wins over the configured one. From 0.75 the scale is 0.875
        // at half progress and 1 when open.
        const float zs = isNumber(scene->zoomScale) ? scene->zoomScale->number : S.zoomScale;
        s = zs + (1 - zs) * p;
    }
    cam->zoom = s;

    int mode = S.transition;
    if (isNumber(zone->sceneTransition))
        mode = static_cast<int>(std::max(-1e9f, std::min(1e9f, zone->sceneTransition->number)));
    switch (mode) {
    case 0:
        cam->zoomCentreX = (1 - s) * ox + hw;
        cam->zoomCentreY = oy + hh;
        break;
    case 1:
    case 4: {
        // The start is the zoom point mirrored across the screen: with ox 0, W 1000, hw 500 and px
        // 200 it is 800, then 650 at half progress and 500 when open. A coordinate of exactly 0
        // counts as no point and uses the middle throughout.
        const float x0 = 2 * ox + W - px, y0 = H - py;
        cam->zoomCentreX = px != 0 ? (hw + ox - x0) * p + x0 : hw + ox;
        cam->zoomCentreY = py != 0 ? (oy + hh - y0) * p + y0 : oy + hh;
        break;
    }
    case 2: {
        const float dx = zone->portal ? numberOr0(zone->offsetX) : 0;
        const float dy = zone->portal ? numberOr0(zone->offsetY) : 0;
        // Progress has no part here: the centre stays at the mirrored point, less the portal's
        // offsets, and only scale and alpha animate.
        cam->zoomCentreX = 2 * ox + W - px - dx;
        cam->zoomCentreY = H - py - dy;
        break;
    }
    case 3: {
        if (!zone->portal)
            break;
        const float fx = hw - px + W * 0.5f, fy = 2 * hh - py;
        const float ew = zone->frame ? zone->frame->baseWidth * 0.5f : 0;
        const float eh = zone->frame ? zone->frame->baseHeight * 0.5f : 0;
        const float mi = isSet(scene->noInventory) ? 0 : S.marginInventory;
        float x = fx, y = fy;
        // The end point is pushed in until the frame fits: W 1000, ew 300 and fx 850 give 700. The
        // lower limit is tested last and wins when both can't hold: H 768, eh 200, fy 700 and
        // margins 100 and 310 give 468, then 510.
        if (W < ew + fx)
            x = W - ew;
        if (x < ew)
            x = ew;
        if (H < eh + fy + S.marginBar)
            y = H - eh - S.marginBar;
        if (y < eh + mi)
            y = eh + mi;
        cam->zoomCentreX = (x - fx) * p + ox + fx;
        cam->zoomCentreY = (y - fy) * p + fy;
        break;
    }
    default:
        break;
    }

    const float za = isNumber(scene->zoomAlpha) ? scene->zoomAlpha->number : S.zoomAlpha;
    // Alpha runs from za when closed to 1 when open, whatever the scale does, bounce included.
    zone->alpha = (1 - za) * p + za;
}
