// VoParticleSystemInstance: one running particle emitter following a
// definition through its cycle, emitting, ageing and drawing its particles
// as tinted, rotated quads of its emitter element's picture. Instances and
// particles come from and go back to free lists (VoParticlePools) kept by
// the running content, so effects start and stop without heap traffic once
// the lists are filled. Main thread only.
#pragma once

#include "NArray.h"
#include "NProducer.h"

#include <cstdint>

class NSceneElement;
class VoParticlePools;
class VoParticleSystem;
class VoParticleSystemInstance;
class VoScene;

class VoParticle {
public:
    // Sets up one particle of instance; false sends it back to the free list.
    bool spawn(VoParticleSystemInstance* instance);

    VoParticle* nextFree = nullptr;
    int32_t lifetime = 0, age = 0;
    float lifeProgress = 0;
    float startX = 0, startY = 0;
    float velocityX = 0, velocityY = 0;
    float widthSeed = 0, heightSeed = 0, rotationSeed = 0;
    float ownerScaleX = 0, ownerScaleY = 0;
    uint8_t scaleCaptured = 0;
};

class VoParticleSystemInstance {
public:
    VoParticleSystemInstance() { particles.setGrowBy(64); }
    VoParticleSystemInstance(const VoParticleSystemInstance&) = delete;
    VoParticleSystemInstance& operator=(const VoParticleSystemInstance&) = delete;

    // Starts a new run on emitter's definition; the particles still alive
    // go back to the free list.
    void start(NSceneElement* emitter, bool loop, VoScene* scene, NSceneElement* owner, float offsetX, float offsetY);
    // One tick: mode 0 or less restarts the cycle and emits nothing, 1 ages
    // without emitting, 2 or more emits.
    void update(int mode);
    // As many emitting updates as the definition's longest lifetime (at most
    // kPreEmitCap), so the effect starts in full flow.
    void preEmit();
    // Every live particle back to the free list.
    void clear();
    void draw(float opacity);
    // No more emission; the instance ends with its last particle.
    void stop() { stopped = 1; }
    // Stops an effect that a holder keeps while it runs among the content's
    // running effects (which return it once it ends) and forgets it. One no
    // longer in use is left alone: it went back already.
    static void stopHeld(VoParticleSystemInstance*& held)
    {
        if (held && held->inUse)
            held->stop();
        held = nullptr;
    }
    // Ended at once: no particles, nothing referred to. Its user returns it.
    void end();
    // Running, or still showing particles.
    bool alive() const { return running || particles.count > 0; }
    VoParticleSystem* definition() const;

    static constexpr int kBurstCap = 10000;
    static constexpr int kPreEmitCap = 30000;
    static constexpr float kNoLimit = 1000000.0f;

    VoParticleSystemInstance* nextFree = nullptr;
    NSceneElement* emitter = nullptr;
    uint8_t visible = 0, running = 0, loop = 0;
    VoScene* scene = nullptr;
    int32_t age = 0;
    float progress = 0;
    int32_t emissionCountdown = 0;
    int32_t budgetLeft = 0;
    uint8_t stopped = 0;
    float opacityFactor = 1.0f;
    NSceneElement* owner = nullptr;
    float startOffsetX = 0, startOffsetY = 0;
    float emitterOffsetX = 0, emitterOffsetY = 0;
    float limitX = kNoLimit, limitY = kNoLimit;
    float emissionFactor = 1.0f;
    NArray<VoParticle*> particles;  // in birth order

    // The lists it came from and goes back to; set when it is taken.
    VoParticlePools* pools = nullptr;
    uint8_t inUse = 0;
    // Set by "particles" on the effect that was replaced and fades out.
    uint8_t fading = 0;

private:
    void emitBurst(VoParticleSystem* d);
};

// The free lists of instances and particles with the pools that feed them
// (buffers of 100), and the running effects that belong to no element. The
// content owns one; scenes without a content share a process-wide one.
class VoParticlePools {
public:
    VoParticlePools();
    ~VoParticlePools();
    VoParticlePools(const VoParticlePools&) = delete;
    VoParticlePools& operator=(const VoParticlePools&) = delete;

    // Pushes instances and particles taken from the pools onto the lists.
    void prefill(int instanceCount, int particleCount);
    // The head of the list, else a new one from the pool; never null.
    VoParticleSystemInstance* takeInstance();
    VoParticle* takeParticle();
    // Its particles go back too; a null or already free one is ignored.
    void giveBack(VoParticleSystemInstance* instance);
    void giveBack(VoParticle* particle);
    // Ends every instance in use whose emitter or owner is element (the
    // element is going away), so none draws from it again.
    void forgetElement(NSceneElement* element);
    // One tick of every running effect, newest first; ended ones go back.
    void updateRunningEffects();
    // Every running effect ends and goes back to the free list.
    void clearRunningEffects();
    // The running effects started in scene, drawn with opacity.
    void drawRunningEffects(VoScene* scene, float opacity);

    // The pools of element's content, else the shared one.
    static VoParticlePools* of(NSceneElement* element);
    static VoParticlePools& shared();

    VoParticleSystemInstance* freeInstances = nullptr;
    VoParticle* freeParticles = nullptr;
    NArray<VoParticleSystemInstance*> runningEffects;
    // Counts for the tests: how many ever came from the pools.
    int producedInstances = 0, producedParticles = 0;

private:
    NProducer<VoParticleSystemInstance> instancePool;
    NProducer<VoParticle> particlePool;
    // Every instance ever produced, for forgetElement.
    NArray<VoParticleSystemInstance*> allInstances;
};
