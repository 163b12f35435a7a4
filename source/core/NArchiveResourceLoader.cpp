// Mounting the data archives.

#include "NArchiveResourceLoader.h"

#include "KResourceStore.h"
#include "KSystem.h"

// Mounts go into the process-wide resource store, and the loader lists the resolved path of each
// success until all are unmounted together.
NArchiveResourceLoader* NArchiveResourceLoader::instance()
{
    static NArchiveResourceLoader* loader = new NArchiveResourceLoader();
    return loader;
}

bool NArchiveResourceLoader::openArchive(const char* name)
{
    const std::string path = KSystem::resolveDataPath(name);
    // Zero means mounted; with another result the list stays as it was.
    if (KResourceStore::mountArchive(path.c_str(), KResourceStore::defaultPassword()) != 0)
        return false;
    mounted.push_back(path);
    return true;
}

void NArchiveResourceLoader::closeAll()
{
    KResourceStore::unmountAll();
    mounted.clear();
}
