// KGLContext over SDL: the shared context gets a hidden window of its own,
// since a window surface may be current on one thread only.

#include "KGLContext.h"

#include "KSystem.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace {
// Makes a second OpenGL context on the main thread and lends it to a loading thread.
// createShared() pairs the context with its window, makeCurrent() binds both to the calling
// thread, and release() unbinds them. This flag exists once per thread, so onWorkerThread()
// answers for the caller alone.
thread_local bool workerThread = false;
}  // namespace

KGLContext* KGLContext::createShared()
{
    SDL_Window* mainWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext mainContext = SDL_GL_GetCurrentContext();
    if (!mainWindow || !mainContext) {
        KSystem::log("System: no OpenGL context to share with");
        return nullptr;
    }
    SDL_Window* surface = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!surface) {
        KSystem::log("System: cannot create the loading context's surface: %s", SDL_GetError());
        return nullptr;
    }
    // Sharing is with whatever context is current at creation, so the main one must still be
    // current here.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext shared = SDL_GL_CreateContext(surface);  // becomes current here
    // Restored before the result is checked, so the failure path also leaves the window's context
    // current.
    SDL_GL_MakeCurrent(mainWindow, mainContext);
    if (!shared) {
        KSystem::log("System: cannot create a shared OpenGL context: %s", SDL_GetError());
        SDL_DestroyWindow(surface);
        return nullptr;
    }
    KGLContext* c = new KGLContext();
    c->surface = surface;
    c->context = shared;
    return c;
}

KGLContext::~KGLContext()
{
    if (context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    if (surface)
        SDL_DestroyWindow(surface);
}

bool KGLContext::makeCurrent()
{
    if (SDL_GL_MakeCurrent(surface, static_cast<SDL_GLContext>(context)) != 0) {
        KSystem::log("System: cannot use the loading context: %s", SDL_GetError());
        return false;
    }
    // Set only after success, so release() after a failed call does nothing.
    workerThread = true;
    return true;
}

void KGLContext::release()
{
    // Without this test, a call on the main thread would detach the window's own context.
    if (!workerThread)
        return;
    // Has to run while the context is still current, as it waits for that context's commands.
    glFinish();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    workerThread = false;
}

bool KGLContext::onWorkerThread()
{
    return workerThread;
}
