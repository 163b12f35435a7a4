// SpineAnimation: a skeleton that animates: its animation state and mix
// table, skins, slot visibility, script callbacks for ends, loops and
// animation events, scene elements that ride on slots, and its drawing of
// regions and meshes with the engine's pictures. Main thread (loaded on any).
#pragma once

#include "NArray.h"
#include "SpineSkeleton.h"

#include <vector>

class KSkeletonMixTable;
class KSkeletonState;
class NSceneElement;
class VoScriptClosure;
class VoScriptFunction;
struct KSkeletonAnimation;
struct KSkeletonEvent;
struct KSkeletonEventData;

class SpineAnimation : public SpineSkeleton {
public:
    static constexpr int kVertexFloats = 1000;
    // States of a queued closure.
    static constexpr int kWaiting = 100;  // for the current animation to end
    static constexpr int kReady = 101;    // runs at the next update

    SpineAnimation(const char* atlasPath, const char* skeletonPath, const char* name);
    ~SpineAnimation() override;

    // Runs ready closures, advances time, poses, then advances and applies
    // the animation state (its listener fires here).
    void update(float dt) override;
    virtual void installListener();
    virtual bool load();
    virtual void draw(float opacity);
    virtual bool playAnimation(const char* animationName, bool loop, float mix);
    // Always false (callers depend on it); sets the mix when both exist.
    virtual bool setMix(const char* from, const char* to, float duration);
    virtual bool setMixData(const KSkeletonAnimation* from, const KSkeletonAnimation* to, float duration);
    virtual bool setSkin(const char* skinName);
    virtual bool showSlot(const char* slotName, bool visible);
    virtual bool showParentSlot(const char* slotName, bool hidden);
    virtual void showAllSlots(bool visible);
    virtual bool rotateSlot(const char* slotName, float angle);
    // Owns the closure from here on (also when it answers false).
    virtual bool afterAnimation(VoScriptClosure* closure);
    virtual bool setLoopSignal(VoScriptFunction* function);
    virtual bool onEvent(const char* eventName, VoScriptFunction* function);

    // Deletes the animation now, or, when a script run from inside its
    // update replaced it, as that update returns: the update and the
    // runtime's listener still stand on it.
    static void dispose(SpineAnimation* animation);

    void attachElement(NSceneElement* element, const char* slotName);
    void detachElement(NSceneElement* element);
    // Update step 3 alone: the root takes the placement, world transforms
    // are computed, and attached elements follow their slots' bones.
    void pose();

    const KSkeletonAnimation* currentAnimation = nullptr;
    KSkeletonState* state = nullptr;
    KSkeletonMixTable* mixTable = nullptr;
    uint8_t currentLoops = 0;
    VoScriptFunction* loopFunction = nullptr;
    struct QueuedClosure {
        VoScriptClosure* closure;
        int state;
    };
    NArray<QueuedClosure> closures;
    // Event functions by the event's data (bound by name in onEvent), so
    // the callback compares pointers, not texts. Names the data lacks are
    // kept with no data and never fire.
    struct EventBinding {
        std::string name;
        const KSkeletonEventData* event;
        VoScriptFunction* function;
    };
    std::vector<EventBinding> eventFunctions;
    std::vector<uint8_t> hiddenSlots;  // by slot index, 1 = hidden
    float overallScale = 1;
    float* vertexBuffer = nullptr;     // kVertexFloats
    std::vector<float> triangleArray;  // x, y, u, v per index; kept between draws
    NArray<NSceneElement*> attachedElements;
    NArray<int> attachedSlots;  // the slot's own index, whatever the draw order
    int updating = 0;      // update calls in progress (scripts may nest one)
    bool retired = false;  // disposed while updating: nothing more runs

private:
    static void onStateEvent(KSkeletonState* state, int track, int type, const KSkeletonEvent* event, int loopCount);
    void runReadyClosures();
    void clearClosures();
};
