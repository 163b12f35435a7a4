// VoResource: the base of every loadable asset. A resource is created once
// per name by VoResourceManager, reference counted, loaded on first acquire
// and reloaded only when its file's stamp changed.
#pragma once

#include <cstdint>

class VoResourceManager;
class KCriticalSection;

class VoResource {
public:
    enum Type {
        kTexture = 1,
        kParticleSystem = 2,
        kSound = 3,
        kVideo = 4,
        kConfiguration = 5,
        kAtlasTexture = 6,
        kFont = 7,
        kSpineAtlas = 8,
    };
    enum LoadKind {
        kLoadNothing = 0,   // nothing to load
        kLoadFromFile = 1,  // load when the file's stamp changed
        kLoadAlways = 2,    // load on every reload
    };

    VoResource() = default;
    VoResource(const VoResource&) = delete;
    VoResource& operator=(const VoResource&) = delete;
    // Resources live in pools and die with them; the destructor does nothing.
    virtual ~VoResource() = default;

    // Deletes the platform object a kind holds (at manager destruction).
    virtual void dispose() {}
    virtual int loadKind() { return kLoadNothing; }
    virtual void load(VoResourceManager* manager) {}
    virtual void unload(VoResourceManager* manager) {}

    // Links cleared, name interned (name and path both point to it), count 0.
    void init(VoResourceManager* manager, const char* name, int type);
    // The stamp check and load under the resource-load lock; the load kind.
    int reload(VoResourceManager* manager);

    // The resource-load lock: outermost of the engine's locks. Recursive: a
    // load that acquires another resource (an atlas region its page)
    // enters it again on the same thread.
    static KCriticalSection& loadLock();

    VoResource* nextInBucket = nullptr;
    VoResource* nextCreated = nullptr;
    const char* name = nullptr;
    const char* path = nullptr;
    int16_t referenceCount = 0;
    int32_t type = 0;
    uint64_t fileStamp = 0;
};
