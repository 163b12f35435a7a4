// SpineSkeleton: the load onto the shared resource and the release at the
// end; the time step.

#include "SpineSkeleton.h"

#include "KSkeleton.h"
#include "VoEngine.h"
#include "VoResourceManager.h"
#include "VoSpineAtlasResource.h"

SpineSkeleton::SpineSkeleton(const char* atlas, const char* skeletonFile, const char* skeletonName)
    : atlasPath(atlas ? atlas : ""), skeletonPath(skeletonFile ? skeletonFile : ""), name(skeletonName ? skeletonName : "")
{
}

SpineSkeleton::~SpineSkeleton()
{
    delete skeleton;
    skeleton = nullptr;
    if (resource && theEngine && theEngine->resources)
        theEngine->resources->release(resource);
    resource = nullptr;
}

void SpineSkeleton::update(float dt)
{
    if (skeleton)
        skeleton->update(dt);
}

bool SpineSkeleton::load()
{
    if (loaded || !theEngine || !theEngine->resources)
        return loaded != 0;
    VoResourceManager* manager = theEngine->resources;
    std::string base = atlasPath;
    const size_t ending = base.rfind(".atlas");
    if (ending != std::string::npos && ending + 6 == base.size())
        base.resize(ending);
    VoSpineAtlasResource* res = manager->getSpineResource(base.c_str());
    if (!res)
        return false;
    // Acquired before the data is looked at: another thread's load of the
    // same resource is finished once this returns.
    manager->acquire(res);
    if (!res->data) {
        // Only this skeleton's reference goes: the creation reference keeps
        // the empty resource loaded, so a broken file is read and reported
        // once, not again for every skeleton of that name.
        manager->release(res);
        return false;
    }
    resource = res;
    skeleton = new KSkeleton(res->data);
    atlas = res->atlas;
    data = res->data;
    loaded = 1;
    return true;
}
