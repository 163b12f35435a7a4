// VoGame: the application object. It runs the process from the first frame to
// the last: single instance, game description, options, window, splash, the
// engine, the fixed-tick frame loop, pause and resume, shutdown.
#pragma once

#include "KGame.h"
#include "NValue.h"
#include "VoGameInfo.h"

#include <string>

class VoEngine;
class VoSplashScreen;
struct KEvent;

enum VoOption {
    OPTION_FULLSCREEN,
    OPTION_HARDWARE_CURSOR,
    OPTION_MUSIC,
    OPTION_SFX,
    OPTION_VOICE,
    OPTION_FIXED_ASPECT_RATIO,
    OPTION_HD_GRAPHICS,
    OPTION_MUSIC_FADE_OFF,
    OPTION_COUNT
};

struct VoView {
    float x = 0, y = 0, rotation = 0, zoom = 1;
    float savedX = 0, savedY = 0, savedRotation = 0, savedZoom = 1;
    unsigned char projectionMode = 0;
    float projection[4] = {};
};

class VoGame : public KGame {
public:
    VoGame();
    ~VoGame() override;

    const char* getWindowTitle() override;
    const char* getSafeGameName() override;
    const char* getMakerFolder() override;
    const char* getGameVersion() override;
    void main() override;
    void onFrameEnd() override {}
    virtual bool step();

    void init();
    void createWindow();
    void createEngine();
    void update();
    void updateSplash();
    void pause();
    void resume();
    bool onWindowEvent(KEvent* event);
    bool shutdown();

    bool applyHardwareCursor();
    bool setHdGraphics(bool on);
    bool ensureDisplayFits();
    void openBaseArchive();
    void remountArchives();
    void readOptions();
    // Reads an options file's text into the OPTION_COUNT values of
    // options (the fuzz target feeds it bytes). Any thread.
    static void readOptionsText(const char* text, NValue* options);
    bool saveOptions();  // false (logged) when the file was not written
    std::string optionsPath() const;

    // An option's integer reading: its number rounded half away from zero.
    int optionInt(VoOption option) const;
    float optionFloat(VoOption option) const;

    NValue options[OPTION_COUNT];
    VoEngine* engine = nullptr;
    VoSplashScreen* splash = nullptr;
    bool premiumEdition = false;
    bool wideScreen = false;
    bool hdActive = false;
    bool suspended = false;
    bool cursorHidden = false;
    VoGameInfo gameInfo;
    VoView view;
    bool atlasesEnabled = true;
    int atlasFormat = 0;
};

// The process body: the program entry calls it and returns 0.
int gameMain();

extern VoGame* theGame;

// Screen geometry, set by the game's constructor and window creation.
extern float screenWidth;
extern float screenHeight;
extern float screenHalfWidth;
extern float screenHalfHeight;
extern float screenFullWidth;
extern float screenNormalWidth;
extern float screenOffsetX;
extern float screenOffsetY;
extern float textScale;

// Whether a point (game units, the screen offset included) lies on the
// game's drawing area.
bool isInGameArea(float x, float y);
