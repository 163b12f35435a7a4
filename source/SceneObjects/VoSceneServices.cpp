// The scene services' hooks (all unset until their owners install them) and
// the wrappers that make an unset hook a no-op.

#include "VoSceneServices.h"

// Holds one set of function pointers for the whole program, through which scene code reaches the
// script runtime and the content. Null is a constant initialiser, so a hook installed during
// start-up is not overwritten later. Five hooks have wrappers below that test them; callers using
// another hook directly must test it first, as VoTextInput does with callFunction.
void (*VoSceneServices::deleteClosure)(VoScriptClosure*) = nullptr;
void (*VoSceneServices::runClosure)(VoScriptClosure*) = nullptr;
bool (*VoSceneServices::closureNonBlocking)(const VoScriptClosure*) = nullptr;
int (*VoSceneServices::closureRemaining)(const VoScriptClosure*) = nullptr;
void (*VoSceneServices::runAfterClosures)(VoScript*) = nullptr;
void (*VoSceneServices::bindElementScripts)(NSceneElement*) = nullptr;
void (*VoSceneServices::preloadSounds)(VoScript*) = nullptr;
void (*VoSceneServices::releaseSounds)(VoScript*) = nullptr;
void (*VoSceneServices::callFunction)(VoScript*, const char*, NValue*) = nullptr;
void (*VoSceneServices::callScriptFunction)(VoScriptFunction*, const NValue*) = nullptr;
void (*VoSceneServices::addBusy)(VoContent*) = nullptr;
bool (*VoSceneServices::isBusy)(VoContent*) = nullptr;
NSceneElement* (*VoSceneServices::contentElement)(VoContent*, int) = nullptr;
bool (*VoSceneServices::pointer)(VoContent*, float*, float*) = nullptr;
void (*VoSceneServices::takenElementEvent)(VoContent*, int, NSceneElement*) = nullptr;
void (*VoSceneServices::clearHeldItem)(VoContent*) = nullptr;
void (*VoSceneServices::forgetRenderTargetScene)(VoContent*) = nullptr;
VoScene* (*VoSceneServices::transitionTarget)(VoContent*) = nullptr;
void (*VoSceneServices::drawInventoryCounters)(VoScene*) = nullptr;
const char* (*VoSceneServices::localise)(const char*) = nullptr;
KGraphic* (*VoSceneServices::dimmingPicture)(VoContent*) = nullptr;
VoParticlePools* (*VoSceneServices::particlePools)(VoContent*) = nullptr;

// Takes the pointer by reference and clears it whether or not a hook ran, so a second call on the
// same variable does nothing.
void VoSceneServices::destroy(VoScriptClosure*& closure)
{
    if (closure && deleteClosure)
        deleteClosure(closure);
    closure = nullptr;
}

// A null closure or an unset hook answers false, the same as for a closure that blocks.
bool VoSceneServices::nonBlocking(const VoScriptClosure* closure)
{
    return closure && closureNonBlocking && closureNonBlocking(closure);
}

void VoSceneServices::busy(VoContent* content)
{
    if (addBusy)
        addBusy(content);
}

// Null can mean an unset hook or an empty slot; callers cannot tell them apart.
NSceneElement* VoSceneServices::slot(VoContent* content, int which)
{
    return contentElement ? contentElement(content, which) : nullptr;
}

// The event is a TakenEvent passed as a plain int, handed on unchecked.
void VoSceneServices::taken(VoContent* content, int event, NSceneElement* element)
{
    if (takenElementEvent)
        takenElementEvent(content, event, element);
}
