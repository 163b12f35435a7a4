// The content's frame: n fixed ticks, each in a fixed order (transition and
// zoom zones, active scene and busy flags, input, the five script passes,
// scene updates, pointer lights, sound, input roll-over), and the switch to
// a new main scene.

#include "VoContent.h"

#include "NSceneElement.h"
#include "TheoraVideo.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoScript.h"

#include <cstring>

namespace {
// A scene variable that holds a non-zero number.
bool isSet(const NValue* cell)
{
    return cell && cell->isNumber() && cell->number != 0;
}
}  // namespace

// Only exactly 1 pauses, unlike isSet, which takes any non-zero number.
bool VoContent::isPaused() const
{
    return pausedCell && pausedCell->isNumber() && pausedCell->number == 1;
}

void VoContent::update()
{
    int n = theGame ? theGame->frameTicks : 1;
    // Set by switchScenes so that a slow switch causes no catch-up ticks; it holds for one frame.
    if (singleTick) {
        n = 1;
        singleTick = false;
    }
    // Added once per frame, whatever the number of ticks.
    clockMs += theGame ? theGame->lastFrameTime : 0;
    for (int i = 0; i < n; i++) {
        tick();
        // A waiting content takes over at the switch point: the rest of the
        // frame's ticks are dropped.
        if (engine->next && transitionState == 2)
            break;
    }
}

// Leaves clockMs and singleTick untouched, unlike update.
void VoContent::updateOneTick()
{
    tick();
}

// updateTransition runs before updateActiveScene, so it sees the blocked flag of the tick before.
// Elements are muted before the scripts and scene updates, and their volumes are set after them.
void VoContent::tick()
{
    tickCounter++;
    // One tick is 0.01 of a second, matching the 100 ticks per second of the transition scene's
    // delay.
    if (engine && engine->videoManager)
        engine->videoManager->update(0.01f);
    updateTransition();
    updateZoomZones();
    updateActiveScene();
    updateElements();
    handleInput();
    runScriptPass(&VoScript::tickAfterClosures);
    runScriptPass(&VoScript::tickSignals);
    runScriptPass(&VoScript::tickWaitClosures);
    runScriptPass(&VoScript::runTopBlock);
    runScriptPass(&VoScript::resetSignals);
    runCleanRebuilds();
    handleMissClick();
    updateHudTimers();
    updateScenes();
    updateInventoryScroll();
    updatePointerLights();
    updateElementsLate();
    updateSound();
    // Cleared after the passes and updates, so a click lasts for one tick.
    clicked = false;
    engine->rollInput();
    if (engine->resources)
        engine->resources->releaseFinishedSounds();
}

VoScene* VoContent::transitionScene() const
{
    // The kind is tested before the cast because the cell can hold other values.
    if (!transitionSceneCell || transitionSceneCell->kind != NVALUE_SCENE)
        return nullptr;
    return transitionSceneCell->as<VoScene>();
}

void VoContent::updateActiveScene()
{
    // The flags come from what was counted since the last call; only then are the counters cleared
    // and counted anew for the next tick.
    busy = busyCount > 0;
    // A transition must not block itself: alone it gives 1 busy against 1 of its own, so blocked
    // stays false. A zoom zone in state 1 or 3 makes it 2 against 1 and holds the transition.
    blocked = busyCount > transitionBusy || holdCount > 0 || completedTasks > 0;
    busyCount = 0;
    transitionBusy = 0;
    completedTasks = 0;
    holdCount = 0;
    if (transitionState != 0) {
        busyCount = 1;
        transitionBusy = 1;
    }
    for (const NArray<NMiniSceneInfo*>* list : {&lowerZoomZones, &upperZoomZones})
        for (const NMiniSceneInfo* z : *list)
            if (z->scene && (z->state == 1 || z->state == 3))
                busyCount++;
    VoScene* top = topZoomZone();
    VoScene* next = top ? top : mainScene;
    if (activeScene && next && activeScene != next) {
        // A next scene with nonBlocking at 1 leaves the videos of the previous scene playing.
        if (!(next->nonBlocking && next->nonBlocking->isNumber() && next->nonBlocking->number == 1))
            activeScene->pauseVideos();
        next->resumeVideos();
    }
    activeScene = next;
    if (activeSceneCell) {
        if (activeScene)
            activeSceneCell->setPointer(NVALUE_SCENE, activeScene);
        else
            activeSceneCell->clear();
    }
    // Raised for this tick: the handlers of the passes below see them and
    // the signal reset clears them.
    if (VoScriptSignal* s = busy ? waitingSignal : idleSignal)
        s->raised = 1;
    if (alwaysSignal)
        alwaysSignal->raised = 1;
}

namespace {
// Every element of a scene, with the hud left out under a "#no_hud" main
// scene; the same scenes in the same order for the early and late step.
template <typename F>
void forEachElementScene(VoContent* c, F f)
{
    VoScene* const before[] = {c->rootScene, c->mainScene};
    for (VoScene* s : before)
        if (s)
            f(s);
    for (NMiniSceneInfo* z : c->lowerZoomZones)
        if (z->scene)
            f(z->scene);
    if (c->hudScene && !(c->mainScene && isSet(c->mainScene->noHud)))
        f(c->hudScene);
    if (c->inventoryScene)
        f(c->inventoryScene);
    for (NMiniSceneInfo* z : c->upperZoomZones)
        if (z->scene)
            f(z->scene);
    VoScene* const after[] = {c->overHudScene, c->systemMessagesScene, c->pointersScene};
    for (VoScene* s : after)
        if (s)
            f(s);
}
}  // namespace

void VoContent::updateElements()
{
    forEachElementScene(this, [](VoScene* s) {
        for (NSceneElement* e : s->mainGroup.members)
            if (e)
                e->muteSound();
    });
}

void VoContent::updateElementsLate()
{
    forEachElementScene(this, [](VoScene* s) {
        for (NSceneElement* e : s->mainGroup.members)
            if (e)
                e->updateSoundVolume();
    });
}

// The pass is a pointer to member, so one visiting order serves all the script passes. Scenes
// without a script are skipped.
void VoContent::runScriptPass(ScriptPass pass)
{
    auto apply = [pass](VoScene* scene) {
        if (scene && scene->script)
            (scene->script->*pass)();
    };
    apply(rootScene);
    // The main scene's script keeps running under another active scene only if that scene is
    // non-blocking. The inequality test stops a main scene that is itself active from running
    // twice.
    if (mainScene && mainScene != activeScene && activeScene && activeScene->nonBlocking &&
        activeScene->nonBlocking->isNumber() && activeScene->nonBlocking->number > 0)
        apply(mainScene);
    apply(activeScene);
    if (mainScene && !isSet(mainScene->noHud))
        apply(hudScene);
    apply(inventoryScene);
    apply(overHudScene);
    apply(systemMessagesScene);
    apply(pointersScene);
}

void VoContent::updateScenes()
{
    if (rootScene)
        rootScene->update();
    // While paused, only the top zoom zone is updated here; the root scene, the overlays and the
    // transition scene below still run.
    if (isPaused()) {
        if (VoScene* top = topZoomZone())
            top->update();
    } else {
        if (mainScene && !isBlockingZoomZoneOpen()) {
            // The linked fade target is updated alongside the scene being left; the last test
            // avoids updating one scene twice.
            if (targetScene && targetScene == mainScene->fadeToScene && targetScene != mainScene)
                targetScene->update();
            mainScene->update();
        }
        for (NMiniSceneInfo* z : lowerZoomZones)
            if (z->scene)
                z->scene->update();
        if (hudScene && mainScene && !isSet(mainScene->noHud))
            hudScene->update();
        for (NMiniSceneInfo* z : upperZoomZones)
            if (z->scene)
                z->scene->update();
    }
    for (VoScene* s : {overHudScene, systemMessagesScene, pointersScene})
        if (s)
            s->update();
    if (fadeAlpha < 1)
        if (VoScene* t = transitionScene())
            t->update();
}

void VoContent::updateHudTimers()
{
    if (!isPaused()) {
        if (mainScene && !isSet(mainScene->noHud)) {
            if (activeScene) {
                // A hidden-object scene holds the item fades, but picking animations go on.
                if (!mainScene->hiddenObject)
                    updateItemFades();
                updatePickingAnimations();
            }
            updateMessage();
        }
        // These effects stop on pause but do not depend on the hud.
        updatePunishmentEffect();
        updateParticleEffects();
    }
    // The tooltip fades by ticks, paused or not.
    tooltipAge++;
    if (tooltipFade > 0)
        tooltipFade--;
}

void VoContent::updatePointerLights()
{
    // A non-negative lightIndex means a light is already chosen, and a timeout of 0 or less turns
    // the lights off.
    if (lightIndex >= 0 || lightTimeout <= 0)
        return;
    // With a timeout of 3, the first two calls return and the third goes on.
    if (++lightCounter < lightTimeout)
        return;
    // Reset even when the current pointer has no light, so the next try comes after another full
    // timeout.
    lightCounter = 0;
    if (currentPointer >= 0 && currentPointer < 16 && pointerLights[currentPointer]) {
        lightIndex = currentPointer;
        pointerLights[currentPointer]->time = 0;
    }
}

