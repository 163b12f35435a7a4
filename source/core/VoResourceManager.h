// VoResourceManager: creates each resource once per name and kind, finds it
// again (6,151 buckets), acquires and releases it by reference count, and
// runs the hot reload of every picture when the picture set changes.
// The engine owns the one manager. Any thread may get, acquire and release.
#pragma once

#include "NArray.h"
#include "NProducer.h"
#include "NStringPool.h"

#include <thread>

class VoEngine;
class VoResource;
class VoConfiguration;
class VoTexture;
class VoAtlasTexture;
class VoFont;
class VoSound;
class VoVideo;
class VoParticleSystem;
class VoSpineAtlasResource;

class VoResourceManager {
public:
    static constexpr int kBuckets = 6151;

    explicit VoResourceManager(VoEngine* engine);
    ~VoResourceManager();
    VoResourceManager(const VoResourceManager&) = delete;
    VoResourceManager& operator=(const VoResourceManager&) = delete;

    // The newest resource created under name (any kind), or null.
    VoResource* find(const char* name) const;
    // The resource of that name and kind, or null. Every get-or-create below
    // looks up through this, so one kind is never handed out as another.
    VoResource* findOfType(const char* name, int type) const;

    // Get-or-create, one per kind; never null for a non-null name.
    VoConfiguration* getConfiguration(const char* name, bool acquire);
    // texturesOnly is kept for the callers' sake: the lookup is always by
    // kind, so a plain texture is never shadowed by another kind's resource.
    VoTexture* getTexture(const char* name, bool texturesOnly);
    VoAtlasTexture* getAtlasTexture(const char* name);
    // Not acquired; the path is the name.
    VoFont* getFont(const char* name);
    // The skeleton resource of a base path; a new one is acquired (and so
    // loaded) at once, an existing one is returned without a new reference.
    VoSpineAtlasResource* getSpineResource(const char* name);
    // A sound by name (flags and variants decoded at creation), acquired
    // when asked.
    VoSound* getSound(const char* name, bool acquire);
    // A particle definition by path: a new one gets its defaults and is
    // acquired at once, so it loads when the file exists.
    VoParticleSystem* getParticleSystem(const char* name);
    // Not loaded; the path is the name.
    VoVideo* getVideo(const char* name);
    // Focus lost and regained: every running video stops and remembers it,
    // then those start again, along the creation order.
    void pauseVideos();
    void resumeVideos();

    // Count plus one; the first user loads it, and a second user on another
    // thread waits for that load to finish. Null is ignored.
    void acquire(VoResource* resource);
    // Count minus one; the last user unloads it and clears its stamp.
    void release(VoResource* resource);

    // Holds the resource-load lock for a scope, as a load does: an acquire
    // inside it never waits for the window. For work that loads or swaps
    // what loads read (the atlases) while the loader thread may run.
    class LoadScope {
    public:
        LoadScope();
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
    };

    // The hot reload, in this order around the atlases' reload: every
    // picture in use is unloaded, then loaded again from the new files.
    // Counts are not touched, so every user keeps its resource.
    void unloadGraphics();
    void reloadTextures();

    VoEngine* engine = nullptr;
    NStringPool pathPool;
    VoResource* buckets[kBuckets];
    int resourceCount = 0;
    VoResource* firstCreated = nullptr;
    VoResource* lastCreated = nullptr;

    // The pools, one per kind, in this order; the destructor frees them in
    // reverse. A kind without its class yet has a named empty slot.
    NProducer<VoTexture>* textures = nullptr;
    NProducer<VoAtlasTexture>* atlasTextures = nullptr;
    NProducer<VoParticleSystem>* particleSystems = nullptr;
    NProducer<VoSound>* sounds = nullptr;
    NProducer<VoVideo>* videos = nullptr;
    NProducer<VoConfiguration>* configurations = nullptr;
    NProducer<VoFont>* fonts = nullptr;
    NProducer<VoSpineAtlasResource>* spineResources = nullptr;

    VoConfiguration* soundVolumes = nullptr;
    NArray<VoSound*> loops;    // looping sounds started by script
    NArray<VoSound*> playing;  // one-shot sounds that were played

    // Every looping sound of the loops list follows its requested volume
    // again (options and fades), once per tick.
    void applySoundVolumes();
    // Stops every sound of the loops list and empties it.
    void stopAllSounds();
    // With runtime sound loading, drops the finished sounds that were
    // acquired only to be played; last in the tick.
    void releaseFinishedSounds();
    // Set by the content: a sound released by releaseFinishedSounds leaves
    // the held list of the script that listed it.
    static void (*soundDropped)(VoSound* sound);

    // Every sound whose name made it a voice, in creation order (the
    // per-tick voice step walks this, never the resource table).
    void addVoiceSound(VoSound* sound);
    // Each loaded voice gets its requested volume again; true when one of
    // them is sounding.
    bool applyVoiceVolumes();
    NArray<VoSound*> voiceSounds;

private:
    // Shared by the get-or-create operations: the lookup and, when absent,
    // creation under the table lock.
    template <typename T>
    T* getOrCreate(NProducer<T>* pool, const char* name, int type, bool copyPath);
    void insert(VoResource* resource);
    // Waits until the window is active and visible; false when it is closing.
    bool waitForActiveWindow() const;

    std::thread::id mainThread;
};
