// The hidden-object paths of an element: a click takes it onto the pointer
// (an object with a placement target) or marks it found, and a taken one is
// put back. What the content holds (the taken element, its locked picture,
// the over-click count) is reached through the scene services.

#include "NSceneElement.h"

#include "VoEngine.h"
#include "VoGame.h"
#include "VoScene.h"
#include "VoSceneElementHoInfo.h"
#include "VoSceneServices.h"
#include "VoScript.h"
#include "VoScriptRecords.h"

namespace {
constexpr int kTakeFadeTicks = 5;
constexpr int kPartnerFadeTicks = 20;
constexpr int32_t kFlightStart = -70;

// A function the scene's script defines, never created by the lookup.
VoScriptFunction* existingFunction(VoScene* scene, const char* functionName)
{
    if (!scene || !scene->script || !theEngine)
        return nullptr;
    VoStringTable::VoStringTableEntry* e = theEngine->findString(functionName);
    return e ? scene->script->functions.find(e->string) : nullptr;
}

// In a hidden-object scene that has it: "#ho_found_object" = element, then
// the function runs.
void callHoFunction(NSceneElement* element, const char* functionName)
{
    VoScene* scene = element->scene;
    if (!scene || !scene->hiddenObject)
        return;
    VoScriptFunction* f = existingFunction(scene, functionName);
    if (!f)
        return;
    if (VoScriptVariable* v = scene->script->findVariable("#ho_found_object"))
        if (v->value)
            v->value->setPointer(NVALUE_ELEMENT, element);
    f->call(true, nullptr);
}

VoContent* contentOf(const NSceneElement* e)
{
    return e->scene ? e->scene->content : nullptr;
}
}  // namespace

void NSceneElement::pickUp()
{
    VoSceneElementHoInfo* record = hoInfo;
    if (!record || !record->item || !record->item->enabled)
        return;
    VoContent* c = contentOf(this);
    VoSceneServices::taken(c, VoSceneServices::kResetOverclick, this);
    if (!record->target) {
        markFound();
        return;
    }
    startFade(false, kTakeFadeTicks, true, nullptr);
    // Taking the element already on the pointer again must not fade it back.
    NSceneElement* previous = VoSceneServices::slot(c, VoSceneServices::kTaken);
    if (previous && previous != this)
        previous->putBack();
    VoSceneServices::taken(c, VoSceneServices::kTake, this);
    callHoFunction(this, "ho_take");
}

void NSceneElement::markFound()
{
    VoSceneElementHoInfo* record = hoInfo;
    if (!record || !record->item || record->found)
        return;
    record->picked = true;
    VoContent* c = contentOf(this);

    if (record->target && record->target->visible) {
        VoSceneServices::taken(c, VoSceneServices::kUseHandled, this);
        VoSceneServices::taken(c, VoSceneServices::kUnlockTaken, this);
        VoSceneServices::taken(c, VoSceneServices::kForgetTaken, this);
        visible = 0;
        callHoFunction(this, "ho_placed");
        return;
    }

    record->found = true;
    if (record->foundOrder == 0)
        record->foundOrder = ++record->item->foundCount;

    NSceneElement* partner = record->partner ? record->partner : this;
    if (partner != this)
        partner->startFade(true, kPartnerFadeTicks, true, nullptr);
    if (VoSceneElementHoInfo* flight = partner->hoInfo) {
        flight->flying = true;
        flight->animCounter = kFlightStart;
        flight->dissolveProgress = 0;
        flight->boxRight = screenWidth;
        flight->boxBottom = screenHeight;
        savedDepth = partner->z.isNumber() ? partner->z.number : 0;
        // Above everything: the topmost element's depth less one.
        NSceneElement* top = scene && scene->mainGroup.members.count > 0 ? scene->mainGroup.members[0] : nullptr;
        partner->depthOverride = 1;
        partner->overrideDepth = (top ? top->worldDepth : 0) - 1;
    }

    if (scene && scene->hiddenObject && existingFunction(scene, "ho_found")) {
        callHoFunction(this, "ho_found");
        saveFlag = 1;
    }
}

void NSceneElement::putBack()
{
    VoContent* c = contentOf(this);
    VoSceneServices::taken(c, VoSceneServices::kUnlockTaken, this);
    if (hoInfo && hoInfo->item) {
        startFade(true, kTakeFadeTicks, true, nullptr);
        VoSceneServices::taken(c, VoSceneServices::kForgetTaken, this);
        callHoFunction(this, "ho_untake");
        return;
    }
    VoSceneServices::taken(c, VoSceneServices::kUntakeFallback, this);
    VoSceneServices::taken(c, VoSceneServices::kForgetTaken, this);
    startFade(true, kTakeFadeTicks, true, nullptr);
}
