// VoResourceManager: creates each resource once per name, finds it again by
// name (6,151 buckets), and acquires and releases it by reference count.
// The engine owns the one manager. Any thread may get, acquire and release.
#pragma once

#include "NProducer.h"
#include "NStringPool.h"

class VoEngine;
class VoResource;
class VoConfiguration;

class VoResourceManager {
public:
    static constexpr int kBuckets = 6151;

    explicit VoResourceManager(VoEngine* engine);
    ~VoResourceManager();
    VoResourceManager(const VoResourceManager&) = delete;
    VoResourceManager& operator=(const VoResourceManager&) = delete;

    // The resource created under name (any kind), or null.
    VoResource* find(const char* name) const;
    // The configuration of that name, created when absent (never null for a
    // non-null name); acquired when asked.
    VoConfiguration* getConfiguration(const char* name, bool acquire);

    // Count plus one; the first user loads it. Null is ignored.
    void acquire(VoResource* resource);
    // Count minus one; the last user unloads it and clears its stamp.
    void release(VoResource* resource);

    VoEngine* engine = nullptr;
    NStringPool pathPool;
    VoResource* buckets[kBuckets];
    int resourceCount = 0;
    VoResource* firstCreated = nullptr;
    VoResource* lastCreated = nullptr;
    NProducer<VoConfiguration>* configurations = nullptr;
    VoConfiguration* soundVolumes = nullptr;

private:
    // A resource of that name and type (names may be shared across kinds).
    VoResource* findOfType(const char* name, int type) const;
    void insert(VoResource* resource);
};
