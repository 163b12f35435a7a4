// Scene transitions: gotoScene starts one, updateTransition runs its states
// every tick (switch, fade out, fade in, then the camera zoom toward the
// portal), and switchScenes is the switch at the bottom of the fade.

#include "VoContent.h"

#include "KWindow.h"
#include "NSceneElement.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneCamera.h"
#include "VoScript.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t VoContent::transitionSceneDelay = -1;
bool VoContent::musicHandled = false;

namespace {
bool isSet(const NValue* cell)
{
    return cell && cell->isNumber() && cell->number != 0;
}

float numberOr0(const NValue& v)
{
    return v.isNumber() && std::isfinite(v.number) ? v.number : 0;
}

// The longest start scene name game.cfg "startup" may give.
constexpr size_t kStartupNameMax = 63;
}  // namespace

int32_t VoContent::durationTicks(const NValue* cell)
{
    if (!cell)
        return 50;
    const int32_t t = cell->isNumber() ? secondsToTicks(cell->number) : 0;
    return t < 1 ? 1 : t;
}

void VoContent::setCurrentScene(VoScene* scene)
{
    mainScene = scene;
    if (mainSceneCell) {
        if (scene)
            mainSceneCell->setPointer(NVALUE_SCENE, scene);
        else
            mainSceneCell->clear();
    }
    if (rootSceneCell) {
        if (scene)
            rootSceneCell->setPointer(NVALUE_SCENE, scene->parent ? scene->parent : scene);
        else
            rootSceneCell->clear();
    }
}

bool VoContent::isLinkedTransition() const
{
    return mainScene && targetScene && mainScene->fadeToScene == targetScene;
}

void VoContent::gotoScene(VoScene* scene, NSceneElement* portal)
{
    if (targetScene && targetScene == scene)
        return;
    targetScene = scene;
    transitionPortal = portal;
    if (mainScene) {
        const bool wasFadingIn = transitionState == 3;
        transitionTick = 0;
        transitionLength = durationTicks(mainScene->closeTime);
        mainScene->onLeaving();
        // A fade-in turned back starts its fade-out at the last tick.
        if (wasFadingIn)
            transitionTick = transitionLength - 1;
        transitionState = 1;
    } else {
        transitionState = 2;
    }
    checkMusicChange(scene);
    busyCount++;
}

void VoContent::updateTransition()
{
    if (blocked)
        return;
    // In this order: a tick that ends the fade-out switches only in the next.
    if (transitionState == 2)
        switchScenes();
    if (transitionState == 1) {
        const bool linked = isLinkedTransition();
        if (transitionTick == 0 && linked && targetScene->script) {
            if (VoScriptFunction* f = targetScene->script->findFunction("e_fun_fade_to_scene"))
                f->call(true, nullptr);
            if (musicChangePending)
                musicHandled = true;
        }
        transitionTick++;
        if (transitionTick < transitionLength) {
            fadeAlpha = 1 - static_cast<float>(transitionTick) / static_cast<float>(transitionLength);
        } else {
            if (!isSet(mainScene->noHud) && hudScene)
                hudScene->onLeave();
            mainScene->onLeave();
            for (int i = upperZoomZones.count - 1; i >= 0; i--)
                if (upperZoomZones[i]->scene)
                    closeZoomZone(upperZoomZones[i]->scene, 0);
            for (int i = lowerZoomZones.count - 1; i >= 0; i--)
                if (lowerZoomZones[i]->scene)
                    closeZoomZone(lowerZoomZones[i]->scene, 0);
            if (!linked)
                fadeAlpha = 0;
            transitionState = 2;
        }
    }
    if (transitionState == 3) {
        transitionTick++;
        if (transitionTick < transitionLength) {
            fadeAlpha = static_cast<float>(transitionTick) / static_cast<float>(transitionLength);
        } else {
            fadeAlpha = 1;
            if (mainScene)
                mainScene->onEntered();
            VoScene* reopen = reopenZoomZone;
            reopenZoomZone = nullptr;
            if (reopen && reopen->zoomZone && mainScene && reopen->parent == mainScene)
                openZoomZone(reopen, reopenPortal);
            reopenPortal = nullptr;
            transitionState = 0;
        }
    }
    updateTransitionCamera();
}

void VoContent::updateTransitionCamera()
{
    if (transitionState != 1 || !mainScene || !transitionPortal || !mainScene->camera)
        return;
    VoConfiguration* cfg = engine->gameConfig;
    float z = cfg ? cfg->getFloat("scenes.transition.camera_zoom", 2) : 2;
    if (cfg && targetScene) {
        const char* key = targetScene->hiddenObject ? "scenes.transition_ho.camera_zoom"
                          : targetScene->miniGame   ? "scenes.transition_mg.camera_zoom"
                                                    : nullptr;
        const float own = key ? cfg->getFloat(key, -1) : -1;
        if (own > 0)
            z = own;
    }
    if (!(z > 0))
        return;
    const float a = fadeAlpha;
    const float px = numberOr0(transitionPortal->absX), py = numberOr0(transitionPortal->absY);
    const float ox = screenOffsetX, oy = screenOffsetY, hw = screenHalfWidth, hh = screenHalfHeight;
    const float s = (1 - z) * a + z;
    float x = ((ox + hw) - px) * a + px;
    float y = ((oy + hh) - py) * a + py;
    // The zoomed view stays on the scene.
    x = std::max(std::min(x, (ox + hw) * s), screenWidth - hw * s + ox * s);
    y = std::max(std::min(y, hh * s + oy), screenHeight - hh * s + oy);
    VoSceneCamera* cam = mainScene->camera;
    cam->zoom = s;
    cam->zoomCentreX = x;
    cam->zoomCentreY = y;
}

// The switch, one named step a line; a transition scene may hold it for its
// delay (the tick then ends early).
void VoContent::switchScenes()
{
    const bool linked = isLinkedTransition();
    // Picking animations and content effects end here with them; the
    // looping sounds of the scene being left stop.
    clearTransientEffects();

    VoScene* waitScene = transitionScene();
    if (!linked && targetScene && waitScene) {
        if (transitionSceneDelay > 0) {
            transitionSceneDelay--;
            return;
        }
        if (transitionSceneDelay == -1) {
            const NValue* t = waitScene->script ? waitScene->script->findVariable("#transition_scene_time")->value
                                                : nullptr;
            const double ticks = t && t->isNumber() && std::isfinite(t->number) ? t->number * 100.0 : 0;
            transitionSceneDelay = ticks > 0 ? static_cast<int32_t>(std::min(ticks, 1e9)) : 0;
            return;
        }
    }
    transitionSceneDelay = -1;

    if (!targetScene && engine->gameConfig) {
        const char* startup = engine->gameConfig->getText("startup", "");
        if (std::strlen(startup) <= kStartupNameMax) {
            targetScene = findScene(startup);
            // "startup" may name the scene by its path in the scene list.
            if (!targetScene && std::strrchr(startup, '/'))
                targetScene = findScene(std::strrchr(startup, '/') + 1);
        }
        if (!targetScene)
            engine->log("game.cfg \"startup\" names no scene (\"%s\"); the game has no scene to start", startup);
    }

    if (engine->loader)
        engine->joinLoaderThread();

    if (VoScene* old = mainScene) {
        if (old->system)
            old->pauseVideos();
        else
            old->releaseResources();
    }

    setCurrentScene(targetScene);
    targetScene = nullptr;
    transitionPortal = nullptr;

    if (mainScene) {
        if (!mainScene->system && !mainScene->resourcesOpen)
            mainScene->openResources();
        mainScene->resumeVideos();
    }

    // The autosave of a gameplay scene (the profile's game, then the profile
    // list).
    autosave();
    resetInventoryBar();

    if (mainScene) {
        if (!isSet(mainScene->noHud) && hudScene)
            hudScene->onEnter();
        mainScene->onEnter();
    }

    // A linked fade that started with a music change has handled it.
    if (!musicHandled)
        checkMusicChange(mainScene);
    musicHandled = false;

    // The time spent switching makes no catch-up ticks.
    if (engine->current)
        engine->current->singleTick = true;
    if (theGame) {
        if (theGame->window)
            theGame->window->resetFrameClock();
        theGame->budget = 0;
    }

    transitionState = 3;
    transitionTick = 0;
    transitionLength = linked ? 0 : (mainScene ? durationTicks(mainScene->openTime) : 50);
}
