// Scene elements: construction from a scene-file name, clones, after-load
// set-up, resources, the per-tick update (fade, hover, world transform,
// parallax, alpha, frame), fades and key-frame playback, and the built-in
// property table that script words such as $door.x reach.

#include "NSceneElement.h"

#include "KVector2.h"
#include "NScriptEvent.h"
#include "NTextParse.h"
#include "SinCosTables.h"
#include "SpineAnimation.h"
#include "VoAnimatedImage.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoParticleSystem.h"
#include "VoParticleSystemInstance.h"
#include "VoRenderable.h"
#include "VoResourceManager.h"
#include "VoVideo.h"
#include "VoScene.h"
#include "VoSceneElementHoInfo.h"
#include "VoSceneServices.h"
#include "VoShader.h"
#include "VoScript.h"
#include "VoScriptRecords.h"
#include "VoSound.h"
#include "VoTextInput.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {
// Tells namedPropertyAt how to resolve a row: ROW_MEMBER goes through the member pointer, the
// other kinds find their value in code and leave that pointer null.
enum RowKind : uint8_t { ROW_MEMBER, ROW_X1, ROW_X2, ROW_Y1, ROW_Y2, ROW_HO_TEXT_X, ROW_HO_TEXT_Y };

struct PropertyRow {
    const char* name;
    NValue NSceneElementFields::*member;
    RowKind kind;
};

// Every entry gives the element's own value, so scripts read and write it.
const PropertyRow kPropertyRows[] = {
    {"x", &NSceneElement::x, ROW_MEMBER},
    {"y", &NSceneElement::y, ROW_MEMBER},
    {"z", &NSceneElement::z, ROW_MEMBER},
    {"offset_z", &NSceneElement::offsetZ, ROW_MEMBER},
    {"sx", &NSceneElement::sx, ROW_MEMBER},
    {"sy", &NSceneElement::sy, ROW_MEMBER},
    {"angle", &NSceneElement::angle, ROW_MEMBER},
    {"alpha", &NSceneElement::alpha, ROW_MEMBER},
    {"active", &NSceneElement::active, ROW_MEMBER},
    {"pro_active", &NSceneElement::proActive, ROW_MEMBER},
    {"no_hint", &NSceneElement::noHint, ROW_MEMBER},
    {"tooltip_active", &NSceneElement::tooltipActive, ROW_MEMBER},
    {"cx", &NSceneElement::cx, ROW_MEMBER},
    {"cy", &NSceneElement::cy, ROW_MEMBER},
    {"abs_x", &NSceneElement::absX, ROW_MEMBER},
    {"abs_y", &NSceneElement::absY, ROW_MEMBER},
    {"w", &NSceneElement::worldW, ROW_MEMBER},
    {"h", &NSceneElement::worldH, ROW_MEMBER},
    {"index", &NSceneElement::index, ROW_MEMBER},
    {"text_key", &NSceneElement::textKey, ROW_MEMBER},
    {"text", &NSceneElement::text, ROW_MEMBER},
    {"chars_count", &NSceneElement::charsCount, ROW_MEMBER},
    {"chars_speed", &NSceneElement::charsSpeed, ROW_MEMBER},
    {"text_offset_x", &NSceneElement::textOffsetX, ROW_MEMBER},
    {"text_offset_y", &NSceneElement::textOffsetY, ROW_MEMBER},
    {"text_hover_force", &NSceneElement::textHoverForce, ROW_MEMBER},
    {"vspace", &NSceneElement::vspace, ROW_MEMBER},
    {"text_color_r", &NSceneElement::textColourR, ROW_MEMBER},
    {"text_color_g", &NSceneElement::textColourG, ROW_MEMBER},
    {"text_color_b", &NSceneElement::textColourB, ROW_MEMBER},
    {"inventory", &NSceneElement::inventory, ROW_MEMBER},
    {"scene", &NSceneElement::sceneValue, ROW_MEMBER},
    {"name", &NSceneElement::nameValue, ROW_MEMBER},
    {"current_frame", &NSceneElement::currentFrame, ROW_MEMBER},
    {"flip_x", &NSceneElement::flipX, ROW_MEMBER},
    {"flip_y", &NSceneElement::flipY, ROW_MEMBER},
    {"no_serialize", &NSceneElement::noSerialize, ROW_MEMBER},
    {"x1", nullptr, ROW_X1},
    {"x2", nullptr, ROW_X2},
    {"y1", nullptr, ROW_Y1},
    {"y2", nullptr, ROW_Y2},
    // The HUD cell of the element's hidden-object item; none while the
    // element has no hidden-object record.
    {"ho_text_x", nullptr, ROW_HO_TEXT_X},
    {"ho_text_y", nullptr, ROW_HO_TEXT_Y},
};
// The upper bound for the scan in findNamedPropertyRow and for the row check in namedPropertyAt;
// it follows the table, so a new entry needs no change elsewhere.
constexpr int kPropertyRowCount = static_cast<int>(sizeof(kPropertyRows) / sizeof(kPropertyRows[0]));

// A crop pair: the first value empty (reads as 0), the second the number 1.
NValue* makeRange(VoScene* scene)
{
    // The pair lives in the scene's value pool, so an element without a scene gets none and
    // namedPropertyAt returns null for its crop rows.
    if (!scene)
        return nullptr;
    NValue* pair = scene->valuePool.produce(2);
    pair[0].clear();
    pair[1].setNumber(1);
    return pair;
}
}  // namespace


NSceneElement* NSceneElementHighlight::element = nullptr;
float NSceneElementHighlight::rect[4] = {};
NSceneElement* NSceneElementHighlight::clipInForce = nullptr;
bool NSceneElementHighlight::clipKnown = false;

// Copies every field through the base class, then replaces the ones a clone must not share with
// its source. A new owning pointer among the fields needs the same care here, or both elements
// would free it.
NSceneElement::NSceneElement(const NSceneElement& source) : NSceneElementFields(source)
{
    // The copied value still points at the source, so scripts on the clone would act on the wrong
    // element.
    selfValue.setPointer(NVALUE_ELEMENT, this);
    // Marks the element as a clone: cleanup then forgets the shared text box and shader instead of
    // deleting them, and setupAfterLoad leaves the hotspot points as they are.
    borrowed = 1;
    skeletonOwned = 0;
    // A closure belongs to one element. If the copies stayed, the cleanup of source and clone
    // would destroy the same closure twice.
    endClosure = nullptr;
    afterAnimateClosure = nullptr;
    afterAnimatePending = 0;
    fadeClosure = nullptr;
    // The emitters are the clone's own: shared ones would go back twice.
    emitter = secondEmitter = nullptr;
    if (particlesAttached)
        emitter = VoParticlePools::of(this)->takeInstance();
    // The clone keeps its own copy of the mask: the source frees its mask
    // whenever its resources are unloaded, which would leave a shared one
    // dangling.
    hitMask = nullptr;
    if (source.hitMask) {
        // One bit per pixel plus a spare byte that covers a remainder: 100 x 50 gives 5000 / 8 + 1
        // = 626 bytes. The product is taken in 64 bits so that large masks do not overflow.
        const size_t n = static_cast<size_t>(static_cast<int64_t>(hitMaskWidth) * hitMaskHeight / 8 + 1);
        hitMask = new uint8_t[n];
        std::memcpy(hitMask, source.hitMask, n);
    }
    // The crop pairs are the clone's own values.
    if (source.xRange && scene) {
        // With a pair of its own, a script that writes x1 or x2 on the clone leaves the source's
        // crop alone.
        xRange = scene->valuePool.produce(2);
        xRange[0] = source.xRange[0];
        xRange[1] = source.xRange[1];
    }
    if (source.yRange && scene) {
        yRange = scene->valuePool.produce(2);
        yRange[0] = source.yRange[0];
        yRange[1] = source.yRange[1];
    }
}

NSceneElement::~NSceneElement()
{
    // Only the events and an owned skeleton go here; closures, hit mask, particles, text box and
    // shader are released by cleanup.
    events.deleteAll();
    if (ownsSkeleton())
        SpineAnimation::dispose(skeleton);
    skeleton = nullptr;
}

// Resets all base fields before anything else, which drops pointers without freeing them, so an
// element that already holds resources has to go through cleanup first. The text is "name:spec";
// without a colon the whole text serves as both.
void NSceneElement::init(VoScene* owner, const char* textIn)
{
    static_cast<NSceneElementFields&>(*this) = NSceneElementFields();
    scene = owner;
    sceneValue.setPointer(NVALUE_SCENE, owner);
    selfValue.setPointer(NVALUE_ELEMENT, this);

    const std::string full = textIn ? textIn : "";
    const size_t colon = full.find(':');
    std::string n = colon == std::string::npos ? full : full.substr(0, colon);
    std::string s = colon == std::string::npos ? full : full.substr(colon + 1);
    // The name loses its extension (up to a "|" that follows it); the element spec
    // loses the part between "|" and its extension.
    const size_t dot = n.find('.');
    // "door.png|2" becomes "door|2", and "door.png" becomes "door".
    if (dot != std::string::npos) {
        const size_t bar = n.find('|', dot);
        n = bar == std::string::npos ? n.substr(0, dot) : n.substr(0, dot) + n.substr(bar);
    }
    const size_t bar = s.find('|');
    if (bar != std::string::npos) {
        // "door|2.png" becomes "door.png". When no dot follows the bar, everything from the bar on
        // is cut.
        const size_t specDot = s.find('.');
        if (specDot != std::string::npos && specDot > bar)
            s = s.substr(0, bar) + s.substr(specDot);
        else
            s = s.substr(0, bar);
    }
    // Without an engine both stay null, which is why later code tests name and spec before
    // comparing them.
    name = theEngine ? theEngine->intern(n.c_str()) : nullptr;
    spec = theEngine ? theEngine->intern(s.c_str()) : nullptr;
    nameValue.setString(name);

    x.setNumber(screenHalfWidth);
    y.setNumber(screenHalfHeight);
    z.setNumber(0);
    offsetZ.setNumber(0);
    // With a scale of 0 the world width and height also come out as 0 until something sets sx and
    // sy.
    sx.setNumber(0);
    sy.setNumber(0);
    angle.setNumber(0);
    baseAlpha.setNumber(1);
    alpha.setNumber(1);
    emission.setNumber(0);
    red.setNumber(1);
    green.setNumber(1);
    blue.setNumber(1);
    flipX.setNumber(0);
    flipY.setNumber(0);
    noSerialize.setNumber(0);
    currentFrame.setNumber(0);
    textColourR.setNumber(1);
    textColourG.setNumber(1);
    textColourB.setNumber(1);
    textHoverForce.setNumber(0);
    text.setNumber(0);
    // A negative count means that no text is being typed out: update adds charsSpeed only from 0
    // upwards.
    charsCount.setNumber(-1);
    charsSpeed.setNumber(0);
    textOffsetX.setNumber(0);
    textOffsetY.setNumber(0);
    tooltipActive.setNumber(1);
    active.setNumber(1);
    proActive.setNumber(0);
    noHint.setNumber(0);
    // A name without an array index gives a negative result, which scripts see as index 0.
    const int nn = arrayMirrorIndex(name, nullptr);
    index.setNumber(nn < 0 ? 0.0f : static_cast<float>(nn));
    world.reset();

    // Only the last underscore counts: "key_picked" starts hidden, while "key_picked_2" does not,
    // since its last part is "_2".
    const char* lastBar = name ? std::strrchr(name, '_') : nullptr;
    if (lastBar && std::strcmp(lastBar, "_picked") == 0)
        visible = 0;
}

void NSceneElement::cleanup()
{
    // The sound may have been claimed by another element since, so the owner is cleared only if it
    // is still this one; otherwise the sound would keep a pointer to an element that is going
    // away.
    if (sound) {
        sound->stop();
        if (sound->hoverOwner == this)
            sound->hoverOwner = nullptr;
    }
    // A clone borrows what its source owns; only the source frees it.
    VoSceneServices::destroy(endClosure);
    VoSceneServices::destroy(afterAnimateClosure);
    VoSceneServices::destroy(fadeClosure);
    // Events, hit mask and particles are released before the borrowed test because a clone has to
    // give back its own too.
    events.deleteAll();
    freeHitMask();
    releaseParticles();
    if (borrowed) {
        textInput = nullptr;
        // The copy constructor clears this flag, so it is set only if the clone was given its own
        // skeleton later; a skeleton still shared with the source is just forgotten.
        if (skeletonOwned)
            SpineAnimation::dispose(skeleton);
        skeletonOwned = 0;
        skeleton = nullptr;
        shader = nullptr;
        return;
    }
    // Setting each pointer to null after the delete lets cleanup run again without freeing these
    // twice.
    delete textInput;
    textInput = nullptr;
    delete shader;
    shader = nullptr;
}

void NSceneElement::setupAfterLoad()
{
    // Puts the points of each hotspot in angular order around their mean and closes the outline.
    // Only the source does this; a clone takes the points as they were copied.
    if (!borrowed) {
        for (int h = 0; h < hotspotCount; h++) {
            NSceneElementHotspot& hs = hotspots[h];
            const int n = hs.pointCount;
            if (!hs.points)
                continue;
            // Triangles too: the edge rule needs one winding, and a triangle
            // wound the other way would never be hit.
            if (!fitToQuad && n >= 3) {
                float mx = 0, my = 0;
                for (int i = 0; i < n; i++) {
                    mx += hs.points[i].x;
                    my += hs.points[i].y;
                }
                mx /= float(n);
                my /= float(n);
                float angles[100];
                for (int i = 0; i < n; i++) {
                    const float dx = hs.points[i].x - mx;
                    const float dy = hs.points[i].y - my;
                    const float len = std::sqrt(dx * dx + dy * dy);
                    // acos covers only 0 to 180 degrees, so points with a larger y than the mean
                    // are mirrored: an offset of (0, -10) gives 90 and (0, 10) gives 270. A point
                    // exactly on the mean gets 0, which avoids dividing by zero.
                    float a = len > 0 ? std::acos(dx / len) * 57.29578f : 0;
                    if (my < hs.points[i].y)
                        a = 360 - a;
                    angles[i] = a;
                }
                // A selection sort by rising angle; each swap moves the angle together with its
                // point, so the two arrays stay in step.
                for (int i = 0; i < n - 1; i++) {
                    int best = i;
                    for (int j = i + 1; j < n; j++)
                        if (angles[j] < angles[best])
                            best = j;
                    if (best != i) {
                        std::swap(angles[i], angles[best]);
                        std::swap(hs.points[i], hs.points[best]);
                    }
                }
            }
            // Repeats the first point after the last so that the final edge can be read like the
            // others. The array needs room for pointCount + 1 points, and pointCount itself does
            // not grow.
            if (n > 0)
                hs.points[n] = hs.points[0];
        }
    }
    // The mean over the points of all hotspots, without the repeated closing point.
    // updateWorldTransform adds it to the world position to get cx and cy.
    float sumX = 0, sumY = 0;
    int points = 0;
    for (int h = 0; h < hotspotCount; h++)
        for (int i = 0; i < hotspots[h].pointCount; i++) {
            sumX += hotspots[h].points[i].x;
            sumY += hotspots[h].points[i].y;
            points++;
        }
    if (hotspotCount > 0 && points > 0) {
        hotspotCentroidX = sumX / float(points);
        hotspotCentroidY = sumY / float(points);
    }
    // The two prefixes exclude each other: a name that starts with "_ho_hud_" does not start with
    // "_hud_".
    hudFlag = name && std::strncmp(name, "_hud_", 5) == 0;
    hoHudFlag = name && std::strncmp(name, "_ho_hud_", 8) == 0;
    journalFlag = spec && std::strcmp(spec, "journal") == 0;
    if (name && std::strncmp(name, "KUIEdit_", 8) == 0)
        textInputFlag = 1;
    // A clone uses its source's box, and the test for an existing box keeps a repeated call from
    // leaking one.
    if (textInputFlag && !textInput && !borrowed) {
        // Name boxes: short, letters and digits only.
        textInput = new VoTextInput(this);
        textInput->maxLength = 12;
        textInput->filter = 1;
    }
    attachParticles();
}

// Each lock, request and acquire here has its counterpart in unloadResources. The contentSource
// test is the same in both, so it must give the same answer at both calls for the lock to balance.
void NSceneElement::loadResources()
{
    if (content && !contentSource)
        content->lock();
    loadHitMask();
    const bool wantsFont = textKey.isString() || fontIndex > 0 || textInputFlag;
    // fontLoaded records that the request was made, so a second load does not ask again and
    // unloadResources gives back exactly one request.
    if (wantsFont && theEngine && !fontLoaded) {
        theEngine->requestFont(fontIndex, true);
        fontLoaded = 1;
    }
    if (theEngine && theEngine->resources) {
        theEngine->resources->acquire(particleSystem);
        theEngine->resources->acquire(video);
    }
    acquireSkeletonPages(true);
    resourcesLoaded = 1;
}

void NSceneElement::unloadResources()
{
    if (content && !contentSource)
        content->unlock();
    freeHitMask();
    // Content held by the element itself is unlocked and forgotten here, so a second unload does
    // not unlock it again.
    if (ownContent) {
        ownContent->unlock();
        ownContent = nullptr;
    }
    if (theEngine && theEngine->resources) {
        theEngine->resources->release(particleSystem);
        theEngine->resources->release(video);
    }
    if (fontLoaded && theEngine) {
        theEngine->requestFont(fontIndex, false);
        fontLoaded = 0;
    }
    acquireSkeletonPages(false);
    resourcesLoaded = 0;
}

bool NSceneElement::serialize(VoSaveArchive* archive)
{
    saveFlag = 1;
    // The element block comes with the save archive.
    return archive != nullptr && false;
}

// The value is rounded first, so 0.4 counts as inactive; a string or an empty value does too, and
// so does a negative number.
bool NSceneElement::isActive() const
{
    return active.isNumber() && roundToInt(active.number) > 0;
}

// Unlike isActive, any rounded value other than 0 counts, so -1 is true here and false there.
bool NSceneElement::isProActive() const
{
    return proActive.isNumber() && roundToInt(proActive.number) != 0;
}

bool NSceneElement::isNoHint() const
{
    return noHint.isNumber() && roundToInt(noHint.number) != 0;
}

namespace {
// Scripts can store strings in these values or empty them; anything that is not a number reads as
// 0.
float num(const NValue& v)
{
    return v.isNumber() ? v.number : 0.0f;
}
}  // namespace

void NSceneElement::update()
{
    VoContent* c = scene ? scene->content : nullptr;
    // A one-shot animation reports the content as busy on every tick until it stops; a looping one
    // has no end to wait for and does not.
    if (isActive() && playing && !looping)
        VoSceneServices::busy(c);
    if (afterAnimateClosure && afterAnimatePending && !afterAnimateNonBlocking)
        VoSceneServices::busy(c);

    // The counter moves before alpha is computed. On the last tick endFade zeroes both counters,
    // so the alpha step below already uses the full base alpha or finds the element hidden.
    if (fadeTick < fadeLength) {
        fadeTick++;
        if (fadeTick >= fadeLength)
            endFade();
        else if (!fadeNonBlocking)
            VoSceneServices::busy(c);
    }

    if (content || textInput) {
        const bool busy = VoSceneServices::isBusy && VoSceneServices::isBusy(c);
        if (!busy) {
            if (VoSceneServices::slot(c, VoSceneServices::kHovered) == this) {
                // Hover fades in and out in steps of 0.05, about 20 ticks from 0 to 1, and stands
                // still while the content is busy.
                hoverAlpha = hoverAlpha + 0.05f > 1 ? 1 : hoverAlpha + 0.05f;
                if (textInput && VoSceneServices::slot(c, VoSceneServices::kClicked) == this)
                    textInput->focus();
            } else
                hoverAlpha = hoverAlpha - 0.05f < 0 ? 0 : hoverAlpha - 0.05f;
        }
    }

    if (charsCount.isNumber() && charsCount.number >= 0)
        charsCount.setNumber(charsCount.number + num(charsSpeed));

    // Has to come before the parallax step: it rebuilds the world position from x and y, so the
    // offset subtracted below does not add up from tick to tick.
    updateWorldTransform();

    if (scene && scene->parallaxEnabled) {
        float px = 0, py = 0;
        // When the pointer is more than two units outside the screen, the scene keeps its last
        // parallax target instead of jumping.
        if (VoSceneServices::pointer && VoSceneServices::pointer(c, &px, &py) && px > -2 &&
            px < screenWidth + 2 && py > -2 && py < screenHeight + 2) {
            auto clamp1 = [](float v) { return v < -1 ? -1.0f : v > 1 ? 1.0f : v; };
            // Maps the screen to -1 .. 1 with 0 at the centre; a pointer three quarters of the way
            // across gives 0.5.
            scene->parallaxX = clamp1(px / screenHalfWidth - 1);
            scene->parallaxY = clamp1(py / screenHalfHeight - 1);
        }
        // Moves a fixed fraction of the remaining way each tick: with a smoothing of 0.1 and a
        // target of 1, the value goes 0, 0.1, 0.19.
        parallaxCurrentX = scene->parallaxX * parallaxSmoothing + parallaxCurrentX * (1 - parallaxSmoothing);
        parallaxCurrentY = scene->parallaxY * parallaxSmoothing + parallaxCurrentY * (1 - parallaxSmoothing);
        // Only elements without a parent are shifted here; a child is placed from its parent's
        // world values in updateWorldTransform.
        if (!parent) {
            const float ox = parallaxCurrentX * parallaxAmount;
            const float oy = parallaxCurrentY * parallaxAmount;
            if (std::fabs(ox) > 0.1f && parallaxXOn)
                world.x -= ox;
            if (std::fabs(oy) > 0.1f && parallaxYOn)
                world.y -= oy;
            // Scripts read where the element is drawn, offset included.
            publishWorldPosition();
        }
    }

    if (visible) {
        float a = num(baseAlpha);
        if (fadeTick < fadeLength && fadeLength > 0) {
            // With a base alpha of 0.8 at tick 2 of 10, a fade in gives 0.16 and a fade out gives
            // 0.64.
            const float t = float(fadeTick), n = float(fadeLength);
            a = fadeIn ? t * a / n : a - t * a / n;
        }
        alpha.setNumber(a * alphaMultiplier);
    } else {
        alpha.setNumber(0);
    }

    updateParticles();
    syncSpine();
    if (video)
        updateVideo();

    // A clone shares its source's box, which ticks once, with its owner.
    if (textInput && textInput->owner == this)
        textInput->update();

    // The cycle time comes in hundredths of a frame, so 250 is published as 2.5. If the content
    // reports none, current_frame keeps its value.
    int32_t cycle = 0;
    if (content && content->getCycleTime(static_cast<int32_t>(time), &cycle))
        currentFrame.setNumber(float(cycle) * 0.01f);
}

// Builds the world placement from the element's own values and, if it has one, its parent's.
// Overrides are written into the script-visible values first, so they replace what a script stored
// there on every update while they are set.
void NSceneElement::updateWorldTransform()
{
    if (positionOverride) {
        x.setNumber(overrideX);
        y.setNumber(overrideY);
    }
    if (depthOverride)
        z.setNumber(overrideDepth);
    if (colourOverride) {
        red.setNumber(overrideRed);
        green.setNumber(overrideGreen);
        blue.setNumber(overrideBlue);
        baseAlpha.setNumber(overrideAlpha);
    }
    if (angleOverride)
        angle.setNumber(overrideAngle);
    world.x = num(x);
    world.y = num(y);
    world.sx = num(sx);
    world.sy = num(sy);
    world.angle = num(angle);
    worldDepth = num(z) + num(offsetZ);
    // The parent's world values are read as they stand, so a parent updated later in the tick
    // passes on its previous placement.
    if (const NSceneElement* P = parent) {
        float lx = P->world.sx * world.x;
        float ly = P->world.sy * world.y;
        // With the flag clear, x is a scene position. For a parent at 100 with scale 1 and angle
        // 0, x = 130 gives lx = 30 and ends at 130 again; with the flag set, x = 30 is an offset
        // and also ends at 130.
        if (!transformFlags[0])
            lx -= P->world.x;
        if (!transformFlags[1])
            ly -= P->world.y;
        if (transformFlags[2])
            worldDepth = P->worldDepth + num(z) + num(offsetZ);
        const int i = angleToIndex(P->world.angle);
        const float s = sinTable[i], k = cosTable[i];
        float rx, ry;
        // The first form is the second with ly negated, so an offset's y counts the other way:
        // under an unrotated parent of scale 1, an offset y of 20 lands 20 below the parent's y
        // value.
        if (transformFlags[0] || transformFlags[1]) {
            rx = k * lx - s * ly;
            ry = -s * lx - k * ly;
        } else {
            rx = k * lx + s * ly;
            ry = k * ly - s * lx;
        }
        if (transformFlags[4])
            world.angle += P->world.angle;
        world.x = P->world.x + rx;
        world.y = P->world.y + ry;
        if (transformFlags[6])
            world.sx *= P->world.sx;
        if (transformFlags[7])
            world.sy *= P->world.sy;
    }
    // Records the starting placement during the scene's first tick, with the parent applied but
    // before any parallax offset.
    if (scene && scene->tick == 1) {
        homeX = world.x;
        homeY = world.y;
        homeAngle = world.angle;
    }
    cx.setNumber(hotspotCentroidX + world.x);
    cy.setNumber(hotspotCentroidY + world.y);
    // Uses the final scale, which includes the parent's when the flags above say so.
    world.w = baseWidth * world.sx;
    world.h = baseHeight * world.sy;
    publishWorldPosition();
    worldW.setNumber(world.w);
    worldH.setNumber(world.h);
}

// Called at the end of the transform and again after a parallax shift, so that abs_x and abs_y
// match the shifted position.
void NSceneElement::publishWorldPosition()
{
    absX.setNumber(world.x);
    absY.setNumber(world.y);
}

// The volume rises by 0.01 and falls by 0.005 per call, so a full fade in takes about 100 calls
// and a fade out about 200. Each step is clamped so it cannot pass the target.
void NSceneElement::updateSoundVolume()
{
    if (soundCurrent < soundTarget)
        soundCurrent = soundCurrent + 0.01f > soundTarget ? soundTarget : soundCurrent + 0.01f;
    else if (soundCurrent > soundTarget)
        soundCurrent = soundCurrent - 0.005f < soundTarget ? soundTarget : soundCurrent - 0.005f;
    // The level keeps moving for every element, but only the current owner may set the volume of
    // the sound or start it.
    if (!sound || sound->hoverOwner != this)
        return;
    // The zoom zones' open progress over this scene joins here with them.
    const float v = soundVolumeFactor * soundCurrent;
    if (sound->isSounding()) {
        sound->setVolume(v, theEngine);
        return;
    }
    if (!theEngine || !theEngine->current || !theEngine->resources)
        return;
    theEngine->resources->playing.addUnique(sound);
    sound->setVolume(v, theEngine);
    // By its kind: an Ogg hover sound is a stream.
    sound->start(false);
}

// The last element to claim the sound drives it; the earlier owner stops at the owner test in
// updateSoundVolume.
void NSceneElement::claimHoverSound()
{
    if (!sound)
        return;
    sound->hoverOwner = this;
    soundTarget = 1;
}

// Hands ownership to the script's afterClosures, or destroys the closure when there is no script
// to take it. The caller's pointer is cleared either way, so cleanup cannot free it again.
void NSceneElement::moveClosureToScript(VoScriptClosure*& closure)
{
    if (!closure)
        return;
    if (scene && scene->script)
        scene->script->afterClosures.append(closure);
    else
        VoSceneServices::destroy(closure);
    closure = nullptr;
}

void NSceneElement::startFade(bool in, int ticks, bool nonBlocking, VoScriptClosure* closure)
{
    if (fadeTick < fadeLength) {
        // Another closure's fade ends first (its closure runs) and the new
        // one starts from 0; only the same closure continues the fraction.
        if (closure != fadeClosure) {
            // endFade reads fadeIn, so the old fade has to end before the new direction is stored
            // below.
            endFade();
            fadeTick = 0;
        } else {
            // Keeps the fraction already done: tick 10 of 40 becomes tick 5 of a new length of 20.
            // Two calls without a closure count as the same one and continue as well.
            fadeTick = static_cast<int32_t>(static_cast<long long>(fadeTick) * ticks / fadeLength);
        }
    } else {
        fadeTick = 0;
    }
    // A length of 0 makes the test at the bottom end the fade at once, so nothing waits on it
    // during shutdown.
    if (theEngine && theEngine->shuttingDown)
        ticks = 0;
    if (ticks < 0)
        ticks = 0;
    fadeIn = in;
    fadeLength = ticks;
    fadeNonBlocking = nonBlocking;
    if (fadeClosure != closure)
        VoSceneServices::destroy(fadeClosure);
    fadeClosure = closure;
    // update publishes an alpha of 0 for a hidden element, so a fade in has to make it visible
    // before it can show.
    if (in)
        visible = 1;
    if (fadeTick >= fadeLength)
        endFade();
}

void NSceneElement::endFade()
{
    // With both counters at 0 the test for a running fade is false, so update leaves the alpha
    // unscaled.
    fadeTick = fadeLength = 0;
    if (!fadeIn)
        visible = 0;
    moveClosureToScript(fadeClosure);
}

void NSceneElement::startAnimation(float animationSpeed, int from, int to, bool loop, VoScriptClosure* closure)
{
    // Otherwise updateWorldTransform would go on writing the override position into x and y.
    positionOverride = 0;
    playing = 1;
    start = from;
    time = float(from);
    end = to;
    // Zero and negative speeds are raised to 0.01 too.
    speed = animationSpeed < 0.01f ? 0.01f : animationSpeed;
    looping = loop;
    // A closure replaced here is destroyed without being run, unlike that of an interrupted fade,
    // which goes to the script.
    if (endClosure != closure)
        VoSceneServices::destroy(endClosure);
    endClosure = closure;
}

bool NSceneElement::setSpriteAnimation(const NValue* value)
{
    if (!content || content->kind != VoRenderable::kAnimatedImage || !value)
        return false;
    // Playback is rewound even if the selection below fails.
    time = 0;
    currentFrame.setNumber(0);
    VoAnimatedImage* anim = static_cast<VoAnimatedImage*>(content);
    if (value->isNumber())
        return anim->selectAnimation(roundToInt(value->number));
    if (value->isString())
        return anim->selectAnimationByName(value->string);
    return false;
}

// Sets existing pairs back to the full range 0 .. 1. Missing pairs stay missing, since
// namedPropertyAt makes them on first use.
void NSceneElement::resetRanges()
{
    if (xRange) {
        xRange[0].setNumber(0);
        xRange[1].setNumber(1);
    }
    if (yRange) {
        yRange[0].setNumber(0);
        yRange[1].setNumber(1);
    }
}

// For callers that already hold an interned name; it never creates the property, while getProperty
// interns first and can create it.
NValue* NSceneElement::findPropertyInterned(const char* internedName)
{
    NNamedValue* p = internedName ? properties.find(internedName, false) : nullptr;
    return p ? &p->value : nullptr;
}

// The result is a position in kPropertyRows and does not depend on the element, so it can be
// looked up once and passed to namedPropertyAt for any of them. Unknown names and null give -1.
int16_t NSceneElement::findNamedPropertyRow(const char* propertyName)
{
    if (!propertyName)
        return -1;
    for (int16_t i = 0; i < kPropertyRowCount; i++)
        if (std::strcmp(propertyName, kPropertyRows[i].name) == 0)
            return i;
    return -1;
}

NValue* NSceneElement::namedPropertyAt(int row)
{
    if (row < 0 || row >= kPropertyRowCount)
        return nullptr;
    const PropertyRow& r = kPropertyRows[row];
    switch (r.kind) {
    case ROW_MEMBER:
        return &(this->*r.member);
    case ROW_X1:
    case ROW_X2:
        // Pairs are made on first access, even for a read. The comparison below adds 0 or 1 to
        // pick the first or second value.
        if (!xRange)
            xRange = makeRange(scene);
        return xRange ? xRange + (r.kind == ROW_X2) : nullptr;
    case ROW_Y1:
    case ROW_Y2:
        if (!yRange)
            yRange = makeRange(scene);
        return yRange ? yRange + (r.kind == ROW_Y2) : nullptr;
    case ROW_HO_TEXT_X:
    case ROW_HO_TEXT_Y:
        return hoTextCell(r.kind == ROW_HO_TEXT_Y);
    }
    return nullptr;
}

NValue* NSceneElement::hoTextCell(bool vertical)
{
    // Scratch values: the cell is the item's, read afresh on every use, so
    // nothing a script writes here is kept. A ring, so that the reads of one
    // statement (a comparison of two cells, a "math" of ten) never share one.
    static constexpr int kScratchCount = 32;
    // A returned cell is reused after 32 further calls on the same thread, so callers must read it
    // promptly and not keep the pointer.
    static thread_local NValue scratch[kScratchCount];
    static thread_local int next = 0;
    if (!hoInfo || !hoInfo->item)
        return nullptr;
    NValue* cell = &scratch[next];
    next = (next + 1) % kScratchCount;
    cell->setNumber(vertical ? hoInfo->item->y : hoInfo->item->x);
    return cell;
}

void NSceneElement::bindScripts()
{
    if (VoSceneServices::bindElementScripts)
        VoSceneServices::bindElementScripts(this);
}

// Looks only among the element's own named properties; built-in words such as x are found through
// the row table instead. With create set, a missing property is added.
NValue* NSceneElement::getProperty(const char* propertyName, bool create)
{
    if (!propertyName || !theEngine)
        return nullptr;
    NNamedValue* p = properties.find(theEngine->intern(propertyName), create);
    return p ? &p->value : nullptr;
}
