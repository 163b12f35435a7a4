// The engine object: construction, the frame's update and the message hook.

#include "VoEngine.h"

#include "KSystem.h"
#include "KThread.h"
#include "VoGame.h"

#include <cstdarg>
#include <cstdio>

VoEngine* theEngine = nullptr;

namespace {
VoEngine::LogCallback defaultCallback = nullptr;
void* defaultCallbackUser = nullptr;
}  // namespace

VoEngine::VoEngine()
{
    theEngine = this;
    logCallback = defaultCallback;
    logUserData = defaultCallbackUser;
    frameLock = new KCriticalSection();
}

VoEngine::VoEngine(VoGame* owner) : VoEngine()
{
    game = owner;
}

VoEngine::~VoEngine()
{
    delete frameLock;
    frameLock = nullptr;
    loaded = false;
    shuttingDown = true;
}

void VoEngine::start()
{
    clearInput();
}

void VoEngine::update()
{
    KCriticalSectionLock hold(*frameLock);
    if (!active || !game)
        return;
    pollInput();
    // Until contents exist, each tick only counts and rolls the input.
    for (int i = 0; i < game->frameTicks; i++) {
        tickCount++;
        rollInput();
    }
}

void VoEngine::log(const char* format, ...)
{
    if (!logCallback || logLevel < 0)
        return;
    char message[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    logCallback(message, logUserData);
    KSystem::log("%s", message);
}

void VoEngine::setLogCallback(LogCallback callback, void* user)
{
    logCallback = callback;
    logUserData = user;
}

void VoEngine::setDefaultLogCallback(LogCallback callback, void* user)
{
    defaultCallback = callback;
    defaultCallbackUser = user;
}
