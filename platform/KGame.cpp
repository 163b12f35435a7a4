// The application base: state folder and fixed-tick frame clock.

#include "KGame.h"

#include "KHarness.h"
#include "KSystem.h"
#include "KWindow.h"

#include <cstdlib>
#include <cstring>

namespace {
// Holds the KGame constructed last; null before the first one and after that one is destroyed.
KGame* gameInstance = nullptr;
}

KGame::KGame()
{
    gameInstance = this;
}

KGame::~KGame()
{
    // If a second KGame was built meanwhile, the pointer belongs to it and must survive this
    // destructor.
    if (gameInstance == this)
        gameInstance = nullptr;
}

KGame* KGame::instance()
{
    return gameInstance;
}

const char* KGame::getBuiltinString(int id)
{
    (void)id;
    return "";
}

void KGame::reportFileError(const char* path)
{
    KSystem::log("System: cannot access file '%s'", path ? path : "");
}

bool isSafeFolderName(const char* name)
{
    if (!name || !*name)
        return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    // Bytes are read as unsigned so that UTF-8 bytes from 128 up pass; as signed chars they would
    // be negative and fail the test for control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
        if (*p < 32 || *p == 127 || *p == '/' || *p == '\\')
            return false;
    return std::strstr(name, "..") == nullptr;
}

void KGame::prepareStateFolder()
{
    const KHarness& h = KHarness::get();
    if (!h.stateFolder.empty()) {
        statePath = h.stateFolder;
    } else {
        // $XDG_DATA_HOME, or ~/.local/share when it is unset or relative.
        std::string base;
        const char* xdg = std::getenv("XDG_DATA_HOME");
        if (xdg && xdg[0] == '/') {
            base = xdg;
        } else {
            const char* home = std::getenv("HOME");
            base = home && *home ? std::string(home) + "/.local/share" : KSystem::dataFolder();
        }
        const char* maker = getMakerFolder();
        const char* safe = getSafeGameName();
        if (!isSafeFolderName(maker))
            maker = "Orvane";
        if (!isSafeFolderName(safe)) {
            KSystem::log("Game: unsafe game folder name refused, using '%s'", kDefaultSafeName);
            safe = kDefaultSafeName;
        }
        statePath = base + "/" + maker + "/" + safe;
    }
    KSystem::createFolder(statePath);
    KSystem::log("Game: state path is %s", statePath.c_str());
}

// Example: from a budget of 0, a 16 ms frame leaves -16, which gives 1 tick and carries -6; the
// next 16 ms frame reaches -22, which gives 2 ticks and carries -2.
int KGame::countLogicTicks()
{
    frameTicks = 0;
    if (!window)
        return 0;
    window->processEvents();
    window->beginFrame();
    const double frame = window->averageFrameTime();
    lastFrameTime = window->lastFrameTime();
    budget -= frame;
    // Debt beyond 200 ms is dropped, so a long stall costs at most 20 catch-up ticks.
    if (budget < -200)
        budget = -200;
    // The small term keeps a debt of 9.9999999999, left by rounding, from losing its tick.
    if (budget < 0) {
        // Whole 10 ms steps of the debt; the rest carries to the next frame.
        const int ticks = static_cast<int>(-budget / 10.0 + 1e-9);
        budget += 10.0 * ticks;
        frameTicks = ticks;
    }
    KHarness& h = KHarness::get();
    // The forced count replaces the result only after the budget has been settled, so it neither
    // pays nor adds debt.
    if (h.forcedTicks > 0) {
        frameTicks = h.forcedTicks;
        h.forcedTicks = 0;
    }
    h.ticksProduced += frameTicks;
    return frameTicks;
}
