// KGLContext: an OpenGL context that shares textures with the window's, for
// the content-loading thread, so that pictures load and upload there while
// the main thread draws. Created and destroyed on the main thread; made
// current and released on the loading thread.
#pragma once

struct SDL_Window;

class KGLContext {
public:
    // Main thread, with the window's context current: a context sharing its
    // textures and buffers, or null (logged) when the driver refuses one.
    static KGLContext* createShared();
    // Main thread, after the loading thread has released it.
    ~KGLContext();
    KGLContext(const KGLContext&) = delete;
    KGLContext& operator=(const KGLContext&) = delete;

    // Loading thread: makes the context current on the calling thread.
    bool makeCurrent();
    // Loading thread: waits for every upload made through it (so the main
    // thread may draw them at once) and detaches it from the thread.
    void release();

    // True on a thread where a KGLContext is current: pictures uploaded
    // there are finished before they are handed over, and nothing draws.
    static bool onWorkerThread();

private:
    KGLContext() = default;
    SDL_Window* surface = nullptr;  // hidden 1x1 window: drawables are not shared between threads
    void* context = nullptr;
};
