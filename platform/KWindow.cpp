// KWindow over SDL2 and OpenGL 3.3 core (libepoxy).

#include "KWindow.h"

#include "KClock.h"
#include "KHarness.h"
#include "KInput.h"
#include "KRenderer.h"
#include "KSystem.h"
#include "KTextCodec.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// The window made last by create; the destructor clears it only when it still points at the window
// being destroyed, so deleting an older window leaves a newer one current.
KWindow* currentWindow = nullptr;
constexpr int kCaptionHeight = 32;  // room a desktop's window frame takes
}  // namespace

// Starts SDL video if it is not yet running and gives the object its clock, but opens nothing on
// screen: that is left to openGameWindow. Returns null when video cannot start.
KWindow* KWindow::create(int rendererKind)
{
    (void)rendererKind;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        KSystem::log("System: cannot start video: %s", SDL_GetError());
        return nullptr;
    }
    KWindow* w = new KWindow();
    w->clock = new KRealClock();
    // A positive virtualFrameMs swaps in a virtual clock; the same setting turns off the frame cap
    // in flipBackBuffer.
    if (KHarness::get().virtualFrameMs > 0) {
        delete w->clock;
        w->clock = new KVirtualClock(KHarness::get().virtualFrameMs);
    }
    currentWindow = w;
    return w;
}

KWindow::~KWindow()
{
    // Teardown order matters: the framebuffer and renderbuffer names belong to this context, so it
    // is made current before they are deleted, and the context goes before the window it was
    // created for.
    if (glContext) {
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(glContext));
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        if (colourBuffer)
            glDeleteRenderbuffers(1, &colourBuffer);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
    }
    if (window)
        SDL_DestroyWindow(window);
    delete clock;
    if (currentWindow == this)
        currentWindow = nullptr;
}

KWindow* KWindow::current()
{
    return currentWindow;
}

// Stores the size in any case but resizes only a windowed window. A size set during fullscreen is
// applied when toggleFullScreen returns to windowed mode. With windowAtGameSize the window keeps
// the drawing area's size instead.
void KWindow::setLogicalSize(int width, int height)
{
    logicalWidth = width;
    logicalHeight = height;
    if (window && !fullscreen && !KHarness::get().windowAtGameSize)
        SDL_SetWindowSize(window, width, height);
}

void KWindow::lockAspectRatio(bool lock)
{
    aspectLocked = lock;
}

// A harness desktop size wins over the real one. If SDL cannot report display 0, this and
// screenHeight fall back to 1024 by 768.
int KWindow::screenWidth()
{
    if (KHarness::get().desktopWidth > 0)
        return KHarness::get().desktopWidth;
    SDL_DisplayMode mode;
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 1024;
}

int KWindow::screenHeight()
{
    if (KHarness::get().desktopHeight > 0)
        return KHarness::get().desktopHeight;
    SDL_DisplayMode mode;
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 768;
}

// Only the height pays for the window frame: a 1024x768 window needs 800 rows, so it does not fit
// a 1024x768 desktop but just fits one of 1280x800.
bool KWindow::windowFitsScreen(int width, int height)
{
    return width <= screenWidth() && height + kCaptionHeight <= screenHeight();
}

// Here width and height are the drawing area, kept as an offscreen framebuffer of fixed size; the
// window itself takes the logical size unless the harness asks for the game size. Resizing the
// window later changes only how present scales the picture.
bool KWindow::openGameWindow(int width, int height, int depth, bool windowed, const char* title)
{
    (void)depth;
    if (width <= 0 || height <= 0)
        return false;
    // SDL reads these attributes while it creates the window and context, so they have to be set
    // before both calls.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Lets the new context share objects such as textures with the context that is current at its
    // creation, if there is one.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);

    const bool atGameSize = KHarness::get().windowAtGameSize;
    const int w = atGameSize ? width : logicalWidth;
    const int h = atGameSize ? height : logicalHeight;
    // With high DPI allowed, the drawable can have more pixels than the window has units. That is
    // why present asks for the drawable size while mouse handling asks for the window size.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!windowed)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        KSystem::log("System: cannot open window: %s", SDL_GetError());
        return false;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    if (!ctx) {
        KSystem::log("System: cannot create OpenGL 3.3 context: %s", SDL_GetError());
        SDL_DestroyWindow(window);
        // Reset so that the destructor and the null checks in the other methods do not use the
        // destroyed window.
        window = nullptr;
        return false;
    }
    glContext = ctx;
    fullscreen = !windowed;
    SDL_GL_SetSwapInterval(0);  // the frame cap below paces frames

    fbWidth = width;
    fbHeight = height;
    glGenRenderbuffers(1, &colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        KSystem::log("System: cannot create the frame buffer");
        return false;
    }
    glViewport(0, 0, width, height);
    // New renderbuffer storage has undefined contents, so it is cleared to black before anything
    // can show it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // SDL starts with text input on; typed characters matter only to a
    // focused text box, which turns it on.
    SDL_StopTextInput();
    // Must match SDL's real state, because setTextInput does nothing when the flag already has the
    // requested value.
    textInput = false;
    KSystem::log("System: window %dx%d, drawing area %dx%d, %s", w, h, width, height,
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

void KWindow::setEventHandler(EventHandler h, void* user)
{
    handler = h;
    handlerUser = user;
}

void KWindow::setMaxFrameRate(int fps)
{
    maxFps = fps;
}

void KWindow::setSoftwareCursor(bool software)
{
    (void)software;  // the system cursor is always a hardware cursor here
}

void KWindow::setSystemCursorVisible(bool visible)
{
    cursorShown = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void KWindow::setSystemArrowCursor()
{
    static SDL_Cursor* arrow = nullptr;
    if (!arrow)
        arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (arrow)
        SDL_SetCursor(arrow);
}

// Takes ownership of c: it is deleted by the next setClock or by the destructor.
void KWindow::setClock(KClock* c)
{
    delete clock;
    clock = c;
    // Times from two clocks cannot be compared, so the next flip only sets a new starting point
    // and records no frame time.
    lastFlip = -1;
}

void KWindow::resetFrameClock()
{
    // The time until the next flip is not counted as a frame.
    lastFlip = clock->now();
}

// Mean of up to eight recent frame times in milliseconds, or a nominal 60 frames per second before
// the first one is recorded. The ring's order does not matter for a mean.
double KWindow::averageFrameTime() const
{
    if (frameTimeCount == 0)
        return 1000.0 / 60.0;
    double sum = 0;
    for (int i = 0; i < frameTimeCount; i++)
        sum += frameTimes[i];
    return sum / frameTimeCount;
}

// Only queues the event; the handler sees it at the end of a processEvents call, after SDL's own
// events.
void KWindow::postEvent(const KEvent& event)
{
    posted.push_back(event);
}

// Inverts the list into a table from scancode to list index, with -1 for keys not listed.
// Out-of-range codes are skipped and the first of any duplicates wins: {4, 7, 4} maps scancode 4
// to 0 and 7 to 1. A null list leaves every key unmapped.
void KWindow::setKeyTable(const int* codes, int count)
{
    keyIndexOf.assign(SDL_NUM_SCANCODES, -1);
    for (int i = 0; codes && i < count; i++)
        if (codes[i] >= 0 && codes[i] < SDL_NUM_SCANCODES && keyIndexOf[codes[i]] < 0)
            keyIndexOf[codes[i]] = static_cast<int16_t>(i);
}

void KWindow::setTextInput(bool on)
{
    if (on == textInput)
        return;
    textInput = on;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void KWindow::dispatch(KEvent& event)
{
    if (handler)
        handler(&event, handlerUser);
}

// Drains SDL's queue, then the posted events. Key and button state goes to KInput before the
// matching event is dispatched, so a handler that polls KInput runs after the update.
void KWindow::processEvents()
{
    if (KSystem::pollRaiseRequest())
        raise();

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        KEvent k;
        switch (e.type) {
        case SDL_QUIT:
            // Quitting only sets the flag and sends no event to the handler; the flag also ends
            // the waiting loop in flipBackBuffer.
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            // Closing counts even under the harness. Focus changes do not, since
            // isActiveAndVisible then answers from the harness's own flag.
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit = true;
            } else if (!KHarness::get().enabled) {
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    k.type = K_EVENT_ACTIVATED;
                    dispatch(k);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    k.type = K_EVENT_DEACTIVATED;
                    dispatch(k);
                }
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = e.key.keysym.scancode;
            // State is recorded for every key, listed in the key table or not. SDL repeats
            // SDL_KEYDOWN while a key is held, so a held key also dispatches repeated key presses
            // below.
            KInput::setKey(code, e.type == SDL_KEYDOWN);
            KInput::setToggles((SDL_GetModState() & KMOD_NUM) != 0, (SDL_GetModState() & KMOD_SCROLL) != 0);
            if (e.type != SDL_KEYDOWN)
                break;
            // The size check also covers an empty table: without a key table no key press event is
            // sent.
            if (code >= 0 && code < static_cast<int>(keyIndexOf.size()) && keyIndexOf[code] >= 0) {
                k.type = K_EVENT_KEY_PRESS;
                k.keyCode = keyIndexOf[code];
                dispatch(k);
            }
            // SDL gives no text for Return; a text box still needs to see it.
            if (textInput && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
                KEvent enter;
                enter.type = K_EVENT_CHAR;
                enter.character = 13;
                enter.text[0] = '\r';
                dispatch(enter);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            // One event per code point: an input method may commit several.
            const char* t = e.text.text;
            uint32_t cp = 0;
            for (int n; (n = KTextCodec::decodeUtf8(t, &cp)) > 0; t += n) {
                KEvent c;
                c.type = K_EVENT_CHAR;
                c.character = cp;
                // A sequence that does not fit is cut to leave the last byte of text unwritten;
                // character still carries the full code point.
                std::memcpy(c.text, t, static_cast<size_t>(n) < sizeof(c.text) ? n : sizeof(c.text) - 1);
                dispatch(c);
            }
            break;
        }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (KHarness::get().enabled)
                break;  // the harness owns the mouse
            int wx = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            int wy = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window, &ww, &wh);
            // Window to game units, through the same mapping the flip uses.
            float sx = static_cast<float>(ww) / fbWidth, sy = static_cast<float>(wh) / fbHeight;
            if (aspectLocked)
                sx = sy = std::min(sx, sy);
            // Offsets of the centred picture. A 1600x900 window over an 800x600 area with locked
            // aspect gives a scale of min(2, 1.5) = 1.5 and ox = (1600 - 1200) / 2 = 200, so
            // window x 800 becomes (800 - 200) / 1.5 = 400. Points on the bars give coordinates
            // outside the area, and they are passed on without clamping.
            const float ox = (ww - fbWidth * sx) / 2, oy = (wh - fbHeight * sy) / 2;
            KInput::setMousePosition((wx - ox) / sx, (wy - oy) / sy);
            if (e.type != SDL_MOUSEMOTION) {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                if (e.button.button == SDL_BUTTON_LEFT)
                    KInput::setButton(0, down);
                else if (e.button.button == SDL_BUTTON_RIGHT)
                    KInput::setButton(1, down);
                const bool known = e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT;
                if (down && known) {
                    k.type = K_EVENT_MOUSE_PRESS;
                    // Events number the buttons 1 and 2, while KInput's state uses 0 and 1. Other
                    // buttons move the pointer position but send no press.
                    k.button = e.button.button == SDL_BUTTON_LEFT ? 1 : 2;
                    k.x = KInput::mouseX();
                    k.y = KInput::mouseY();
                    dispatch(k);
                }
            }
            break;
        }
        case SDL_APP_WILLENTERBACKGROUND:
            k.type = K_EVENT_POWER_SUSPEND;
            dispatch(k);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            k.type = K_EVENT_POWER_RESUME;
            dispatch(k);
            break;
        case SDL_APP_LOWMEMORY:
            k.type = K_EVENT_LOW_MEMORY;
            dispatch(k);
            break;
        default:
            break;
        }
    }
    // Events queued by the harness, in order; a handler may post more.
    std::vector<KEvent> pending;
    // Swapping empties the queue first, so events posted by a handler wait for the next
    // processEvents call and cannot disturb the vector being walked.
    pending.swap(posted);
    for (KEvent& k : pending)
        dispatch(k);
}

// Makes the offscreen framebuffer the drawing target again; does nothing until openGameWindow has
// created it.
void KWindow::bindFrameTarget()
{
    if (!framebuffer)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, fbWidth, fbHeight);
}

void KWindow::beginFrame()
{
    if (!framebuffer)
        return;
    bindFrameTarget();
    // glClear obeys the scissor rectangle, so one left on would clear only part of the frame.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(backgroundColour[0], backgroundColour[1], backgroundColour[2], backgroundColour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Scales the framebuffer onto the window and swaps. The framebuffer's contents survive, so the
// waiting loop in flipBackBuffer can show the same frame again without redrawing it.
void KWindow::present()
{
    if (!window || !framebuffer)
        return;
    // Quads still held by a batch belong to this frame.
    if (KRenderer* r = KRenderer::get())
        r->flushPendingBatch();
    int ww = 1, wh = 1;
    SDL_GL_GetDrawableSize(window, &ww, &wh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, ww, wh);
    glClearColor(0, 0, 0, 1);
    // Clears the whole window to black, which is what shows in the bars when the picture does not
    // fill it.
    glClear(GL_COLOR_BUFFER_BIT);
    int dx0 = 0, dy0 = 0, dx1 = ww, dy1 = wh;
    if (aspectLocked) {
        // Letterbox: the drawing area keeps its shape inside the window.
        const float scale = std::min(static_cast<float>(ww) / fbWidth, static_cast<float>(wh) / fbHeight);
        // For a 1600x900 drawable and an 800x600 area the scale is 1.5, so the picture is 1200x900
        // with dx0 = 200, dy0 = 0, dx1 = 1400 and dy1 = 900.
        const int w = static_cast<int>(fbWidth * scale), h = static_cast<int>(fbHeight * scale);
        dx0 = (ww - w) / 2;
        dy0 = (wh - h) / 2;
        dx1 = dx0 + w;
        dy1 = dy0 + h;
    }
    // The framebuffer holds rows top first (drawing uses a y-down projection),
    // so the blit flips it for the window.
    glBlitFramebuffer(0, 0, fbWidth, fbHeight, dx0, dy1, dx1, dy0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window);
    // The blit left the window's own framebuffer bound for drawing; without this, later drawing
    // would miss the offscreen frame.
    bindFrameTarget();
}

// One round of waiting while inactive. With a frame hook the clock advances and the hook runs, so
// the harness keeps getting control; otherwise a short sleep keeps the loop from spinning.
void KWindow::idleWait()
{
    KHarness& h = KHarness::get();
    if (h.frameHook) {
        clock->onFrame();
        h.frameHook(h.frameHookUser);
    } else {
        SDL_Delay(10);
    }
}

// Ends a frame: waits for the cap, presents, records the frame time and runs the harness hook.
// Events are processed here only when waitWhileInactive is true; otherwise the caller has to call
// processEvents itself.
void KWindow::flipBackBuffer(bool waitWhileInactive)
{
    // Frame cap against the real clock only; a virtual clock never waits.
    if (maxFps > 0 && KHarness::get().virtualFrameMs <= 0) {
        // At 100 frames per second minFrame is 10 ms, so a flip 4 ms after the last present waits
        // 6 ms. Fractions of a millisecond are dropped.
        const double minFrame = 1000.0 / maxFps;
        const double since = KSystem::getMilliseconds() - lastPresentReal;
        if (since < minFrame)
            SDL_Delay(static_cast<Uint32>(minFrame - since));
    }
    present();
    lastPresentReal = KSystem::getMilliseconds();
    // Called before now(), so a clock that moves by frames has already counted this one.
    clock->onFrame();

    const double now = clock->now();
    if (lastFlip >= 0) {
        // The clamp keeps one long stall from ruling the average: a gap of 5000 ms is recorded as
        // 2000, and a clock that went backwards as 0.
        const double t = std::clamp(now - lastFlip, 0.0, 2000.0);
        lastFrame = t;
        frameTimes[frameTimeNext] = t;
        frameTimeNext = (frameTimeNext + 1) % 8;
        if (frameTimeCount < 8)
            frameTimeCount++;
    }
    lastFlip = now;

    KHarness& h = KHarness::get();
    if (h.frameHook)
        h.frameHook(h.frameHookUser);

    if (!waitWhileInactive)
        return;
    processEvents();
    // Presenting each round keeps the window painted while it is in the background. lastFlip was
    // set before the wait, so the waiting time counts towards the next frame unless
    // resetFrameClock is called.
    while (!quit && !isActiveAndVisible()) {
        idleWait();
        processEvents();
        present();
    }
}

void KWindow::bindPixelShader(KPixelShader* shader)
{
    if (KRenderer* r = KRenderer::get())
        r->bindPixelShader(shader);
}

void KWindow::setViewTransform(float x, float y, float angle, float zoom, int flag)
{
    view[0] = x;
    view[1] = y;
    view[2] = angle;
    view[3] = zoom;
    viewFlag = flag;
}

void KWindow::setBackgroundColour(float r, float g, float b, float a)
{
    backgroundColour[0] = r;
    backgroundColour[1] = g;
    backgroundColour[2] = b;
    backgroundColour[3] = a;
}

// The harness flag comes first, then the offscreen driver, which has no desktop to give focus. A
// real window must be shown, not minimized and hold the input focus, all at once.
bool KWindow::isActiveAndVisible()
{
    KHarness& h = KHarness::get();
    if (h.enabled)
        return h.active;
    if (!window)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") == 0)
        return true;  // no desktop: always in the foreground
    const Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_MINIMIZED) && (flags & SDL_WINDOW_INPUT_FOCUS);
}

// Returns 0 before a context exists, because the limit can only be asked of a current context; a
// harness value overrides it even then.
int KWindow::maxTextureSize()
{
    if (KHarness::get().maxTextureSize > 0)
        return KHarness::get().maxTextureSize;
    if (!glContext)
        return 0;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Despite the name, full states the wanted mode rather than flipping the present one. Asking for
// the mode already in use succeeds without adding to switches.
bool KWindow::toggleFullScreen(bool full)
{
    if (!window)
        return false;
    // The harness can refuse every switch, or only entering fullscreen so that leaving it still
    // works.
    if (KHarness::get().fullscreenFails || (full && KHarness::get().fullscreenEnterFails)) {
        KSystem::log("System: cannot switch to %s: refused", full ? "fullscreen" : "windowed");
        return false;
    }
    if (SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        KSystem::log("System: cannot switch to %s: %s", full ? "fullscreen" : "windowed", SDL_GetError());
        return false;
    }
    if (full != fullscreen)
        switches++;
    fullscreen = full;
    if (!full && !KHarness::get().windowAtGameSize)
        SDL_SetWindowSize(window, logicalWidth, logicalHeight);
    return true;
}

void KWindow::raise()
{
    if (window) {
        // Restoring comes first so that a minimized window is back on the desktop before it is
        // raised.
        SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
    }
}

// Reads the offscreen framebuffer, so the result has the drawing area's size whatever the window's
// size. Returns false, leaving the outputs untouched, before that framebuffer exists.
bool KWindow::readFrame(std::vector<uint8_t>& rgba, int& width, int& height)
{
    if (!framebuffer)
        return false;
    width = fbWidth;
    height = fbHeight;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are stored top first, so row 0 read back is the top of the frame.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
}
