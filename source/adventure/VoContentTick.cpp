// The content's frame: n fixed ticks, each in a fixed order (active scene and
// busy flags, the five script passes, scene updates, input roll-over), and
// the switch to a new main scene.

#include "VoContent.h"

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

bool VoContent::isPaused() const
{
    return pausedCell && pausedCell->isNumber() && pausedCell->number == 1;
}

void VoContent::update()
{
    int n = theGame ? theGame->frameTicks : 1;
    if (singleTick) {
        n = 1;
        singleTick = false;
    }
    clockMs += theGame ? theGame->lastFrameTime : 0;
    for (int i = 0; i < n; i++) {
        tick();
        // A waiting content takes over at the switch point: the rest of the
        // frame's ticks are dropped.
        if (engine->next && transitionState == 2)
            break;
    }
}

void VoContent::updateOneTick()
{
    tick();
}

void VoContent::tick()
{
    tickCounter++;
    // Video time, the transition and zoom zones advance here with their parts.
    updateActiveScene();
    // Element sound targets and the pointer's input arrive with input handling.
    runScriptPass(&VoScript::tickAfterClosures);
    runScriptPass(&VoScript::tickSignals);
    runScriptPass(&VoScript::tickWaitClosures);
    runScriptPass(&VoScript::runTopBlock);
    runScriptPass(&VoScript::resetSignals);
    updateScenes();
    if (!engine->shuttingDown)
        engine->applyDisplaySettings();
    engine->rollInput();
}

void VoContent::updateActiveScene()
{
    busy = busyCount > 0;
    blocked = busyCount > transitionBusy || holdCount > 0 || completedTasks > 0;
    busyCount = 0;
    transitionBusy = 0;
    completedTasks = 0;
    holdCount = 0;
    if (transitionState != 0) {
        busyCount = 1;
        transitionBusy = 1;
    }
    VoScene* next = mainScene;  // zoom zones come first once they exist
    if (activeScene && activeScene != next && next) {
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
    if (rootScene) {
        rootScene->raiseSignal(busy ? "waiting" : "idle");
        rootScene->raiseSignal("always");
    }
}

void VoContent::runScriptPass(ScriptPass pass)
{
    auto apply = [pass](VoScene* scene) {
        if (scene && scene->script)
            (scene->script->*pass)();
    };
    apply(rootScene);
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
    if (!isPaused()) {
        if (mainScene) {
            if (mainScene->fadeToScene && mainScene->fadeToScene != mainScene)
                mainScene->fadeToScene->update();
            mainScene->update();
        }
        if (hudScene && mainScene && !isSet(mainScene->noHud))
            hudScene->update();
    }
    for (VoScene* s : {overHudScene, systemMessagesScene, pointersScene})
        if (s)
            s->update();
}

void VoContent::setCurrentScene(VoScene* scene)
{
    if (!scene || scene == mainScene)
        return;
    VoScene* old = mainScene;
    if (old) {
        old->onLeaving();
        old->onLeave();
        if (!old->system)
            old->releaseResources();
    }
    mainScene = scene;
    if (mainSceneCell)
        mainSceneCell->setPointer(NVALUE_SCENE, scene);
    scene->openResources();
    scene->onEnter();
    scene->onEntered();
    singleTick = true;
}

void VoContent::gotoScene(VoScene* scene)
{
    if (!scene && engine->gameConfig) {
        const char* startup = engine->gameConfig->getText("startup", "");
        scene = findScene(startup);
        // "startup" may name the scene by its path in the scene list.
        if (!scene && std::strrchr(startup, '/'))
            scene = findScene(std::strrchr(startup, '/') + 1);
    }
    setCurrentScene(scene);
}
