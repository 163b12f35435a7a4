// The content: its scene and item registry and the re-binding of per-profile
// script variables.

#include "VoContent.h"

#include "KCursor.h"
#include "KGraphic.h"

#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoInventoryItem.h"
#include "VoPickingAnimation.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoSceneServices.h"
#include "VoScript.h"

namespace {
// What scenes ask of their content.
void installSceneServices()
{
    VoSceneServices::deleteClosure = [](VoScriptClosure* c) { delete c; };
    VoSceneServices::bindElementScripts = [](NSceneElement* e) {
        // An element that is not in a scene yet, or whose scene has no content, is passed over
        // without an error.
        if (e && e->scene && e->scene->content)
            e->scene->content->bindElementScripts(e);
    };
    VoSceneServices::runClosure = [](VoScriptClosure* c) { c->run(); };
    VoSceneServices::closureNonBlocking = [](const VoScriptClosure* c) { return c->fx != 0; };
    VoSceneServices::closureRemaining = [](const VoScriptClosure* c) { return static_cast<int>(c->countdown); };
    VoSceneServices::runAfterClosures = [](VoScript* script) {
        if (script)
            script->flushAfterClosures();
    };
    VoSceneServices::preloadSounds = [](VoScript* script) {
        if (script)
            script->topBlock.preloadSounds(script);
    };
    VoSceneServices::releaseSounds = [](VoScript* script) {
        if (script)
            script->releaseSounds();
    };
    VoSceneServices::callFunction = [](VoScript* script, const char* name, NValue* argument) {
        // The name is looked up, not interned, so text the engine has never interned ends here and
        // the call does nothing. The function table is then searched with the engine's own copy of
        // the string instead of the caller's.
        VoStringTable::VoStringTableEntry* e = script && theEngine ? theEngine->findString(name) : nullptr;
        VoScriptFunction* f = e ? script->functions.find(e->string) : nullptr;
        if (f)
            f->callWithArgument(argument);
    };
    VoSceneServices::callScriptFunction = [](VoScriptFunction* f, const NValue* argument) {
        if (f)
            f->callWithArgument(argument);
    };
    VoScene::loadScriptFile = [](VoScript* script, const char* path) {
        if (script)
            script->loadFile(path, &script->topBlock, path);
    };
    VoSceneServices::addBusy = [](VoContent* c) { c->busyCount++; };
    // Reads the flag, not the count that addBusy raises: the count is still being gathered during
    // the tick, so a scene that has just reported itself busy does not see that here at once.
    VoSceneServices::isBusy = [](VoContent* c) { return c->busy; };
    VoSceneServices::transitionTarget = [](VoContent* c) -> VoScene* { return c ? c->targetScene : nullptr; };
    VoSceneServices::contentElement = [](VoContent* c, int which) -> NSceneElement* {
        if (!c)
            return nullptr;
        switch (which) {
        case VoSceneServices::kHovered: return c->slots.hoveredElement;
        case VoSceneServices::kClicked: return c->slots.clickedElement;
        case VoSceneServices::kDragged: return c->slots.dragElement;
        case VoSceneServices::kPressed: return c->pressedElement;
        case VoSceneServices::kTaken: return c->takenElement;
        default: return nullptr;
        }
    };
    VoSceneServices::pointer = [](VoContent* c, float* x, float* y) {
        // On false, x and y are left unwritten, so the caller needs values of its own for that
        // case.
        if (!c)
            return false;
        *x = c->pointer.x;
        *y = c->pointer.y;
        return true;
    };
    VoSceneServices::takenElementEvent = [](VoContent* c, int event, NSceneElement* e) {
        if (!c)
            return;
        switch (event) {
        case VoSceneServices::kTake:
            // The order matters: the unlock gives back the picture held for the former element,
            // and the lock takes no argument, so it can only work from the element stored just
            // before it.
            c->unlockTakenElementImage();
            c->takenElement = e;
            c->lockTakenElementImage();
            break;
        case VoSceneServices::kUnlockTaken: c->unlockTakenElementImage(); break;
        // Drops the pointer alone. The held picture is given back by kUnlockTaken, which is a
        // separate event.
        case VoSceneServices::kForgetTaken: c->takenElement = nullptr; break;
        case VoSceneServices::kResetOverclick: c->overclickCount = 0; break;
        case VoSceneServices::kUseHandled: c->slots.useHandled = true; break;
        case VoSceneServices::kUntakeFallback:
            if (c->rootScene && c->rootScene->script)
                VoSceneServices::callFunction(c->rootScene->script, "on_untake_element", nullptr);
            break;
        default: break;
        }
    };
    VoSceneServices::clearHeldItem = [](VoContent* c) { c->heldItem = nullptr; };
    VoSceneServices::drawInventoryCounters = [](VoScene* s) {
        if (s && s->content)
            s->content->drawInventoryBar(s);
    };
    // Only the note of which scene was cached is dropped; the render target itself stays allocated
    // until the content ends.
    VoSceneServices::forgetRenderTargetScene = [](VoContent* c) { c->cachedScene = nullptr; };
    VoSceneServices::dimmingPicture = [](VoContent* c) { return c ? c->dimmingPicture : nullptr; };
    VoSceneServices::particlePools = [](VoContent* c) { return c ? &c->particles : nullptr; };
    VoScene::drawParticles = [](VoScene* s) {
        if (s && s->content)
            s->content->particles.drawRunningEffects(s, s->drawAlpha);
    };
}
}  // namespace

// The folder pointer is stored as given, so its text must outlive the content. The same holds for
// the name when there is no engine to intern it.
VoContent::VoContent(VoEngine* owner, const char* contentFolder, const char* contentName)
    : folder(contentFolder), engine(owner)
{
    // The initialiser of a local static runs once per process, so the first content built installs
    // the hooks and later ones skip this. The language also makes a second thread wait here until
    // the first has finished.
    static const bool installed = (installSceneServices(), installSoundServices(), true);
    (void)installed;
    name = contentName && owner ? owner->intern(contentName) : contentName;
    for (VoProfileVariables& table : profileTables)
        table.content = this;
}

// Items first, then scenes (whose scripts may still point at items); the
// root scene is one of the scenes.
VoContent::~VoContent()
{
    unlockTakenElementImage();
    clearHintQueues();
    // The main scene lets its resources go (a system scene only pauses its
    // videos); then the system scenes close.
    if (mainScene) {
        if (mainScene->system)
            mainScene->pauseVideos();
        else
            mainScene->releaseResources();
    }
    delete renderTarget;
    renderTarget = nullptr;
    // Frees the zone records only. The scenes they point to belong to the scene list and are
    // deleted further down.
    lowerZoomZones.deleteAll();
    upperZoomZones.deleteAll();
    releaseMusic();
    // Flights still on their way land without running scripts: the content
    // is going away.
    for (VoScriptFunction*& f : barFunctions)
        f = nullptr;
    // Has to come before the items and scenes are deleted, because delivering a flight still works
    // with them.
    clearTransientEffects();
    if (engine && engine->resources)
        engine->resources->stopAllSounds();
    if (systemScenesOpen)
        closeSystemScenes();
    for (KCursor*& c : cursors) {
        delete c;
        c = nullptr;
    }
    // The bar only borrows its items, so it is emptied without deleting; the loop below frees each
    // one through the owning list.
    barItems.count = 0;
    // Cleared before the deletes so that nothing run during the teardown can follow these pointers
    // to a freed item.
    heldItem = hoveredItem = clickableItem = lastPickedItem = nullptr;
    for (VoInventoryItem*& item : items) {
        if (item)
            item->unlockTextures();
        delete item;
        item = nullptr;
    }
    items.count = 0;
    // Last added goes first, so a scene being destroyed can still reach those added before it.
    // Each slot is nulled while the count stands, so a walk over the list meets null instead of a
    // freed scene.
    for (int i = scenes.count - 1; i >= 0; i--) {
        delete scenes[i];
        scenes[i] = nullptr;
    }
    scenes.count = 0;
    rootScene = nullptr;
    // The flights were ended above, so no record from this pool is in use. The pools held as plain
    // members, such as values and arrays, are destroyed after this body and so outlast the scenes
    // and items.
    delete pickingPool;
    pickingPool = nullptr;
}

VoScene* VoContent::findScene(const char* sceneName)
{
    if (!sceneName || !engine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = engine->findString(sceneName);
    return entry ? scenes.find(entry->string) : nullptr;
}

VoInventoryItem* VoContent::findInventoryItem(const char* itemName)
{
    if (!itemName || !engine)
        return nullptr;
    VoStringTable::VoStringTableEntry* entry = engine->findString(itemName);
    return entry ? items.find(entry->string) : nullptr;
}

VoScene* VoContent::addScene(VoScene* scene)
{
    if (!scene)
        return nullptr;
    scenes.append(scene);
    // Compares pointers, not text, so the scene must already carry its interned name when it is
    // added; one named later never becomes the root through this path.
    if (!rootScene && scene->name && engine && scene->name == engine->intern("game"))
        rootScene = scene;
    return scene;
}

VoInventoryItem* VoContent::addItem(VoInventoryItem* item)
{
    if (item)
        items.append(item);
    return item;
}

void VoContent::bindProfileVariables(int profile)
{
    // With 11 tables, profiles 0 to 10 pass; -1 or 11 fails, and every bound slot is then cleared.
    const bool valid = profile >= 0 && profile < kProfileTables;
    for (VoProfileBinding& b : profileBindings) {
        if (!b.slot)
            continue;
        VoScriptVariable* v = valid ? profileTables[profile].findVariable(b.name) : nullptr;
        // The slot refers to the variable itself, so switching from profile 2 to 3 redirects it
        // without copying a value. A name missing from the new table clears the slot, which would
        // otherwise still lead to the former profile's variable.
        if (v)
            b.slot->setPointer(NVALUE_VARIABLE, v);
        else
            b.slot->clear();
    }
}
