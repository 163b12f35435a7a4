// Contents: the first one built on the main thread, later ones on the one
// loader thread, handed over through a mailbox and swapped at the switch
// point of a fade.

#include "VoEngine.h"

#include "KGLContext.h"
#include "KThread.h"
#include "KWindow.h"
#include "VoContent.h"
#include "VoGame.h"
#include "VoResourceManager.h"
#include "VoScene.h"
#include "VoScript.h"

namespace {

void loaderRoutine(void* argument)
{
    VoEngine* engine = static_cast<VoEngine*>(argument);
    // Pictures loaded here are uploaded through a context shared with the
    // main one, and finished before the main thread sees them.
    if (engine->loaderContext)
        engine->loaderContext->makeCurrent();
    engine->loadContent(engine->loaderName);
    if (engine->loaderContext)
        engine->loaderContext->release();
    engine->loaderBusy.store(false, std::memory_order_release);
}

void raiseContentLoaded(VoContent* content)
{
    if (content && content->activeScene)
        content->activeScene->raiseSignal("content_loaded");
}

}  // namespace

bool VoEngine::startMainContent()
{
    VoContentInfo* info = contents.find(intern("main"));
    if (!info)
        return false;
    current = new VoContent(this, info->folder, info->name);
    current->start();
    VoScene* startScene = startSceneName.empty() ? nullptr : current->findScene(startSceneName.c_str());
    current->gotoScene(startScene);
    current->singleTick = true;
    return true;
}

void VoEngine::pushContent(const char* name)
{
    if (!checkContent(name))
        return;
    // Pushing the running content builds nothing and keeps nothing to come
    // back to: its scripts hear at the next frame that it is ready.
    if (current && intern(name) == current->name) {
        loadedRaise.store(true, std::memory_order_release);
        return;
    }
    // The slot is not touched while a loader may read it.
    if (!loaderAvailable(name))
        return;
    preloaded = current;
    // A refused start keeps nothing to come back to.
    if (!startLoaderThread(name))
        preloaded = nullptr;
}

bool VoEngine::loaderAvailable(const char* name)
{
    // One loader record: a second request while one runs would overwrite it,
    // and one while a loaded content waits for its switch would lose that
    // content (and let the loader read the current content as it is swapped).
    if (!loaderBusy.load(std::memory_order_acquire) && !loader && !next &&
        !loadedContent.load(std::memory_order_acquire))
        return true;
    log("ERROR: A content is already loading; \"%s\" is not started", name ? name : "");
    return false;
}

bool VoEngine::startLoaderThread(const char* name)
{
    if (!loaderAvailable(name))
        return false;
    loaderName = intern(name);
    if (!loaderContext && KWindow::current())
        loaderContext = KGLContext::createShared();
    loaderBusy.store(true, std::memory_order_release);
    loader = KThread::start(loaderRoutine, this, "vo-content-loader");
    if (!loader) {
        loaderBusy.store(false, std::memory_order_release);
        log("ERROR: The content loader could not start");
        return false;
    }
    return true;
}

void VoEngine::joinLoaderThread()
{
    if (!loader)
        return;
    KThread::join(loader);
    loader = nullptr;
    delete loaderContext;
    loaderContext = nullptr;
    takeLoadedContent();
}

void VoEngine::takeLoadedContent()
{
    // Read by the main thread only: the raise and the new content arrive
    // together, so "content_loaded" can never be lost in a signal reset.
    VoContent* c = loadedContent.exchange(nullptr, std::memory_order_acq_rel);
    if (c) {
        next = c;
        // The last value (100) is published before the scripts hear of the
        // new content; while loading is set a frame may never see it.
        publishLoadingPercent();
    }
    if (loadedRaise.exchange(false, std::memory_order_acq_rel))
        raiseContentLoaded(current);
}

void VoEngine::publishLoadingPercent()
{
    VoScene* scene = current ? current->activeScene : nullptr;
    if (!scene || !scene->script)
        return;
    if (VoScriptVariable* v = scene->script->findVariable("#e_content_loading_percentage"))
        v->value->setNumber(loadingPercent.load(std::memory_order_relaxed));
}

void VoEngine::loadContent(const char* text)
{
    if (!text)
        return;
    const char* name = intern(text);
    VoContentInfo* info = findContentInfo(name);
    if (!info) {
        log("ERROR: The requested content \"%s\" does not exist!", name);
        return;
    }
    if (!current)
        return;
    if (name == current->name) {
        loadedRaise.store(true, std::memory_order_release);
        return;
    }
    if (preloaded && preloaded->name == name) {
        // The pushed content comes back; the swap (main thread) empties the
        // preloaded slot, so this thread writes no engine field. Its profile
        // list is read again: another content may have changed it.
        preloaded->reloadProfiles();
        loadedContent.store(preloaded, std::memory_order_release);
        loadedRaise.store(true, std::memory_order_release);
        return;
    }
    loading = true;
    // A generated content is built from its source's folder under its own
    // name, which tells the scene list to keep only its scenes.
    VoContent* built = new VoContent(this, info->folder, name);
    built->start();
    loading = false;
    loadedContent.store(built, std::memory_order_release);
    loadedRaise.store(true, std::memory_order_release);
}

void VoEngine::applyDisplaySettings()
{
    if (!game)
        return;
    // Looping sounds follow the options and fades; the window steps below
    // may return early.
    if (resources)
        resources->applySoundVolumes();
    const bool forced = game->ensureDisplayFits();
    KWindow* window = game->window;
    if (!window)
        return;
    const int wanted = game->optionInt(OPTION_FULLSCREEN) != 0 ? 1 : 0;
    if (wanted == (fullscreenApplied ? 1 : 0)) {
        // The option has settled: a later change is a new request.
        if (!forced)
            fullscreenFailedFor = -1;
        return;
    }
    // A switch that failed is not retried every tick, only on a new request.
    if (fullscreenFailedFor == wanted)
        return;
    if (window->toggleFullScreen(wanted == 1)) {
        fullscreenApplied = wanted == 1;
        fullscreenFailedFor = -1;
    } else {
        game->options[OPTION_FULLSCREEN].setNumber(wanted ? 0.0f : 1.0f);
        fullscreenFailedFor = wanted;
    }
}
