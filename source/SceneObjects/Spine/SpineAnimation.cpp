// SpineAnimation: loading, the update's four steps, the listener's three
// event kinds, and the operations the skeletal-animation commands call.

#include "SpineAnimation.h"

#include "KSkeletonState.h"
#include "NSceneElement.h"
#include "NValue.h"
#include "VoSceneServices.h"

#include <cstring>

// Only sets up the buffers; load() has to succeed before the skeleton can be posed, played or
// drawn.
SpineAnimation::SpineAnimation(const char* atlas, const char* skeletonFile, const char* skeletonName)
    : SpineSkeleton(atlas, skeletonFile, skeletonName)
{
    vertexBuffer = new float[kVertexFloats];
    closures.setGrowBy(4);
    attachedElements.setGrowBy(4);
    attachedSlots.setGrowBy(4);
}

SpineAnimation::~SpineAnimation()
{
    // The state was built on the mix table, so it goes first; the base destructor then frees the
    // skeleton and releases the resource behind data.
    delete state;
    state = nullptr;
    delete mixTable;
    mixTable = nullptr;
    clearClosures();
    delete[] vertexBuffer;
    vertexBuffer = nullptr;
}

// Destroys queued closures without running them.
void SpineAnimation::clearClosures()
{
    for (int i = 0; i < closures.count; i++)
        VoSceneServices::destroy(closures[i].closure);
    closures.count = 0;
}

bool SpineAnimation::load()
{
    if (!SpineSkeleton::load())
        return false;
    // The code below takes the first skin and first animation, so a skeleton lacking either counts
    // as not loaded. What the base load acquired stays held until the destructor.
    if (data->animations.empty() || data->skins.empty()) {
        loaded = 0;
        return false;
    }
    // Works only because the base load has already set loaded; setSkin refuses otherwise.
    setSkin(data->skins[0]->name.c_str());
    x = y = -500;
    scaleX = scaleY = 1;
    rotation = 0;
    overallScale = 1;
    KSkeleton::yDown = true;
    skeleton->updateWorldTransform();
    hiddenSlots.assign(data->slots.size(), 0);
    currentAnimation = &data->animations[0];
    mixTable = new KSkeletonMixTable(data);
    state = new KSkeletonState(mixTable);
    installListener();
    return true;
}

void SpineAnimation::installListener()
{
    if (!state)
        return;
    state->userData = this;
    state->listener = &SpineAnimation::onStateEvent;
}

// Runs the closures that an ended animation made ready. The index stays put after a removal,
// because swapRemove fills the gap with the last entry.
void SpineAnimation::runReadyClosures()
{
    for (int i = 0; i < closures.count;) {
        if (closures[i].state != kReady) {
            i++;
            continue;
        }
        VoScriptClosure* c = closures[i].closure;
        // Taken off the list before it runs: the closure may call afterAnimation, whose
        // clearClosures would otherwise destroy it while it is running and again below.
        closures.swapRemove(i);
        // A closure that plays another animation must not see the end of
        // the one it replaces as its own.
        if (state)
            state->listenerEnabled = false;
        if (VoSceneServices::runClosure)
            VoSceneServices::runClosure(c);
        if (state)
            state->listenerEnabled = true;
        VoSceneServices::destroy(c);
        // The object still exists here, since update() holds its count above zero, but its
        // remaining closures must not run.
        if (retired)
            return;
    }
}

void SpineAnimation::update(float dt)
{
    // Counts nesting: if a closure calls update() again the count goes 1, 2, 1, and a retired
    // skeleton is deleted only when the outermost call brings it to 0.
    updating++;
    runReadyClosures();
    if (!retired) {
        SpineSkeleton::update(dt);
        // Poses from the bone values that the previous apply left; what the state applies below
        // shows at the next pose().
        pose();
        if (loaded && state) {
            state->update(dt);
            state->apply(*skeleton);
        }
    }
    // Last: a closure or listener function may have replaced this skeleton.
    if (--updating == 0 && retired)
        delete this;
}

void SpineAnimation::dispose(SpineAnimation* animation)
{
    if (!animation)
        return;
    if (animation->updating > 0) {
        animation->retired = true;
        return;
    }
    delete animation;
}

void SpineAnimation::pose()
{
    if (!loaded)
        return;
    KSkeletonBone& root = skeleton->bones[0];
    // The placement is multiplied into the root just for this computation and then taken out
    // again. Without the restore it would pile up: a scale of 0.5 would be 0.25 at the second
    // pose.
    const float sx = root.scaleX, sy = root.scaleY, r = root.rotation;
    root.scaleX *= scaleX * overallScale;
    root.scaleY *= scaleY * overallScale;
    root.rotation += rotation;
    skeleton->flipX = flipX;
    skeleton->flipY = flipY;
    skeleton->updateWorldTransform();
    root.scaleX = sx, root.scaleY = sy, root.rotation = r;
    // A rider follows its bone as drawn: the world values already hold the
    // bone's animated offset and the placement's rotation, so nothing of
    // them is added twice.
    for (int i = 0; i < attachedElements.count; i++) {
        // These are bare pointers that get written through at each pose, so an element must be
        // detached before it is freed.
        NSceneElement* e = attachedElements[i];
        const int slot = attachedSlots[i];
        if (!e || slot < 0 || slot >= int(skeleton->slots.size()))
            continue;
        const KSkeletonBone& bone = *skeleton->slots[size_t(slot)].bone;
        // The placement's x and y are not part of the root bone, so they are added here, as draw()
        // passes them along with the corners.
        e->overrideX = bone.worldX + x;
        e->overrideY = bone.worldY + y;
        e->overrideAngle = bone.screenRotation();
        e->positionOverride = 1;
        e->angleOverride = 1;
        e->x.setNumber(e->overrideX);
        e->y.setNumber(e->overrideY);
        e->angle.setNumber(e->overrideAngle);
    }
}

void SpineAnimation::onStateEvent(KSkeletonState* st, int track, int type, const KSkeletonEvent* event, int loopCount)
{
    SpineAnimation* self = static_cast<SpineAnimation*>(st->userData);
    // A retired skeleton's pass goes on delivering; nothing of it runs.
    if (!self || self->retired)
        return;
    if (type == KSkeletonState::kEnd) {
        // An end releases the first waiting closure, whichever animation ended. It is only marked
        // here and runs at the start of the next update, outside the state's own pass.
        for (int i = 0; i < self->closures.count; i++)
            if (self->closures[i].state == kWaiting) {
                self->closures[i].state = kReady;
                break;
            }
        return;
    }
    if (type == KSkeletonState::kComplete) {
        if (self->currentLoops && self->loopFunction && VoSceneServices::callScriptFunction) {
            NValue count{};
            count.setNumber(float(loopCount));
            VoSceneServices::callScriptFunction(self->loopFunction, &count);
        }
        return;
    }
    if (type != KSkeletonState::kEvent || !event || !event->data)
        return;
    for (const EventBinding& b : self->eventFunctions) {
        if (b.event != event->data)
            continue;
        // The function may call onEvent and so move the vector's storage; b is not touched after
        // the call and the loop is left at once.
        if (b.function && VoSceneServices::callScriptFunction) {
            NValue value{};
            value.setNumber(event->floatValue);
            VoSceneServices::callScriptFunction(b.function, &value);
        }
        return;
    }
    // An event nobody has bound is remembered without a function, so later firings stop at this
    // entry and a later onEvent finds it by name and fills it in.
    self->eventFunctions.push_back({event->data->name, event->data, nullptr});
}

bool SpineAnimation::playAnimation(const char* animationName, bool loop, float mix)
{
    if (!loaded || !animationName || !state)
        return false;
    const KSkeletonAnimation* anim = data->findAnimation(animationName);
    // An unknown name leaves the running animation, its loop function and the pose as they were.
    if (!anim)
        return false;
    currentLoops = loop ? 1 : 0;
    // The loop function belongs to one play, so setLoopSignal has to be called after
    // playAnimation.
    loopFunction = nullptr;
    // Back to the setup pose, so bones and slots the new animation does not move keep nothing from
    // the old one.
    skeleton->setBonesToSetupPose();
    skeleton->setSlotsToSetupPose();
    // -1 leaves the mix table alone; another value is stored for this animation following itself.
    if (mix != -1)
        setMixData(anim, anim, mix);
    state->setAnimation(anim, loop);
    currentAnimation = anim;
    return true;
}

bool SpineAnimation::setMixData(const KSkeletonAnimation* from, const KSkeletonAnimation* to, float duration)
{
    if (!loaded || !mixTable)
        return false;
    if (from && to)
        mixTable->setMix(from, to, duration);
    return true;
}

bool SpineAnimation::setMix(const char* from, const char* to, float duration)
{
    if (!loaded || !from || !to)
        return false;
    const KSkeletonAnimation* a = data->findAnimation(from);
    const KSkeletonAnimation* b = data->findAnimation(to);
    if (a && b)
        setMixData(a, b, duration);
    return false;
}

bool SpineAnimation::setSkin(const char* skinName)
{
    if (!loaded || !skinName)
        return false;
    // An empty name takes the skin off; an unknown one changes nothing.
    if (skinName[0] == 0) {
        skeleton->setSkin(nullptr);
    } else {
        const KSkeletonSkin* skin = data->findSkin(skinName);
        if (!skin)
            return false;
        skeleton->setSkin(skin);
    }
    skeleton->setBonesToSetupPose();
    skeleton->setSlotsToSetupPose();
    return true;
}

bool SpineAnimation::showSlot(const char* slotName, bool visible)
{
    if (!data || !slotName)
        return false;
    const int slot = data->findSlot(slotName);
    if (slot < 0)
        return false;
    if (hiddenSlots.size() < data->slots.size())
        hiddenSlots.resize(data->slots.size(), 0);
    hiddenSlots[size_t(slot)] = visible ? 0 : 1;
    return true;
}

// Hides or shows the named slot and the slots on bones below the bone of the same name. The flag
// is the reverse of showSlot's. An unknown slot still answers true; false means there is no
// skeleton.
bool SpineAnimation::showParentSlot(const char* slotName, bool hidden)
{
    if (!skeleton)
        return false;
    if (!slotName || !data || skeleton->findSlotIndex(slotName) < 0)
        return true;
    if (!showSlot(slotName, !hidden))
        return true;
    for (const KSkeletonSlotData& s : data->slots)
        for (int b = data->bones[size_t(s.bone)].parent; b >= 0; b = data->bones[size_t(b)].parent)
            if (data->bones[size_t(b)].name == slotName) {
                showSlot(s.name.c_str(), !hidden);
                break;
            }
    return true;
}

void SpineAnimation::showAllSlots(bool visible)
{
    if (!data)
        return;
    for (const KSkeletonSlotData& s : data->slots)
        showSlot(s.name.c_str(), visible);
}

bool SpineAnimation::rotateSlot(const char* slotName, float angle)
{
    KSkeletonSlot* slot = skeleton && slotName ? skeleton->findSlot(slotName) : nullptr;
    if (!slot)
        return false;
    // Changes the setup rotation, not the current one: a bone now at 10 with an angle of 30 gets a
    // setup rotation of 40, and its present rotation stays 10 until something poses it from setup.
    slot->bone->setupRotation = slot->bone->rotation + angle;
    return true;
}

bool SpineAnimation::afterAnimation(VoScriptClosure* closure)
{
    // A new closure replaces the queued one, which is destroyed unrun, so at most one is queued. A
    // null closure just cancels.
    clearClosures();
    if (!loaded) {
        VoSceneServices::destroy(closure);
        return false;
    }
    if (closure)
        closures.append({closure, kWaiting});
    return true;
}

bool SpineAnimation::setLoopSignal(VoScriptFunction* function)
{
    if (!loaded)
        return false;
    loopFunction = function;
    return true;
}

bool SpineAnimation::onEvent(const char* eventName, VoScriptFunction* function)
{
    if (!loaded || !eventName)
        return false;
    // Binding a name again replaces its function; a null function silences the event.
    for (EventBinding& b : eventFunctions)
        if (b.name == eventName) {
            b.function = function;
            return true;
        }
    // An unknown name gets null data, which never matches because the listener drops events
    // without data.
    eventFunctions.push_back({eventName, data->findEvent(eventName), function});
    return true;
}

void SpineAnimation::attachElement(NSceneElement* element, const char* slotName)
{
    if (!skeleton || !data || !element || !slotName)
        return;
    // An element rides on one slot name at a time; attaching again moves it.
    detachElement(element);
    const size_t n = data->slots.size();
    for (size_t i = 0; i < n && i < skeleton->drawOrder.size(); i++) {
        const KSkeletonSlot* slot = skeleton->drawOrder[i];
        if (slot->data->name != slotName)
            continue;
        // The two arrays run in parallel, so an entry is added to or removed from both at the same
        // index.
        attachedElements.append(element);
        attachedSlots.append(slot->data->index);
    }
}

void SpineAnimation::detachElement(NSceneElement* element)
{
    for (int i = 0; i < attachedElements.count;) {
        if (attachedElements[i] != element) {
            i++;
            continue;
        }
        attachedElements.removeAt(i);
        attachedSlots.removeAt(i);
    }
}
