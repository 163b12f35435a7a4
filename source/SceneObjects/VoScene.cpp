// Scenes: construction, loading (frame scenes, parents, the update order),
// initialisation with the default variables, the resource policy, the tick,
// drawing, the lifecycle signals, the pre-save flush and the lookups.

#include "VoScene.h"

#include "KRenderer.h"
#include "KWindow.h"
#include "NSceneElement.h"
#include "NSceneElementProperty.h"
#include "NScriptEvent.h"
#include "NTextParse.h"
#include "TheoraVideo.h"
#include "VoAnimatedImage.h"
#include "VoContent.h"
#include "VoCustomImage.h"
#include "VoDrawableImage.h"
#include "VoEffect.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoSceneCamera.h"
#include "VoSceneImage.h"
#include "VoSaveArchive.h"
#include "VoSceneServices.h"
#include "VoTextInput.h"
#include "VoShader.h"
#include "VoScript.h"
#include "VoVideo.h"

#include <cstdio>
#include <cstring>
#include <new>

// While this hook is null, draw() shows the elements alone.
void (*VoScene::drawParticles)(VoScene*) = nullptr;

void NSceneGroup::init(VoScene* owner, const char* groupName)
{
    scene = owner;
    // Interned, so equal names share one address. Without an engine the group stays nameless.
    name = groupName && theEngine ? theEngine->intern(groupName) : nullptr;
    selfValue.setPointer(NVALUE_GROUP, this);
    members.count = 0;
}

VoScene::VoScene(VoContent* owner) : content(owner)
{
    mainGroup.members.setGrowBy(50);
    // The main group holds the scene's elements: addElement() and cloneElement() both append to
    // it.
    mainGroup.init(this, "*");
    mainGroupValue.setPointer(NVALUE_GROUP, &mainGroup);
    updateOrder.setGrowBy(50);
    // clearForRebuild() deletes the script and leaves the pointer null, which is why the methods
    // here test it before use.
    script = new VoScript(owner, this);
}

// Elements clean up what they own outside the pools; then the script, the
// camera and the effects go; the pools free the rest in one sweep.
VoScene::~VoScene()
{
    for (NSceneElement* e : mainGroup.members)
        if (e)
            e->cleanup();
    // With a depth above 0, dropEffects() would only mark the effects and their memory would be
    // lost with the scene.
    effectWalkDepth = 0;
    dropEffects();
    delete camera;
    camera = nullptr;
    delete script;
    script = nullptr;
    // Paintable and render-target images own GPU pictures and buffers.
    delete drawableImagePool;
    drawableImagePool = nullptr;
    delete customImagePool;
    customImagePool = nullptr;
}

void VoScene::setName(const char* text)
{
    name = text && theEngine ? theEngine->intern(text) : nullptr;
    nameValue.setString(name);
    // The cached answer of isPointersScene() depends on the name, so it goes back to unknown.
    pointersScene = -1;
}

NValue* VoScene::cell(const char* variable)
{
    VoScriptVariable* v = script ? script->findVariable(variable) : nullptr;
    return v ? v->value : nullptr;
}

NValue* VoScene::getProperty(const char* propertyName)
{
    struct Row {
        const char* name;
        NValue VoScene::*member;
    };
    // Pointers to members let one static table serve every scene. These four names give the
    // scene's own values, so a write through the result changes the scene.
    static const Row kRows[] = {
        {"name", &VoScene::nameValue},
        {"local_name", &VoScene::localNameValue},
        {"parent_scene", &VoScene::parentValue},
        {"main_group", &VoScene::mainGroupValue},
    };
    if (!propertyName)
        return nullptr;
    for (const Row& r : kRows)
        if (std::strcmp(propertyName, r.name) == 0)
            return &(this->*r.member);
    // The camera's zoom as copies: writing them does not move the camera.
    if (!camera)
        return nullptr;
    // The copy lives in the camera and is filled on request: a later request for the same name
    // overwrites what an earlier caller's pointer shows.
    if (std::strcmp(propertyName, "scale") == 0) {
        camera->scratchScale.setNumber(camera->zoom);
        return &camera->scratchScale;
    }
    if (std::strcmp(propertyName, "x") == 0) {
        camera->scratchX.setNumber(camera->zoomCentreX);
        return &camera->scratchX;
    }
    if (std::strcmp(propertyName, "y") == 0) {
        camera->scratchY.setNumber(camera->zoomCentreY);
        return &camera->scratchY;
    }
    return nullptr;
}

// ---- load ----

void VoScene::load()
{
    readSceneFile(folder, fileName);
    // The frame's elements and tracks are added behind the scene's own, so indices below these
    // counts tell the two apart when the shift is applied.
    const int ownElements = mainGroup.members.count;
    const int ownTracks = tracks.count;

    VoScene* frame = nullptr;
    // A zoom zone without its own BACKDROP borrows a frame chosen by the size of its BACKGROUND:
    // 800 by 600 looks for the scene zz_800_600.
    if (zoomZone && !findElement("BACKDROP")) {
        if (NSceneElement* bg = findElement("BACKGROUND")) {
            char frameName[64];
            std::snprintf(frameName, sizeof frameName, "zz_%d_%d", roundToInt(bg->baseWidth),
                          roundToInt(bg->baseHeight));
            frame = content ? content->findScene(frameName) : nullptr;
            if (frame) {
                readSceneFile(frame->folder, frame->fileName ? frame->fileName : frame->name);
                // The frame's script joins this scene's when the parser
                // offers a file loader.
                if (VoScene::loadScriptFile) {
                    char path[512];
                    std::snprintf(path, sizeof path, "%s/%s.script", frame->folder ? frame->folder : "",
                                  frameName);
                    VoScene::loadScriptFile(script, path);
                }
            }
        }
    }

    // This must follow the reading of both files, since a parent may come from either, and it sets
    // the parent pointers that the shift below tests.
    orderElements();

    NSceneElement* root = frame ? findElement("BACKGROUND_ROOT") : nullptr;
    if (!root)
        return;
    const float rx = root->x.isNumber() ? root->x.number : 0;
    const float ry = root->y.isNumber() ? root->y.number : 0;
    const float rz = root->z.isNumber() ? root->z.number : 0;
    // Elements without a parent get the root's x and y; children follow through their parent and
    // would be moved twice. The z is added to children as well.
    for (int i = 0; i < ownElements && i < mainGroup.members.count; i++) {
        NSceneElement* e = mainGroup.members[i];
        if (!e->parent) {
            e->x.setNumber((e->x.isNumber() ? e->x.number : 0) + rx);
            e->y.setNumber((e->y.isNumber() ? e->y.number : 0) + ry);
        }
        e->z.setNumber((e->z.isNumber() ? e->z.number : 0) + rz);
    }
    // Tracks that drive a shifted cell hold positions from before the shift, so their values move
    // along, or evaluating them would undo it. With the root at x = 40, values 0 and 100 become 40
    // and 140.
    for (int i = 0; i < ownTracks && i < tracks.count; i++) {
        NSceneElementProperty* t = tracks[i];
        NSceneElement* e = t->element;
        if (!e)
            continue;
        float add = 0;
        if (t->target == &e->x && !e->parent)
            add = rx;
        else if (t->target == &e->y && !e->parent)
            add = ry;
        else if (t->target == &e->z)
            add = rz;
        if (add != 0)
            for (int k = 0; k < t->count; k++)
                t->values[k] += add;
    }
}

void (*VoScene::loadScriptFile)(VoScript*, const char*) = nullptr;

// Parents before their children; members of parent cycles come last and
// keep their parent pointers.
void VoScene::orderElements()
{
    NArray<NSceneElement*>& list = mainGroup.members;
    for (NSceneElement* e : list) {
        e->ordered = 0;
        e->parent = nullptr;
        // Names are interned, so comparing addresses is enough. An element naming itself, or a
        // parent that is not in the scene, is treated as having no parent.
        if (e->parentName && e->parentName != e->name) {
            NSceneElement* p = findElementInterned(e->parentName);
            e->parent = p != e ? p : nullptr;
        }
    }
    updateOrder.count = 0;
    for (NSceneElement* e : list)
        if (!e->parent) {
            updateOrder.append(e);
            e->ordered = 1;
        }
    // Each pass appends elements whose parent is already in the order. With C under B under A,
    // listed as C, B, A, the roots give A, the first pass adds B and the second adds C; a pass
    // that adds nothing ends the loop. An element without the mark has a parent here, so the
    // pointer needs no test.
    for (bool grew = true; grew;) {
        grew = false;
        for (NSceneElement* e : list)
            if (!e->ordered && e->parent->ordered) {
                updateOrder.append(e);
                e->ordered = 1;
                grew = true;
            }
    }
    for (NSceneElement* e : list)
        if (!e->ordered) {
            updateOrder.append(e);
            e->ordered = 1;
        }
}

// ---- init ----

void VoScene::init()
{
    initialising = true;
    // The camera outlives clearForRebuild(), so it is made only once, but its variables must be
    // bound again each time because the script behind them may be new.
    if (!camera)
        camera = new VoSceneCamera(this);
    camera->bindVariables();
    mainGroupValue.setPointer(NVALUE_GROUP, &mainGroup);

    for (NSceneElement* e : mainGroup.members)
        e->setupAfterLoad();

    // A group whose name begins with crop_ is clipped by the element of the same name: the members
    // of crop_window get the element crop_window as their clipElement. Without such an element the
    // group has no effect on clipping.
    for (NSceneGroup* g : groups) {
        if (!g || !g->name || std::strncmp(g->name, "crop_", 5) != 0)
            continue;
        NSceneElement* clip = findElementInterned(g->name);
        if (!clip)
            continue;
        for (NSceneElement* m : g->members)
            if (m)
                m->clipElement = clip;
    }

    parallaxEnabled = true;
    // The defaults of the scene variables, in this order; a row without a
    // value is created and left unset.
    struct Row {
        const char* name;
        NValue* VoScene::*cell;  // null: not kept by the scene
        bool set;
        float value;
    };
    static const Row kRows[] = {
        {"#zoom_scale", &VoScene::zoomScale, false, 0},
        {"#zoom_alpha", &VoScene::zoomAlpha, false, 0},
        {"#e_inventory_ho_w", &VoScene::inventoryHoWidth, false, 0},
        {"#no_inventory", &VoScene::noInventory, true, 0},
        {"#no_pointer", &VoScene::noPointer, true, 0},
        {"#no_hud", &VoScene::noHud, true, 0},
        {"#layer", &VoScene::layer, true, 0},
        {"#no_hud_input", &VoScene::noHudInput, false, 0},
        {"#singleplay", &VoScene::singleplay, false, 0},
        {"#has_overclick", &VoScene::hasOverclick, false, 0},
        {"#open_time", &VoScene::openTime, true, 0.5f},
        {"#close_time", &VoScene::closeTime, true, 0.5f},
        {"#background_fade", &VoScene::backgroundFade, true, 1.0f},
        {"#non_blocking", &VoScene::nonBlocking, true, 0},
        {"#background_music", &VoScene::backgroundMusic, false, 0},
        {"#background_music_random_seek", &VoScene::backgroundMusicRandomSeek, false, 0},
        {"#e_music_factor", &VoScene::musicFactor, false, 0},
        {"#voice_affect_music", &VoScene::voiceAffectsMusic, false, 0},
        {"#CAMERA_X", nullptr, true, 0},
        {"#CAMERA_Y", nullptr, true, 0},
        {"#CAMERA_SCALE", nullptr, true, 1.0f},
    };
    // Rows marked set overwrite whatever value the variable had, so running init() again returns
    // them to their defaults. Rows without a member pointer are set in the script but not
    // remembered by the scene.
    for (const Row& r : kRows) {
        NValue* v = cell(r.name);
        if (r.cell)
            this->*r.cell = v;
        if (v && r.set)
            v->setNumber(r.value);
    }

    // One full tick with the defaults in place, so bindScripts() below meets elements that have
    // been updated and sorted once.
    update();

    for (NSceneElement* e : mainGroup.members)
        if (e)
            e->bindScripts();
    initCount++;

    initialising = false;
    // The function belongs to the present script; clearForRebuild() clears the pointer when that
    // script is deleted.
    punishmentFunction = script ? script->findFunction("ho_punishment") : nullptr;
    initialised = true;
}

// ---- resources ----

namespace {
// A missing variable, a text or a number such as 2 counts as off.
bool exactlyOne(const NValue* v)
{
    return v && v->isNumber() && v->number == 1.0f;
}
}  // namespace

// The cells are found once: drawing asks every frame.
bool VoScene::runtimeLoading()
{
    // While the variable cannot be found the pointer stays null and the search is repeated; once
    // found, the cell is read directly, so later changes of its value are seen.
    if (!runtimeLoadingCell)
        runtimeLoadingCell = cell("#runtime_loading");
    return exactlyOne(runtimeLoadingCell);
}

bool VoScene::lockOnOpen()
{
    if (!lockOnOpenCell)
        lockOnOpenCell = cell("#lock_on_open");
    return exactlyOne(lockOnOpenCell);
}

bool VoScene::isPointersScene()
{
    // A negative value means not yet worked out. Both names are interned, so comparing addresses
    // is enough, and setName() makes the answer unknown again.
    if (pointersScene < 0)
        pointersScene = name && theEngine && name == theEngine->intern("pointers") ? 1 : 0;
    return pointersScene == 1;
}

void VoScene::openResources()
{
    // A second call while open would take every reference twice and leave
    // the resources held after the one release.
    if (resourcesOpen)
        return;
    // With runtime loading the elements are not loaded here. The scene named pointers is exempt
    // and loads at once.
    const bool runtime = runtimeLoading() && !isPointersScene();
    // Marked open first: two system scenes that fade to each other would
    // otherwise open one another without end.
    resourcesOpen = true;
    VoScriptVariable* fadeTo = script ? script->findVariable("#e_fade_to_scene") : nullptr;
    if (fadeTo && fadeTo->value && fadeTo->value->kind == NVALUE_SCENE) {
        VoScene* s = fadeTo->value->as<VoScene>();
        // The target is remembered only when this scene opened it, so releaseResources() does not
        // close a scene that somebody else had opened before.
        if (s && s != this && s->system && !s->resourcesOpen) {
            s->openResources();
            fadeToScene = s;
        }
    }
    if (!runtime)
        for (NSceneElement* e : mainGroup.members)
            e->loadResources();
    if (VoSceneServices::preloadSounds)
        VoSceneServices::preloadSounds(script);
    if (!content)
        return;
    // Child scenes open with their parent if they are zoom zones or not gameplay. Those with
    // lock_on_open are left out because acquireOnOpen() opens them. The call goes on into their
    // own children, and resourcesOpen stops repeats.
    for (VoScene* child : content->scenes)
        if (child && child != this && child->parent == this && !child->lockOnOpen() &&
            (child->zoomZone || !child->gameplay))
            child->openResources();
}

void VoScene::releaseResources()
{
    if (resourcesOpen) {
        const bool runtime = runtimeLoading();
        for (NSceneElement* e : mainGroup.members) {
            // Under runtime loading, only elements marked as loaded are unloaded, since
            // openResources() loaded none of them.
            if (!runtime || e->resourcesLoaded)
                e->unloadResources();
            e->resourcesLoaded = 0;
        }
        resourcesOpen = false;
        if (VoSceneServices::releaseSounds)
            VoSceneServices::releaseSounds(script);
        dropEffects();
    }
    // The choice of children must match the one in openResources(), or a child would stay open
    // after its parent. It runs even if this scene was not open, as a child may be.
    if (content)
        for (VoScene* child : content->scenes)
            if (child && child != this && child->parent == this && !child->lockOnOpen() &&
                (child->zoomZone || !child->gameplay))
                child->releaseResources();
    if (fadeToScene && fadeToScene->resourcesOpen) {
        VoScene* target = VoSceneServices::transitionTarget ? VoSceneServices::transitionTarget(content) : nullptr;
        // While a transition is heading for that scene its resources are still needed, so both
        // they and the pointer are kept for a later release.
        if (fadeToScene != target) {
            fadeToScene->releaseResources();
            fadeToScene = nullptr;
        }
    }
}

void VoScene::acquireOnOpen()
{
    // Both onEnter() and onOpen() come here; the mark records that the opening was done on this
    // path, and releaseOnClose() undoes it once.
    if (customSystem && !customSystemOpened) {
        openResources();
        customSystemOpened = 1;
        return;
    }
    if (lockOnOpen())
        openResources();
}

void VoScene::releaseOnClose()
{
    // For these scenes the mark alone decides, and the tests below do not apply to them.
    if (customSystem) {
        if (customSystemOpened) {
            releaseResources();
            customSystemOpened = 0;
        }
        return;
    }
    // Other scenes keep their resources after closing; they are released by a direct call or along
    // with their parent.
    if (lockOnOpen() || runtimeLoading())
        releaseResources();
}

// ---- the tick ----

void VoScene::update()
{
    // The order matters: the playheads move first so tracks are evaluated at this tick's time,
    // elements then update from the new values with parents ahead of children, and the depth sort
    // comes last so drawing sees the result.
    tick++;
    updatePlayheads();
    updateEffects();
    evaluateTracks();
    for (NSceneElement* e : updateOrder)
        e->update();
    sortByDepth();
}

namespace {
// Moves a closure to the script's after-closure queue, counting it busy
// unless it is a non-blocking one.
void queueClosure(VoScene* scene, VoScriptClosure*& closure)
{
    if (!closure)
        return;
    // Counted when queued, so the content is already busy before the closure has had its turn.
    if (!VoSceneServices::nonBlocking(closure))
        VoSceneServices::busy(scene->content);
    if (scene->script)
        scene->script->afterClosures.append(closure);
    else
        VoSceneServices::destroy(closure);
    // Ownership has moved to the queue, or the closure is gone; a pointer left in the element
    // would let it be queued or destroyed a second time.
    closure = nullptr;
}
}  // namespace

void VoScene::updatePlayheads()
{
    for (NSceneElement* e : mainGroup.members) {
        // Both old values are needed further down to tell whether the playhead stopped, or crossed
        // into a new cycle, during this very tick.
        const float oldTime = e->time;
        const bool wasPlaying = e->playing;
        if (e->isActive()) {
            // A start above the end plays backwards. From 20 to 0 at speed 3 the time passes 2,
            // would reach -1, and is held at 0 exactly.
            if (e->start > e->end) {
                e->time -= e->speed;
                if (e->time <= float(e->end)) {
                    e->time = float(e->end);
                    e->playing = 0;
                }
            } else {
                e->time += e->speed;
                if (e->start >= 0) {
                    e->playing = 0;
                } else if (e->time >= float(e->end)) {
                    e->time = float(e->end);
                    e->playing = 0;
                }
            }
            // A clone's skeleton and shader are its source's: one clock,
            // advanced once.
            if (e->skeletonValid && e->ownsSkeleton())
                e->handOverToSkeleton();
            if (e->shader && !e->borrowed)
                e->shader->update(0.01f);
        }

        if (e->events.count) {
            // A looping element's time keeps growing, so it is folded into one cycle: with
            // cycleLength 40, time 85 gives 5 and raises the signals of the events at 5. A
            // negative time is not folded.
            int t = roundToInt(e->time);
            if (t >= 0 && e->cycleLength > 0)
                t %= e->cycleLength;
            for (NScriptEvent* ev : e->events)
                if (ev && ev->time == t && ev->signal)
                    ev->signal->raised = 1;
        }

        if (e->playing)
            continue;
        // An element that was playing before this tick and is not now has just ended. One that was
        // already still gets here only through the cycle test below.
        bool fire = wasPlaying;
        // Whole cycles are compared: with cycleLength 40, going from 39 to 41 changes the quotient
        // from 0 to 1 and fires, while 41 to 43 does not.
        if (!fire && e->afterAnimatePending && e->cycleLength > 0)
            fire = roundToInt(oldTime) / e->cycleLength < roundToInt(e->time) / e->cycleLength;
        if (!fire)
            continue;
        queueClosure(this, e->endClosure);
        if (e->afterAnimatePending) {
            // Cleared before queueing, so a repeating animation hands over its closure once and
            // not at the end of each cycle.
            e->afterAnimatePending = 0;
            queueClosure(this, e->afterAnimateClosure);
        }
    }
}

void VoScene::updateEffects()
{
    // Callbacks run inside the walk may append, remove or drop effects;
    // removals only mark, so indices stay valid and the walk deletes.
    effectWalkDepth++;
    // The count is read again on each turn, so effects appended by a callback are updated in the
    // same walk.
    for (int i = 0; i < effects.count;) {
        VoEffect* fx = effects[i];
        if (fx && !fx->removed && !fx->finished) {
            fx->update();
            i++;
            continue;
        }
        // An effect that ended by itself, or through finishEffect(), gets its finish callback. One
        // marked removed goes without it.
        if (fx && !fx->removed)
            fx->finish();
        // The finish callback may have marked it removed: it goes all the same.
        delete fx;
        // The index stays put, because the next effect has moved into this place.
        effects.removeAt(i);
    }
    effectWalkDepth--;
}

bool VoScene::finishEffect(uint32_t id)
{
    for (VoEffect* fx : effects)
        if (fx && !fx->removed && fx->id == id) {
            // Only a mark: updateEffects() calls finish() and deletes the effect when its walk
            // reaches it.
            fx->finished = 1;
            return true;
        }
    return false;
}

bool VoScene::removeEffect(uint32_t id)
{
    for (int i = 0; i < effects.count; i++) {
        VoEffect* fx = effects[i];
        if (!fx || fx->removed || fx->id != id)
            continue;
        // Within a walk the effect may be the very one whose update() is running, and taking it
        // out would shift the indices, so updateEffects() deletes it later. Outside a walk it goes
        // at once. The finish callback is not called in either case.
        if (effectWalkDepth > 0) {
            fx->removed = 1;
            return true;
        }
        delete fx;
        effects.removeAt(i);
        return true;
    }
    return false;
}

void VoScene::dropEffects()
{
    // The array itself must stay as it is until the walk is over, so the count is not reset here.
    if (effectWalkDepth > 0) {
        for (VoEffect* fx : effects)
            if (fx)
                fx->removed = 1;
        return;
    }
    for (VoEffect* fx : effects)
        delete fx;
    effects.count = 0;
}

void VoScene::evaluateTracks()
{
    for (NSceneElementProperty* t : tracks)
        t->evaluate();
}

// Insertion sort: linear on the nearly sorted list of every tick, and stable
// (only strictly greater depths move down).
void VoScene::sortByDepth()
{
    // Draw goes from the last entry to the first, so the greatest depth is painted first and the
    // smallest ends on top. The list changes order, but updateOrder does not.
    NArray<NSceneElement*>& list = mainGroup.members;
    for (int i = 1; i < list.count; i++) {
        NSceneElement* e = list[i];
        const float d = e->worldDepth;
        int j = i - 1;
        while (j >= 0 && list[j]->worldDepth > d) {
            list[j + 1] = list[j];
            j--;
        }
        list[j + 1] = e;
    }
}

void VoScene::sortByArea()
{
    // Smallest area first, so draw paints large elements before small ones. The next update()
    // sorts by depth again, but that sort is stable, so the order by area survives among equal
    // depths.
    NArray<NSceneElement*>& list = mainGroup.members;
    for (int i = 1; i < list.count; i++) {
        NSceneElement* e = list[i];
        const float a = e->baseWidth * e->baseHeight;
        int j = i - 1;
        while (j >= 0 && list[j]->baseWidth * list[j]->baseHeight > a) {
            list[j + 1] = list[j];
            j--;
        }
        list[j + 1] = e;
    }
}

// ---- drawing ----

namespace {
void switchClipOff()
{
    if (KRenderer* r = KRenderer::get())
        r->clearClipRect();
    // The remembered state must change together with the renderer's, or later clipping decisions
    // would rest on a rectangle that is no longer set.
    NSceneElementHighlight::clipInForce = nullptr;
    NSceneElementHighlight::clipKnown = true;
}

void flushBatch()
{
    if (theEngine)
        theEngine->endBatch();
}
}  // namespace

void VoScene::draw(float alpha, NSceneGroup* group, bool setView)
{
    // Kept on the scene because the drawParticles hook receives nothing else it could take the
    // opacity from.
    drawAlpha = alpha;
    // A scene can be drawn before init() has made its camera.
    if (!camera)
        camera = new VoSceneCamera(this);
    camera->update();
    KWindow* window = KWindow::current();
    if (setView && window) {
        // The y is negated for the window and for the game's view alike; the two must describe the
        // same view while the elements draw.
        window->setViewTransform(camera->viewX, -camera->viewY, camera->viewAngle, camera->viewScale, 0);
        if (theGame) {
            theGame->view.x = camera->viewX;
            theGame->view.y = -camera->viewY;
            theGame->view.rotation = camera->viewAngle;
            theGame->view.zoom = camera->viewScale;
        }
    }
    switchClipOff();
    const bool runtimeFlag = runtimeLoading() && !isPointersScene();
    NSceneGroup* g = group ? group : &mainGroup;
    // From the last entry to the first, so that after sortByDepth() the nearest element covers the
    // others. The index is passed on to the element.
    for (int i = g->members.count - 1; i >= 0; i--)
        if (NSceneElement* e = g->members[i])
            e->render(alpha, runtimeFlag, i);
    // Quads still waiting in the batch must reach the screen before the particles, or they would
    // be painted over them.
    flushBatch();
    if (drawParticles)
        drawParticles(this);
    flushBatch();
    switchClipOff();
    if (setView && window) {
        // Back to the plain view, so what is drawn after the scene is not moved or scaled by its
        // camera. The game's copy is reset with it.
        window->setViewTransform(0, 0, 0, 1, 0);
        if (theGame)
            theGame->view = VoView();
    }
}

void VoScene::drawHud()
{
    // Waiting scene quads go out first, so the counters land on top of them.
    flushBatch();
    if (VoSceneServices::drawInventoryCounters)
        VoSceneServices::drawInventoryCounters(this);
}

// ---- lifecycle signals ----

void VoScene::raiseSignal(const char* signalName)
{
    if (!script)
        return;
    // Raising only sets a mark. A script without a signal of this name is no error.
    if (VoScriptSignal* s = script->findSignal(signalName))
        s->raised = 1;
}

void VoScene::onEnter()
{
    // Resources are acquired before the signal is raised, so what the script does on enter finds
    // them open.
    acquireOnOpen();
    if (camera) {
        camera->zoom = 1;
        // The zoom returns to 1 around the middle of the screen area: an offset of 20 and a half
        // width of 400 give 420.
        camera->zoomCentreX = screenOffsetX + screenHalfWidth;
        camera->zoomCentreY = screenOffsetY + screenHalfHeight;
    }
    raiseSignal("enter");
    for (NSceneElement* e : mainGroup.members) {
        // Playheads that have advanced start again from 0; a negative time is kept.
        if (e->time > 0)
            e->time = 0;
        if (e->content)
            e->hoverAlpha = 0;
    }
}

void VoScene::clearForRebuild()
{
    // Pooled elements stay allocated (only emptied), so a pointer another
    // scene's script still holds reads a dead element, never freed memory.
    for (NSceneElement* e : mainGroup.members)
        if (e)
            e->cleanup();
    mainGroup.members.count = 0;
    updateOrder.count = 0;
    // The group records are pooled as well, so they are emptied before the list forgets them and a
    // pointer still held finds no members.
    for (NSceneGroup* g : groups)
        if (g)
            g->members.count = 0;
    groups.count = 0;
    tracks.count = 0;
    dropEffects();
    if (camera) {
        // The camera itself survives, but these point to an element just cleaned up and to cells
        // of the script about to be deleted. init() binds the camera's variables again.
        camera->cameraElement = nullptr;
        camera->cameraX = camera->cameraY = camera->cameraScale = nullptr;
    }
    delete script;
    script = nullptr;
    // These were taken from the script just deleted and would dangle. init() fills them again from
    // the new script.
    static NValue* VoScene::*const kCells[] = {
        &VoScene::backgroundMusic, &VoScene::backgroundMusicRandomSeek, &VoScene::openTime, &VoScene::closeTime,
        &VoScene::backgroundFade,  &VoScene::nonBlocking,               &VoScene::inventoryHoWidth,
        &VoScene::zoomScale,       &VoScene::zoomAlpha,                 &VoScene::noHud,
        &VoScene::noPointer,       &VoScene::noInventory,               &VoScene::layer,
    };
    for (NValue* VoScene::*c : kCells)
        this->*c = nullptr;
    // A null here makes the next question search the new script.
    runtimeLoadingCell = nullptr;
    lockOnOpenCell = nullptr;
    punishmentFunction = nullptr;
    initialised = false;
}

void VoScene::onEntered() { raiseSignal("entered"); }
void VoScene::onLeaving() { raiseSignal("leaving"); }

void VoScene::onLeave()
{
    releaseOnClose();
    raiseSignal("leave");
    // Set only while the closures below run, so code they call can tell that the scene is on its
    // way out.
    leaving = 1;
    // Actions still queued are run now instead of being left for a scene that no longer ticks.
    // This comes before the element closures are destroyed.
    if (VoSceneServices::runAfterClosures)
        VoSceneServices::runAfterClosures(script);
    for (NSceneElement* e : mainGroup.members) {
        // Closures still waiting on an element are dropped without being run.
        VoSceneServices::destroy(e->endClosure);
        VoSceneServices::destroy(e->afterAnimateClosure);
        VoSceneServices::destroy(e->fadeClosure);
    }
    leaving = 0;
    if (VoSceneServices::clearHeldItem)
        VoSceneServices::clearHeldItem(content);
}

void VoScene::onOpen()
{
    // As on entering, resources come before the signal, but the camera and the playheads stay as
    // they are.
    acquireOnOpen();
    raiseSignal("open");
    for (NSceneElement* e : mainGroup.members)
        if (e->content)
            e->hoverAlpha = 0;
}

void VoScene::onOpened() { raiseSignal("opened"); }
void VoScene::onClose() { raiseSignal("close"); }

void VoScene::onClosed()
{
    // The content forgets its render target scene before this scene's resources may be released.
    if (VoSceneServices::forgetRenderTargetScene)
        VoSceneServices::forgetRenderTargetScene(content);
    releaseOnClose();
    raiseSignal("closed");
}

// ---- lookups ----

VoInventoryItem* VoScene::findInventoryItem(const char* itemName)
{
    // The question climbs to the topmost parent, and that scene asks the content, so a zoom zone
    // and its parent see the same items.
    if (parent)
        return parent->findInventoryItem(itemName);
    return content ? content->findInventoryItem(itemName) : nullptr;
}

NSceneElement* VoScene::findElementInterned(const char* elementName)
{
    if (!elementName)
        return nullptr;
    // Compares addresses, so the name must be interned; findElement() takes ordinary text. With
    // duplicate names the first in the present order wins, and sorting can change which one that
    // is.
    for (NSceneElement* e : mainGroup.members)
        if (e && e->name == elementName)
            return e;
    return nullptr;
}

NSceneGroup* VoScene::findGroupInterned(const char* groupName)
{
    return groupName ? groups.find(groupName) : nullptr;
}

NSceneElement* VoScene::findElement(const char* elementName)
{
    if (!elementName || !theEngine)
        return nullptr;
    // Looks the text up instead of interning it: a name that is not in the table belongs to no
    // element, and asking does not make the table grow.
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(elementName);
    return entry ? findElementInterned(entry->string) : nullptr;
}

NSceneGroup* VoScene::findGroup(const char* groupName)
{
    if (!groupName || !theEngine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = theEngine->findString(groupName);
    return entry ? findGroupInterned(entry->string) : nullptr;
}

NSceneElement* VoScene::addElement(const char* elementName)
{
    NSceneElement* e = elementPool.produce();
    e->init(this, elementName);
    // The new element is not yet in updateOrder and gets no update until orderElements() has run;
    // cloneElement() adds its copy there itself.
    mainGroup.members.append(e);
    return e;
}

NSceneGroup* VoScene::addGroup(const char* groupName)
{
    NSceneGroup* g = groupPool.produce();
    g->init(this, groupName);
    groups.append(g);
    return g;
}

NSceneElement* VoScene::cloneElement(NSceneElement* source, const char* cloneName)
{
    if (!source || !theEngine)
        return nullptr;
    NSceneElement* e = elementPool.produce();
    // The pool's item is replaced in place by the copy.
    e->~NSceneElement();
    // Copying takes over the source's fields, including its parent and pointers, so the lines
    // below reset what must differ: the name, the save marks and spec.
    new (e) NSceneElement(*source);
    e->saveFlag = 0;
    e->noSerialize.setNumber(0);
    e->name = cloneName ? theEngine->intern(cloneName) : nullptr;
    e->nameValue.setString(e->name);
    e->spec = nullptr;
    // At the end of the list the clone is painted first, and as the sort is stable it stays behind
    // elements of equal depth.
    mainGroup.members.append(e);
    // The parent copied from an ordered source already stands earlier in the list, so appending
    // keeps parents ahead of children.
    updateOrder.append(e);
    e->ordered = 1;
    return e;
}

void VoScene::screenToScene(KVector2* point)
{
    if (!point)
        return;
    // The screen offset comes off before the camera's view is undone. With offset (100, 50), the
    // point (300, 200) becomes (200, 150), which is the final answer when there is no camera.
    point->x -= screenOffsetX;
    point->y -= screenOffsetY;
    if (!camera)
        return;
    // Brings the view up to date, so the conversion does not use the values of an earlier camera
    // position.
    camera->update();
    camera->viewToScene(&point->x, &point->y);
}

// ---- before a save ----

namespace {
// Identities of the pending actions of one round of the flush: after-
// closures and end closures by pointer, fades by their element.
struct PendingSet {
    NArray<const void*> keys;
    bool has(const void* k) const
    {
        for (const void* p : keys)
            if (p == k)
                return true;
        return false;
    }
};

const void* fadeKey(const NSceneElement* e)
{
    // An address inside the element cannot equal that of a separate closure object, so both kinds
    // of key can share one set.
    return reinterpret_cast<const char*>(e) + 1;
}
}  // namespace

int VoScene::flushPendingActions()
{
    // Two rounds: what was pending when the flush began, then once what
    // those runs added. A closure that re-arms itself (an idle loop) would
    // otherwise keep the flush going for ever.
    int done = 0;
    for (int round = 0; round < 2; round++) {
        PendingSet set;
        if (script)
            for (VoScriptClosure* c : script->afterClosures)
                set.keys.append(c);
        for (NSceneElement* e : mainGroup.members) {
            if (e->endClosure)
                set.keys.append(e->endClosure);
            // A tick below the length means the fade is still under way.
            if (e->fadeTick < e->fadeLength)
                set.keys.append(fadeKey(e));
        }
        if (!set.keys.count)
            break;
        // The result counts closures run and fades finished with a closure; fades without one are
        // ended but not counted.
        done += flushRound(set.keys);
    }
    return done;
}

int VoScene::flushRound(NArray<const void*>& keys)
{
    PendingSet set;
    for (const void* k : keys)
        set.keys.append(k);
    int done = 0;
    for (;;) {
        // Each pass picks the pending action with the least time left, so they run in roughly the
        // order play would have given. With 5 left on an after-closure, 3 on an end closure and 10
        // on a fade, the order is end, after, fade. On a tie the kind looked at first wins, since
        // only a smaller value replaces the choice.
        enum { kNone, kAfter, kEnd, kFade } which = kNone;
        int best = 9999999;
        int afterIndex = -1;
        NSceneElement* chosen = nullptr;
        if (script)
            for (int i = script->afterClosures.count - 1; i >= 0; i--) {
                VoScriptClosure* c = script->afterClosures[i];
                // Not pending when the round began, so it was added by something run since then
                // and waits for the next round.
                if (!set.has(c))
                    continue;
                // Without the hook an after-closure counts as due now.
                const int r = VoSceneServices::closureRemaining ? VoSceneServices::closureRemaining(c) : 0;
                if (r < best) {
                    best = r;
                    which = kAfter;
                    afterIndex = i;
                }
            }
        for (NSceneElement* e : mainGroup.members) {
            if (e->endClosure && set.has(e->endClosure)) {
                // The distance to the end works in both directions: time 12 with end 20 and time
                // 12 with end 4 both give 8.
                const float gap = e->time > float(e->end) ? e->time - float(e->end) : float(e->end) - e->time;
                const int r = roundToInt(gap);
                if (r < best) {
                    best = r;
                    which = kEnd;
                    chosen = e;
                }
            }
            if (e->fadeTick < e->fadeLength && set.has(fadeKey(e))) {
                // With no closure to run, the order does not matter, so the fade is finished on
                // the spot.
                if (!e->fadeClosure) {
                    e->endFade();
                    continue;
                }
                const int r = e->fadeLength - e->fadeTick;
                if (r < best) {
                    best = r;
                    which = kFade;
                    chosen = e;
                }
            }
        }
        if (which == kNone)
            return done;
        done++;
        if (which == kFade) {
            // Finishing the fade queues its closure for the next pass.
            chosen->endFade();
            continue;
        }
        VoScriptClosure* c = nullptr;
        if (which == kAfter) {
            // The closure is taken out of its place before it runs, because running it may change
            // the queue or give the element a new end closure, which must not be lost or destroyed
            // here.
            c = script->afterClosures.swapRemove(afterIndex);
        } else {
            c = chosen->endClosure;
            chosen->endClosure = nullptr;
        }
        if (VoSceneServices::runClosure)
            VoSceneServices::runClosure(c);
        // Once taken out, the closure belongs to this loop and is destroyed whether or not a hook
        // ran it.
        VoSceneServices::destroy(c);
    }
}

// ---- videos and text input ----

void VoScene::pauseVideos()
{
    // The clocks stop but the videos stay marked playing, so resumeVideos
    // knows which to start again.
    for (NSceneElement* e : updateOrder) {
        VoVideo* v = e->video;
        // A video that is not playing gets no pause mark, so resumeVideos() will not start it.
        if (!v || !v->clip || !v->playing)
            continue;
        v->clip->getTimer()->stopClock();
        v->paused = 1;
    }
}

void VoScene::resumeVideos()
{
    for (NSceneElement* e : updateOrder) {
        VoVideo* v = e->video;
        // A video on an inactive element stays paused and can be picked up by a later call.
        if (!v || !v->clip || !v->paused || !v->playing || !e->isActive())
            continue;
        // The mark had stayed set through the pause; it is cleared so that play() meets the video
        // as one not playing.
        v->playing = 0;
        v->play();
    }
}

NSceneElement* VoScene::findFocusedTextInput()
{
    for (NSceneElement* e : updateOrder)
        if (e && e->textInput && e->textInput->focused)
            return e;
    return nullptr;
}

// ---- saves ----

bool VoScene::serialize(VoSaveArchive* archive)
{
    if (!archive)
        return false;
    // Writing opens with 'S' and the name; a reader has read both to find
    // this scene, and reads tags up to 'X'.
    if (archive->writing) {
        uint8_t tag = 'S';
        // The archive gets the address of a local copy, so the scene's own name pointer cannot be
        // changed through it.
        const char* sceneName = name;
        if (!archive->serializeByte(&tag) || !archive->serializeString(&sceneName))
            return false;
        // The element, variable, task, signal and group records join here.
        uint8_t end = 'X';
        return archive->serializeByte(&end);
    }
    for (;;) {
        uint8_t tag = 0;
        if (!archive->serializeByte(&tag))
            return false;
        if (tag == 'X')
            return true;
        if (content && content->engine)
            content->engine->log("Unknown serialization type");
        // Nothing read so far tells how long an unknown record is, so the reader cannot skip it
        // and gives up.
        return false;
    }
}

void VoScene::applyGroupRecord(const char* groupName, const char* const* memberNames, int count)
{
    NSceneGroup* g = findGroup(groupName);
    if (!g)
        return;
    const bool crop = g->name && std::strncmp(g->name, "crop_", 5) == 0;
    // Old members lose their clip first, since the record may leave some out. If crop_window held
    // A and B and the record names B and C, A ends unclipped while B and C are clipped.
    if (crop)
        for (NSceneElement* m : g->members)
            if (m)
                m->clipElement = nullptr;
    g->members.count = 0;
    NSceneElement* clip = crop ? findElementInterned(g->name) : nullptr;
    for (int i = 0; i < count; i++) {
        // Names that match no element of the scene are skipped, so the group may end up shorter
        // than count.
        NSceneElement* e = memberNames ? findElement(memberNames[i]) : nullptr;
        if (!e)
            continue;
        g->members.append(e);
        if (crop)
            e->clipElement = clip;
    }
    g->changed = 1;
}
