// The resource manager: the name table, creation and reference counting.

#include "VoResourceManager.h"

#include "KThread.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoStringTable.h"

#include <atomic>
#include <cstring>

namespace {
// Guards creation, so the loader thread and the main thread never create the
// same name twice or tear the chains. Lookups take none.
KCriticalSection& tableLock()
{
    static KCriticalSection* lock = new KCriticalSection();
    return *lock;
}
}  // namespace

VoResourceManager::VoResourceManager(VoEngine* owner) : engine(owner)
{
    std::memset(buckets, 0, sizeof(buckets));
    configurations = new NProducer<VoConfiguration>();
    soundVolumes = getConfiguration("data/sounds/volumes.cfg", true);
    soundVolumes->setGrowBy(50);
}

VoResourceManager::~VoResourceManager()
{
    for (int i = 0; i < kBuckets; i++) {
        for (VoResource* r = buckets[i]; r; r = r->nextInBucket)
            r->dispose();
        buckets[i] = nullptr;
    }
    delete configurations;
    configurations = nullptr;
}

VoResource* VoResourceManager::find(const char* name) const
{
    if (!name)
        return nullptr;
    VoResource* const& head = buckets[hashString(name) % kBuckets];
    VoResource* r = std::atomic_ref<VoResource*>(const_cast<VoResource*&>(head)).load(std::memory_order_acquire);
    for (; r; r = r->nextInBucket)
        if (r->name && std::strcmp(r->name, name) == 0)
            return r;
    return nullptr;
}

VoResource* VoResourceManager::findOfType(const char* name, int type) const
{
    for (VoResource* r = find(name); r; r = r->nextInBucket)
        if (r->type == type && r->name && std::strcmp(r->name, name) == 0)
            return r;
    return nullptr;
}

void VoResourceManager::insert(VoResource* resource)
{
    VoResource*& head = buckets[hashString(resource->name) % kBuckets];
    resource->nextInBucket = head;
    if (lastCreated)
        lastCreated->nextCreated = resource;
    else
        firstCreated = resource;
    lastCreated = resource;
    resourceCount++;
    // Complete before it becomes visible to lock-free lookups.
    std::atomic_ref<VoResource*>(head).store(resource, std::memory_order_release);
}

VoConfiguration* VoResourceManager::getConfiguration(const char* name, bool acquireIt)
{
    if (!name)
        return nullptr;
    VoConfiguration* config;
    {
        KCriticalSectionLock hold(tableLock());
        // Only a configuration answers: another kind's resource of the same
        // name must never be handed out as one.
        config = static_cast<VoConfiguration*>(findOfType(name, VoResource::kConfiguration));
        if (!config) {
            config = configurations->produce();
            config->init(this, name, VoResource::kConfiguration);
            insert(config);
        }
    }
    if (acquireIt)
        acquire(config);
    return config;
}

void VoResourceManager::acquire(VoResource* resource)
{
    if (!resource)
        return;
    // The count changes under the load lock so that two threads acquiring
    // the same resource load it once and neither sees it half loaded.
    KCriticalSectionLock hold(VoResource::loadLock());
    if (++resource->referenceCount > 1)
        return;
    resource->reload(this);
}

void VoResourceManager::release(VoResource* resource)
{
    if (!resource)
        return;
    KCriticalSectionLock hold(VoResource::loadLock());
    if (--resource->referenceCount > 0)
        return;
    // A surplus release must not leave a negative count that would make the
    // next acquire skip its load.
    resource->referenceCount = 0;
    resource->unload(this);
    resource->fileStamp = 0;
}
