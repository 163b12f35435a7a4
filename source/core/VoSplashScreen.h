// VoSplashScreen: the start-up pictures shown before the engine exists, each
// faded in and out over four seconds; a click in the full phase skips ahead.
#pragma once

class VoGame;
class KGraphic;

class VoSplashScreen {
public:
    explicit VoSplashScreen(VoGame* game);
    ~VoSplashScreen();

    // Once per frame while the splash runs.
    void update();
    // True once the last picture has finished (the shell deletes the splash).
    bool finished() const;

    KGraphic* picture = nullptr;
    VoGame* game;
    double elapsed = 0;

private:
    void loadNext();
};
