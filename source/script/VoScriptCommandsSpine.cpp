// The "sp_" commands: they drive the skeleton an element shows (play, mix,
// skins, slots, callbacks for ends, loops and events, seeking, riders on
// slots, copying a skeleton onto another element), and "plq_rate".

#include "VoScriptCommands.h"

#include "KSkeletonState.h"
#include "NSceneElement.h"
#include "SpineAnimation.h"
#include "VoEngine.h"
#include "VoScript.h"

#include <string>

namespace {
// Drives the skeletons that scene elements show, with the element in slot 0. Commands that change
// what is shown first set the save flag on the elements among their parameters, then fetch the
// skeleton and the names, and report the first one missing to the script. The three commands that
// register callbacks set no flag and return quietly when there is no skeleton. Parameters are read
// through helpers that treat an absent slot like a value of the wrong kind, which makes trailing
// parameters optional.
const char kWrongElement[] = "Something is wrong with the element";
const char kNoName[] = "There is no name";
const char kNotSpine[] = "Not spine element.";
const char kNoElementToAttach[] = "There is no element to attach";
const char kAfterNotReady[] = "After is not ready";

// Slots past the end of the statement give null instead of being read.
NValue* paramValue(VoScript* script, VoScriptCommand* statement, int slot)
{
    return slot < statement->parameterCount() ? script->resolve(statement->param(slot), false) : nullptr;
}

NSceneElement* elementAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = paramValue(script, statement, slot);
    return v && v->kind == NVALUE_ELEMENT && v->pointer ? v->as<NSceneElement>() : nullptr;
}

// Null passes through, so the result of elementAt can be handed in unchecked.
SpineAnimation* skeletonOf(NSceneElement* element)
{
    return element ? element->skeleton : nullptr;
}

// Commands that change what an element shows put it into saved games,
// whatever they find wrong afterwards.
void markElements(VoScript* script, VoScriptCommand* statement)
{
    // All slots are looked at, not just the first, so riders and copy targets are flagged too.
    for (int slot = 0; slot < statement->parameterCount(); slot++)
        if (NSceneElement* e = elementAt(script, statement, slot))
            e->saveFlag = 1;
}

// The wrapper keeps no pointer into the script's strings: it gets copies.
bool nameAt(VoScript* script, VoScriptCommand* statement, int slot, std::string* out)
{
    // An empty string counts as no name. On failure out is left as it was.
    const NValue* v = paramValue(script, statement, slot);
    if (!v || !v->isString() || !v->string || !v->string[0])
        return false;
    *out = v->string;
    return true;
}

// Text and absent slots both give the fallback; the range is not checked, so a negative number
// passes through.
float numberAt(VoScript* script, VoScriptCommand* statement, int slot, float fallback)
{
    const NValue* v = paramValue(script, statement, slot);
    return v && v->isNumber() ? v->number : fallback;
}

// An absent parameter is not zero, which decides what the slot commands do when slot 2 is left
// out.
bool isNumberZero(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = paramValue(script, statement, slot);
    return v && v->isNumber() && v->number == 0;
}

// Anything but a function gives null, which callers pass on to the skeleton as it is.
VoScriptFunction* functionAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = paramValue(script, statement, slot);
    return v && v->kind == NVALUE_FUNCTION ? v->as<VoScriptFunction>() : nullptr;
}

// "Cannot find ...: " and the name.
void reportMissing(VoScript* script, const char* what, const std::string& name)
{
    // The joined text lives only until this function returns, so the pointer is good for the
    // length of the call.
    const std::string message = std::string(what) + name;
    script->reportError(message.c_str(), nullptr, 0);
}

void report(VoScript* script, const char* message)
{
    script->reportError(message, nullptr, 0);
}

// The common head of the commands on an element and a name: the save
// flag, the skeleton and the name, or the message and null.
SpineAnimation* skeletonAndName(VoScript* script, VoScriptCommand* statement, std::string* name)
{
    // The skeleton is checked before the name, so a statement with both wrong reports only the
    // element.
    markElements(script, statement);
    SpineAnimation* s = skeletonOf(elementAt(script, statement, 0));
    if (!s) {
        report(script, kWrongElement);
        return nullptr;
    }
    if (!nameAt(script, statement, 1, name)) {
        report(script, kNoName);
        return nullptr;
    }
    return s;
}
}  // namespace

void commandSpAnimate(VoScript* script, VoScriptCommand* statement)
{
    std::string name;
    SpineAnimation* s = skeletonAndName(script, statement, &name);
    if (!s)
        return;
    // Only exactly 1 loops: a 2 or a text plays once.
    const NValue* loop = paramValue(script, statement, 2);
    const bool loops = loop && loop->isNumber() && loop->number == 1;
    // A false result is reported as an unknown animation. Without a number in slot 3, -1 is passed
    // on.
    if (!s->playAnimation(name.c_str(), loops, numberAt(script, statement, 3, -1)))
        reportMissing(script, "Cannot find animation: ", name);
}

void commandSpSetMix(VoScript* script, VoScriptCommand* statement)
{
    std::string from, to;
    SpineAnimation* s = skeletonAndName(script, statement, &from);
    if (!s)
        return;
    // The first name was checked by skeletonAndName; the second needs its own check. Without a
    // number in slot 3 the mix is 0.
    if (!nameAt(script, statement, 2, &to)) {
        report(script, kNoName);
        return;
    }
    s->setMix(from.c_str(), to.c_str(), numberAt(script, statement, 3, 0));
}

void commandSpSetSkin(VoScript* script, VoScriptCommand* statement)
{
    std::string name;
    SpineAnimation* s = skeletonAndName(script, statement, &name);
    // A null skeleton has already been reported, so the test on s avoids both the call and a
    // second message.
    if (s && !s->setSkin(name.c_str()))
        reportMissing(script, "Cannot find skin: ", name);
}

void commandSpShowSlot(VoScript* script, VoScriptCommand* statement)
{
    std::string name;
    SpineAnimation* s = skeletonAndName(script, statement, &name);
    // The number 0 shows; anything else, or nothing, hides.
    if (s && !s->showSlot(name.c_str(), isNumberZero(script, statement, 2)))
        reportMissing(script, "Cannot find slot: ", name);
}

void commandSpShowParentSlot(VoScript* script, VoScriptCommand* statement)
{
    std::string name;
    // The same test is passed on as in commandSpShowSlot, but showParentSlot takes true as hide,
    // so the two flags must not be swapped or merged.
    SpineAnimation* s = skeletonAndName(script, statement, &name);
    // The opposite sense: the number 0 hides the slot and those below it.
    if (s && !s->showParentSlot(name.c_str(), isNumberZero(script, statement, 2)))
        reportMissing(script, "Cannot find slot: ", name);
}

void commandSpRotateSlot(VoScript* script, VoScriptCommand* statement)
{
    std::string name;
    SpineAnimation* s = skeletonAndName(script, statement, &name);
    // Without a number in slot 2 the value passed is 1.
    if (s && !s->rotateSlot(name.c_str(), numberAt(script, statement, 2, 1.0f)))
        reportMissing(script, "Cannot find slot: ", name);
}

void commandSpAfterAnimate(VoScript* script, VoScriptCommand* statement)
{
    // The skeleton is checked before the closure is made, so no closure is created without an
    // animation to own it.
    SpineAnimation* s = skeletonOf(elementAt(script, statement, 0));
    if (!s)
        return;
    VoScriptClosure* closure = statement->makeClosure(script, 1, false);
    if (!closure)
        return;
    // The animation owns the closure from here, refused or not.
    if (!s->afterAnimation(closure))
        report(script, kAfterNotReady);
}

void commandSpAfterLoop(VoScript* script, VoScriptCommand* statement)
{
    SpineAnimation* s = skeletonOf(elementAt(script, statement, 0));
    // Nothing is registered unless the current animation loops, so the looping animation has to be
    // started before this statement runs.
    if (!s || !s->currentLoops)
        return;
    if (!s->setLoopSignal(functionAt(script, statement, 1)))
        report(script, kAfterNotReady);
}

void commandSpAfterEvent(VoScript* script, VoScriptCommand* statement)
{
    SpineAnimation* s = skeletonOf(elementAt(script, statement, 0));
    std::string event;
    // Without a skeleton or an event name the command ends with no message; only a refusal by
    // onEvent is reported.
    if (!s || !nameAt(script, statement, 1, &event))
        return;
    if (!s->onEvent(event.c_str(), functionAt(script, statement, 2)))
        report(script, "After event");
}

void commandSpSeek(VoScript* script, VoScriptCommand* statement)
{
    markElements(script, statement);
    SpineAnimation* s = skeletonOf(elementAt(script, statement, 0));
    if (!s) {
        report(script, kNotSpine);
        return;
    }
    const NValue* t = paramValue(script, statement, 1);
    // Written as a negated >= so that NaN is refused along with negative times; a plain < 0 would
    // let it through.
    if (!t || !t->isNumber() || !(t->number >= 0) || !s->state)
        return;
    s->state->seek(t->number);
}

void commandSpCopyAnimation(VoScript* script, VoScriptCommand* statement)
{
    if (theEngine)
        theEngine->log("%s", "cmdSPCopyAnimation");
    markElements(script, statement);
    NSceneElement* source = elementAt(script, statement, 0);
    NSceneElement* target = elementAt(script, statement, 1);
    // Both elements are needed, and nothing is reported if one is absent, though the one present
    // has already been flagged for saving.
    if (source && target)
        target->copySkeletonFrom(source);
}

void commandSpAttachElement(VoScript* script, VoScriptCommand* statement)
{
    markElements(script, statement);
    // Skeleton, rider and slot name are checked in that order, and only the first one missing is
    // reported.
    SpineAnimation* s = skeletonOf(elementAt(script, statement, 0));
    if (!s) {
        report(script, kNotSpine);
        return;
    }
    NSceneElement* rider = elementAt(script, statement, 1);
    if (!rider) {
        report(script, kNoElementToAttach);
        return;
    }
    std::string slot;
    if (!nameAt(script, statement, 2, &slot)) {
        report(script, "There is no slot defined");
        return;
    }
    // The name is a local string that ends with this function, so the pointer must not be kept
    // past the call.
    s->attachElement(rider, slot.c_str());
}

void commandSpDetachElement(VoScript* script, VoScriptCommand* statement)
{
    markElements(script, statement);
    SpineAnimation* s = skeletonOf(elementAt(script, statement, 0));
    if (!s) {
        report(script, kNotSpine);
        return;
    }
    NSceneElement* rider = elementAt(script, statement, 1);
    if (!rider) {
        report(script, kNoElementToAttach);
        return;
    }
    // The rider alone identifies what to detach, so no slot name is asked for.
    s->detachElement(rider);
}

// Both parameters are ignored: the command writes one log line, or does nothing without an engine.
void commandPlqRate(VoScript*, VoScriptCommand*)
{
    if (theEngine)
        theEngine->log("%s", "PLQ rate game");
}
