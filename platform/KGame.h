// KGame: the application base. It holds the window, the per-user state folder
// and the frame clock's time budget, and turns elapsed frame time into fixed
// 10 ms logic ticks. Main thread only.
#pragma once

#include <string>

class KWindow;

class KGame {
public:
    KGame();
    virtual ~KGame();
    KGame(const KGame&) = delete;
    KGame& operator=(const KGame&) = delete;

    virtual const char* getWindowTitle() = 0;
    virtual const char* getSafeGameName() = 0;
    virtual const char* getMakerFolder() = 0;
    virtual const char* getGameVersion() = 0;
    virtual void main() = 0;
    virtual const char* getBuiltinString(int id);
    virtual void onFrameEnd() {}
    virtual void reportFileError(const char* path);

    // Builds and creates the state folder: the user's data folder (XDG), then
    // the maker folder, then the safe game name. A name that would leave its
    // folder is refused and the default used.
    void prepareStateFolder();
    // Pumps the window's events and returns the logic ticks of this frame
    // (0 to 20): the average frame time is taken from the budget, which is
    // floored at -200 ms, and each whole 10 ms of debt is one tick.
    int countLogicTicks();
    // Releases the platform part's buffers.
    void releaseBuffers() {}

    KWindow* window = nullptr;
    std::string statePath;
    double budget = 0;        // ms; negative while ticks are owed
    double lastFrameTime = 0;  // ms
    int frameTicks = 0;

    static KGame* instance();

protected:
    static constexpr const char* kDefaultSafeName = "OrvaneGame";
};

// True when name can be one folder level: no separators, no "." or "..", no
// control characters.
bool isSafeFolderName(const char* name);
