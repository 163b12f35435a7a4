// A profile's saved game read into the content waiting to be switched in,
// and the signal that tells the scripts how it went.

#include "VoEngine.h"

#include "VoContent.h"
#include "VoScene.h"

bool VoEngine::loadProfileSave()
{
    if (!current)
        return false;
    VoContent* waiting = next;
    if (!waiting) {
        log("load_profile: no content is waiting to be switched in");
        return false;
    }
    // The profile's name is the current content's: the waiting one read the
    // list when it was built, and the player may have typed a name since.
    const std::string path = current->savePath(current->currentProfile(), waiting->name);
    const bool ok = path.empty() || waiting->loadGame(path.c_str());
    VoScene* scene = current->activeScene;
    if (ok) {
        if (scene)
            scene->raiseSignal("profile_loaded");
        return true;
    }
    next = nullptr;
    if (preloaded == waiting)
        preloaded = nullptr;
    delete waiting;
    if (scene)
        scene->raiseSignal("corrupted_profile");
    return false;
}
