// The resource manager: the name table, creation per kind, reference
// counting with the load on first acquire, and the hot reload of pictures.

#include "VoResourceManager.h"

#include "KThread.h"
#include "KWindow.h"
#include "VoAtlas.h"
#include "VoConfiguration.h"
#include "VoEngine.h"
#include "VoFont.h"
#include "VoGame.h"
#include "VoParticleSystem.h"
#include "VoSound.h"
#include "VoSpineAtlasResource.h"
#include "VoStringTable.h"
#include "VoTexture.h"
#include "VoVideo.h"

#include <atomic>
#include <cstring>

namespace {
// Guards creation, so the loader thread and the main thread never create the
// same resource twice or tear the chains. Lookups take none. It is taken
// inside the resource-load lock (a load may create resources) and never
// around it.
KCriticalSection& tableLock()
{
    static KCriticalSection* lock = new KCriticalSection();
    return *lock;
}

// How deep the calling thread is inside loads. A load that acquires another
// resource (an atlas region its page) must not wait for the window again:
// the outer acquire already did, and waiting with the load lock held would
// stop the main thread, which alone brings the window back.
thread_local int loadDepth = 0;

// The passes of the hot reload: atlas regions before the pages they borrow
// from, then the plain pictures, then the fonts.
const int kGraphicTypes[] = {VoResource::kAtlasTexture, VoResource::kTexture, VoResource::kFont};
const int kReloadTypes[] = {VoResource::kTexture, VoResource::kAtlasTexture, VoResource::kFont};
}  // namespace

VoResourceManager::LoadScope::LoadScope()
{
    VoResource::loadLock().enter();
    loadDepth++;
}

VoResourceManager::LoadScope::~LoadScope()
{
    loadDepth--;
    VoResource::loadLock().leave();
}

VoResourceManager::VoResourceManager(VoEngine* owner) : engine(owner), mainThread(std::this_thread::get_id())
{
    std::memset(buckets, 0, sizeof(buckets));
    textures = new NProducer<VoTexture>();
    atlasTextures = new NProducer<VoAtlasTexture>();
    particleSystems = new NProducer<VoParticleSystem>();
    sounds = new NProducer<VoSound>();
    videos = new NProducer<VoVideo>();
    configurations = new NProducer<VoConfiguration>();
    fonts = new NProducer<VoFont>();
    spineResources = new NProducer<VoSpineAtlasResource>();
    loops.setGrowBy(10);
    playing.setGrowBy(10);
    voiceSounds.setGrowBy(50);
    soundVolumes = getConfiguration("data/sounds/volumes.cfg", true);
    soundVolumes->setGrowBy(50);
}

VoResourceManager::~VoResourceManager()
{
    // Only the platform objects go; nothing is unloaded or released.
    for (int i = 0; i < kBuckets; i++) {
        for (VoResource* r = buckets[i]; r; r = r->nextInBucket)
            r->dispose();
        buckets[i] = nullptr;
    }
    firstCreated = lastCreated = nullptr;
    loops.count = 0;
    playing.count = 0;
    voiceSounds.count = 0;
    // Reverse of the creation order of the pools.
    delete spineResources;
    spineResources = nullptr;
    delete fonts;
    fonts = nullptr;
    delete configurations;
    configurations = nullptr;
    delete videos;
    videos = nullptr;
    delete sounds;
    sounds = nullptr;
    delete particleSystems;
    particleSystems = nullptr;
    delete atlasTextures;
    atlasTextures = nullptr;
    delete textures;
    textures = nullptr;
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

template <typename T>
T* VoResourceManager::getOrCreate(NProducer<T>* pool, const char* name, int type, bool copyPath)
{
    if (!name || !pool)
        return nullptr;
    KCriticalSectionLock hold(tableLock());
    if (VoResource* found = findOfType(name, type))
        return static_cast<T*>(found);
    T* resource = pool->produce();
    resource->init(this, name, type);
    if (copyPath && resource->name)
        resource->path = pathPool.addPooledString(resource->name);
    insert(resource);
    return resource;
}

VoConfiguration* VoResourceManager::getConfiguration(const char* name, bool acquireIt)
{
    VoConfiguration* config = getOrCreate(configurations, name, VoResource::kConfiguration, false);
    if (config && acquireIt)
        acquire(config);
    return config;
}

VoTexture* VoResourceManager::getTexture(const char* name, bool texturesOnly)
{
    return getOrCreate(textures, name, VoResource::kTexture, true);
}

VoAtlasTexture* VoResourceManager::getAtlasTexture(const char* name)
{
    return getOrCreate(atlasTextures, name, VoResource::kAtlasTexture, true);
}

VoFont* VoResourceManager::getFont(const char* name)
{
    return getOrCreate(fonts, name, VoResource::kFont, false);
}

VoParticleSystem* VoResourceManager::getParticleSystem(const char* name)
{
    if (!name || !particleSystems)
        return nullptr;
    VoParticleSystem* system = nullptr;
    bool created = false;
    {
        KCriticalSectionLock hold(tableLock());
        system = static_cast<VoParticleSystem*>(findOfType(name, VoResource::kParticleSystem));
        if (!system) {
            system = particleSystems->produce();
            system->init(this, name, VoResource::kParticleSystem);
            system->setDefaults();
            insert(system);
            created = true;
        }
    }
    if (created)
        acquire(system);
    return system;
}

VoVideo* VoResourceManager::getVideo(const char* name)
{
    return getOrCreate(videos, name, VoResource::kVideo, false);
}

void VoResourceManager::pauseVideos()
{
    // The loader thread may be appending to the chain meanwhile.
    KCriticalSectionLock table(tableLock());
    for (VoResource* r = firstCreated; r; r = r->nextCreated) {
        if (r->type != VoResource::kVideo)
            continue;
        VoVideo* v = static_cast<VoVideo*>(r);
        if (!v->clip || !v->playing || v->clip->getTimer()->clockStopped() || v->clip->isFinished())
            continue;
        // Still marked playing, so a play request during the pause does
        // nothing and the resume knows what to start again.
        v->pausedByGame = 1;
        v->clip->getTimer()->stopClock();
        v->paused = 1;
    }
}

void VoResourceManager::resumeVideos()
{
    // The loader thread may be appending to the chain meanwhile.
    KCriticalSectionLock table(tableLock());
    for (VoResource* r = firstCreated; r; r = r->nextCreated) {
        if (r->type != VoResource::kVideo)
            continue;
        VoVideo* v = static_cast<VoVideo*>(r);
        if (!v->clip || !v->pausedByGame)
            continue;
        v->pausedByGame = 0;
        v->playing = 0;
        v->play();
    }
}

VoSpineAtlasResource* VoResourceManager::getSpineResource(const char* name)
{
    if (!name || !spineResources)
        return nullptr;
    VoSpineAtlasResource* resource = nullptr;
    bool created = false;
    {
        KCriticalSectionLock hold(tableLock());
        resource = static_cast<VoSpineAtlasResource*>(findOfType(name, VoResource::kSpineAtlas));
        if (!resource) {
            resource = spineResources->produce();
            resource->init(this, name, VoResource::kSpineAtlas);
            insert(resource);
            created = true;
        }
    }
    // The creation reference is never given back: the resource loads once
    // and stays, each skeleton on it holding one more.
    if (created)
        acquire(resource);
    return resource;
}

bool VoResourceManager::waitForActiveWindow() const
{
    KWindow* window = KWindow::current();
    if (!window)
        return true;
    // Only the main thread may pump the window; the loader just waits for it.
    const bool pump = std::this_thread::get_id() == mainThread;
    for (;;) {
        if (window->isActiveAndVisible())
            return true;
        if (window->quitRequested())
            return false;
        if (pump)
            window->processEvents();
        KSleepMs(10);
    }
}

void VoResourceManager::acquire(VoResource* resource)
{
    if (!resource)
        return;
    // The count changes, and the first user's load runs, inside one hold of
    // the load lock: a second user on another thread blocks until the load
    // is done instead of taking a half-loaded resource.
    KCriticalSection& lock = VoResource::loadLock();
    lock.enter();
    if (resource->referenceCount > 0) {
        resource->referenceCount++;
        lock.leave();
        return;
    }
    lock.leave();
    // Pictures wait for the window outside the lock, so that the main thread
    // is never stopped by a loader thread that is waiting. Sounds load at once.
    const bool ready = resource->type == VoResource::kSound || loadDepth > 0 || waitForActiveWindow();
    LoadScope hold;
    // Another thread may have loaded it while this one waited.
    if (++resource->referenceCount > 1)
        return;
    // A window that is closing: the count stays raised and nothing loads.
    if (!ready)
        return;
    resource->reload(this);
}

void VoResourceManager::release(VoResource* resource)
{
    if (!resource)
        return;
    LoadScope hold;
    if (--resource->referenceCount > 0)
        return;
    // A surplus release must not leave a negative count that would make the
    // next acquire skip its load.
    resource->referenceCount = 0;
    resource->unload(this);
    resource->fileStamp = 0;
}

void VoResourceManager::unloadGraphics()
{
    // The table lock keeps the creation chain still while it is walked.
    LoadScope hold;
    KCriticalSectionLock table(tableLock());
    for (int type : kGraphicTypes)
        for (VoResource* r = firstCreated; r; r = r->nextCreated) {
            if (r->type != type || r->referenceCount <= 0)
                continue;
            r->unload(this);
            r->fileStamp = 0;
        }
}

void VoResourceManager::reloadTextures()
{
    LoadScope hold;
    KCriticalSectionLock table(tableLock());
    for (int type : kReloadTypes)
        for (VoResource* r = firstCreated; r; r = r->nextCreated)
            if (r->type == type && r->referenceCount > 0)
                r->reload(this);
}

VoSound* VoResourceManager::getSound(const char* name, bool acquireIt)
{
    if (!name || !sounds)
        return nullptr;
    // A sound is decoded before any other thread may take it. The lock is
    // recursive: the decoding of variants gets sounds of its own. It is
    // taken outside the table lock and the file lock that decoding takes.
    static KCriticalSection* decodeLock = new KCriticalSection();
    VoSound* sound = nullptr;
    {
        KCriticalSectionLock decoding(*decodeLock);
        sound = static_cast<VoSound*>(findOfType(name, VoResource::kSound));
        if (!sound) {
            {
                KCriticalSectionLock hold(tableLock());
                sound = sounds->produce();
                sound->init(this, name, VoResource::kSound);
                insert(sound);
            }
            sound->parseName(this);
        }
    }
    if (acquireIt)
        acquire(sound);
    return sound;
}

void VoResourceManager::applySoundVolumes()
{
    if (!engine || !engine->current)
        return;
    for (VoSound* sound : loops)
        if (sound->platformSound)
            sound->setVolume(sound->requestedVolume, engine);
}

void VoResourceManager::stopAllSounds()
{
    for (VoSound* sound : loops)
        sound->stop();
    loops.count = 0;
}

void VoResourceManager::releaseFinishedSounds()
{
    if (!engine || !engine->game || !engine->game->gameInfo.runtimeSoundLoading)
        return;
    // The same index is examined again after a removal.
    for (int i = 0; i < playing.count;) {
        VoSound* s = playing[i];
        if ((s->loop && !s->music) || s->isSounding() || !s->acquiredForPlaying) {
            i++;
            continue;
        }
        s->acquiredForPlaying = 0;
        if (soundDropped)
            soundDropped(s);
        release(s);
        playing.removeAt(i);
    }
    for (int i = 0; i < loops.count;) {
        VoSound* s = loops[i];
        if (s->isSounding() || !s->acquiredForPlaying) {
            i++;
            continue;
        }
        s->acquiredForPlaying = 0;
        if (soundDropped)
            soundDropped(s);
        release(s);
        loops.removeAt(i);
    }
}

void (*VoResourceManager::soundDropped)(VoSound*) = nullptr;

namespace {
// The voice list grows on whichever thread links a script (the loader's
// too) while the main thread walks it each tick.
KCriticalSection& voicesLock()
{
    static KCriticalSection* lock = new KCriticalSection();
    return *lock;
}
}  // namespace

void VoResourceManager::addVoiceSound(VoSound* sound)
{
    KCriticalSectionLock hold(voicesLock());
    voiceSounds.addUnique(sound);
}

bool VoResourceManager::applyVoiceVolumes()
{
    KCriticalSectionLock hold(voicesLock());
    bool sounding = false;
    for (VoSound* s : voiceSounds) {
        if (!s->platformSound || s->referenceCount <= 0)
            continue;
        s->setVolume(s->requestedVolume, engine);
        sounding = sounding || s->isSounding();
    }
    return sounding;
}
