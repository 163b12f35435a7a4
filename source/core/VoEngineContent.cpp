// Contents: the first one built on the main thread, later ones on the one
// loader thread, handed over through a mailbox and swapped at the switch
// point of a fade.

#include "VoEngine.h"

#include "KGLContext.h"
#include "KThread.h"
#include "KWindow.h"
#include "VoContent.h"
#include "VoGame.h"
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
    if (loaderBusy.load(std::memory_order_acquire)) {
        log("ERROR: A content is already loading; \"%s\" is not started", name);
        return;
    }
    preloaded = current;
    startLoaderThread(name);
}

bool VoEngine::startLoaderThread(const char* name)
{
    // One loader record: a second request while one runs would overwrite it.
    if (loaderBusy.load(std::memory_order_acquire) || loader) {
        log("ERROR: A content is already loading; \"%s\" is not started", name ? name : "");
        return false;
    }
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
    if (loadedRaise.exchange(false, std::memory_order_acq_rel))
        raiseContentLoaded(current);
    if (VoContent* c = loadedContent.exchange(nullptr, std::memory_order_acq_rel))
        next = c;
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
        // The pushed content comes back; its profile list is read again with
        // the profiles.
        VoContent* back = preloaded;
        preloaded = nullptr;
        loadedContent.store(back, std::memory_order_release);
        loadedRaise.store(true, std::memory_order_release);
        return;
    }
    loading = true;
    VoContent* built = new VoContent(this, info->folder, info->name);
    built->start();
    loading = false;
    loadedContent.store(built, std::memory_order_release);
    loadedRaise.store(true, std::memory_order_release);
}

void VoEngine::applyDisplaySettings()
{
    if (!game)
        return;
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
    // Sound volumes are refreshed here once sounds exist.
}
