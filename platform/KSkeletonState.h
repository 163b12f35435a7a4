// KSkeletonState: applying animations to a skeleton (key values with their
// curves, rotations the short way, mixing), the mix table of durations per
// pair, and the animation state of track 0 with its listener. Listener
// calls made while applying are queued and delivered in order after the
// pose is applied, so a listener may start another animation safely.
// Main thread only.
#pragma once

#include "KSkeleton.h"

#include <vector>

// Poses the skeleton at time t of the animation, weighted by alpha (1: the
// animation's values; less: part of the way from the current pose).
void KSkeletonApply(const KSkeletonAnimation& animation, KSkeleton& skeleton, float t, bool loop, float alpha);

class KSkeletonMixTable {
public:
    explicit KSkeletonMixTable(const KSkeletonData* data) : data(data) {}
    void setMix(const KSkeletonAnimation* from, const KSkeletonAnimation* to, float duration);
    bool setMix(const std::string& from, const std::string& to, float duration);
    float getMix(const KSkeletonAnimation* from, const KSkeletonAnimation* to) const;

    const KSkeletonData* data;
    float defaultMix = 0;

private:
    struct Entry {
        const KSkeletonAnimation* from;
        const KSkeletonAnimation* to;
        float duration;
    };
    std::vector<Entry> entries;
};

class KSkeletonState {
public:
    enum EventType { kEnd = 1, kComplete = 2, kEvent = 3 };
    using Listener = void (*)(KSkeletonState* state, int track, int type, const KSkeletonEvent* event, int loopCount);

    explicit KSkeletonState(const KSkeletonMixTable* table) : table(table) {}

    // Replaces the current entry (its end is delivered at once) and mixes
    // from it for the table's duration of the pair.
    void setAnimation(const KSkeletonAnimation* animation, bool loop);
    void clear();
    void update(float dt);
    // Poses the skeleton, then delivers what the pass crossed: events,
    // completed loops and ends.
    void apply(KSkeleton& skeleton);
    // Moves the current entry to a time; the keys passed over fire nothing.
    void seek(float time);

    const KSkeletonAnimation* current() const { return entry.animation; }
    float time() const { return entry.time; }

    void* userData = nullptr;
    Listener listener = nullptr;
    // Off: nothing is delivered (the engine runs closures with it off).
    bool listenerEnabled = true;

private:
    struct Entry {
        const KSkeletonAnimation* animation = nullptr;
        bool loop = false;
        float time = 0, lastTime = -1;  // lastTime -1: keys at 0 fire on the first pass
        float mixTime = 0, mixDuration = 0;
        bool completed = false, ended = false;
        int loopCount = 0;
    };
    struct Call {
        int type;
        const KSkeletonEvent* event;
        int loopCount;
    };
    void collectEvents(Entry& e);
    void deliver();

    const KSkeletonMixTable* table;
    unsigned generation = 0;
    Entry entry;
    Entry previous;
    std::vector<Call> pending;
    std::vector<Call> delivering;
};
