// The resource base: initialisation and the stamp-checked reload.

#include "VoResource.h"

#include "KResourceStore.h"
#include "KSystem.h"
#include "KThread.h"
#include "VoEngine.h"
#include "VoResourceManager.h"

#include <string>

KCriticalSection& VoResource::loadLock()
{
    static KCriticalSection* lock = new KCriticalSection();
    return *lock;
}

void VoResource::init(VoResourceManager* manager, const char* resourceName, int resourceType)
{
    nextInBucket = nullptr;
    nextCreated = nullptr;
    VoEngine* engine = manager && manager->engine ? manager->engine : theEngine;
    name = resourceName && engine ? engine->intern(resourceName) : nullptr;
    path = name;
    referenceCount = 0;
    type = resourceType;
    fileStamp = 0;
}

int VoResource::reload(VoResourceManager* manager)
{
    const int kind = loadKind();
    if (kind == kLoadNothing)
        return kind;
    KCriticalSectionLock hold(loadLock());
    if (kind == kLoadFromFile) {
        // A file that is missing and was never loaded keeps stamp 0 and is
        // not loaded: that is no error, so nothing is reported.
        KResourceInfo info;
        const std::string resolved = KSystem::resolveDataPath(path);
        const uint64_t stamp = path && KResourceStore::queryFile(resolved.c_str(), &info) ? info.stamp : 0;
        if (stamp == fileStamp)
            return kind;
        fileStamp = stamp;
    }
    load(manager);
    return kind;
}
