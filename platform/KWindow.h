// KWindow: the game window over SDL2 with an OpenGL 3.3 core context. Every
// frame is drawn into a persistent framebuffer of the game's size and shown at
// the flip, so the last frame can be read back and drawn over afterwards.
// It also owns the frame clock (frame times measured at the flip) and pumps
// the window's events. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class KClock;
class KPixelShader;
struct SDL_Window;

// Window event codes handed to the event handler.
enum KEventType {
    K_EVENT_MOUSE_PRESS = 3,  // a mouse button went down: button, x, y
    K_EVENT_KEY_PRESS = 6,    // a key went down (and each repeat): keyCode
    K_EVENT_ACTIVATED = 13,
    K_EVENT_DEACTIVATED = 14,
    K_EVENT_POWER_SUSPEND = 16,
    K_EVENT_POWER_RESUME = 17,
    K_EVENT_CHAR = 50,
    K_EVENT_LOW_MEMORY = 102,
};

struct KEvent {
    int type = 0;
    // Key presses: the key's index in the table given to setKeyTable.
    int keyCode = 0;
    int button = 0;        // mouse presses: 1 primary, 2 secondary
    float x = 0, y = 0;    // mouse presses: game units of the drawing area
    uint32_t character = 0;  // character events: one code point
    char text[8] = {};     // the character as UTF-8
};

class KWindow {
public:
    using EventHandler = bool (*)(KEvent* event, void* user);

    // rendererKind is accepted for the callers' sake; drawing is OpenGL.
    static KWindow* create(int rendererKind);
    ~KWindow();
    KWindow(const KWindow&) = delete;
    KWindow& operator=(const KWindow&) = delete;

    static KWindow* current();

    void setLogicalSize(int width, int height);
    void lockAspectRatio(bool lock);
    // The desktop's size.
    int screenWidth();
    int screenHeight();
    // True when a window of that client size, with its caption, fits the desktop.
    bool windowFitsScreen(int width, int height);
    // Opens the window; width and height are the drawing area in game units.
    bool openGameWindow(int width, int height, int depth, bool windowed, const char* title);
    void setEventHandler(EventHandler handler, void* user);
    void setMaxFrameRate(int fps);
    void setSoftwareCursor(bool software);
    void setSystemCursorVisible(bool visible);
    void setSystemArrowCursor();

    // Frame clock.
    void setClock(KClock* clock);  // takes ownership
    void resetFrameClock();
    // The average of the last (up to 8) frame times in ms; 16.6667 with none.
    double averageFrameTime() const;
    double lastFrameTime() const { return lastFrame; }

    // Key presses are reported by their index in this table of platform key
    // codes (K_KEY_*); keys outside it give no press event.
    void setKeyTable(const int* codes, int count);
    // Character events arrive only while text input is on (a text box has
    // the focus); Return and keypad Enter then also give the character 13.
    void setTextInput(bool on);
    bool textInputOn() const { return textInput; }

    // Pumps pending events into the handler (also done by the flip).
    void processEvents();
    // Prepares the framebuffer for a new frame (cleared to the background colour).
    void beginFrame();
    // Shows the frame; with waitWhileInactive it keeps pumping (and showing the
    // last frame) until the window is active again or a close is requested.
    void flipBackBuffer(bool waitWhileInactive);
    void setViewTransform(float x, float y, float angle, float zoom, int flag);
    // Later drawing goes through this pixel shader (null: none); what is
    // batched so far is drawn first, under the shader it was made with.
    void bindPixelShader(KPixelShader* shader);
    // Register constants of the Direct3D shader model; drawing here is
    // OpenGL, whose shaders take uniforms (KPixelShader::setUniform), so
    // this does nothing.
    void setShaderConstant(int index, const float values[4]) {}
    void setBackgroundColour(float r, float g, float b, float a);

    bool quitRequested() const { return quit; }
    void setQuitRequested(bool q) { quit = q; }
    bool isActiveAndVisible();
    int maxTextureSize();
    bool toggleFullScreen(bool fullscreen);
    void leaveFullScreen() { toggleFullScreen(false); }
    bool isFullScreen() const { return fullscreen; }
    // What the harness reports: the aspect lock, the system cursor, and the
    // successful changes between windowed and fullscreen since the start.
    bool isAspectLocked() const { return aspectLocked; }
    bool systemCursorShown() const { return cursorShown; }
    int fullScreenSwitches() const { return switches; }
    void raise();

    // One idle step of a wait (paused or suspended): the harness's frame hook
    // when it drives the loop, else a short sleep.
    void idleWait();

    // Queues an event for the next pump (the harness uses it).
    void postEvent(const KEvent& event);

    // The last presented frame as RGBA rows, top row first.
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height);

    int gameWidth() const { return fbWidth; }
    int gameHeight() const { return fbHeight; }
    // Binds the persistent framebuffer as the drawing target.
    void bindFrameTarget();
    float backgroundColour[4] = {0, 0, 0, 1};
    float view[4] = {0, 0, 0, 1};  // x, y, angle, zoom of the last setViewTransform
    int viewFlag = 0;

private:
    KWindow() = default;
    void dispatch(KEvent& event);
    void present();

    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    unsigned framebuffer = 0;
    unsigned colourBuffer = 0;
    int fbWidth = 0;
    int fbHeight = 0;
    int logicalWidth = 1024;
    int logicalHeight = 768;
    bool aspectLocked = false;
    bool fullscreen = false;
    bool cursorShown = true;
    int switches = 0;
    bool quit = false;
    int maxFps = 0;
    EventHandler handler = nullptr;
    void* handlerUser = nullptr;
    std::vector<KEvent> posted;
    std::vector<int16_t> keyIndexOf;  // by platform key code, -1 none
    bool textInput = false;

    KClock* clock = nullptr;
    double lastFlip = -1;
    double frameTimes[8] = {};
    int frameTimeCount = 0;
    int frameTimeNext = 0;
    double lastFrame = 0;
    double lastPresentReal = 0;
};
