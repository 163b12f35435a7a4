// The commands of paintable and render-target images: "draw_init" turns an
// element's picture into a paintable copy, "draw_eraser", "draw_total_alpha"
// and "draw_restore" work on it, and "render" draws a group into the
// element's render target.

#include "VoScriptCommands.h"

#include "NSceneElement.h"
#include "VoCustomImage.h"
#include "VoDrawableImage.h"
#include "VoScene.h"
#include "VoScript.h"

namespace {
const NValue* valueAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    return script->resolve(statement->param(slot), false);
}

NSceneElement* elementAt(VoScript* script, VoScriptCommand* statement, int slot)
{
    const NValue* v = valueAt(script, statement, slot);
    return v && v->kind == NVALUE_ELEMENT ? v->as<NSceneElement>() : nullptr;
}

float numberAt(VoScript* script, VoScriptCommand* statement, int slot, float fallback)
{
    const NValue* v = valueAt(script, statement, slot);
    return v && v->isNumber() ? v->number : fallback;
}

// Every command marks its element for the save, whatever it then does.
NSceneElement* markedElement(VoScript* script, VoScriptCommand* statement, int slot)
{
    NSceneElement* e = elementAt(script, statement, slot);
    if (e)
        e->saveFlag = 1;
    return e;
}

VoDrawableImage* paintable(NSceneElement* e)
{
    if (!e || !e->content || e->content->kind != VoRenderable::kDrawableImage)
        return nullptr;
    return static_cast<VoDrawableImage*>(e->content);
}
}  // namespace

void commandDrawInit(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* e = markedElement(script, statement, 0);
    if (!e || !e->content || e->content->kind == VoRenderable::kDrawableImage)
        return;
    // The element's own scene keeps the image: a script of another scene
    // may end before the element does.
    VoScene* owner = e->scene ? e->scene : script->scene;
    if (!owner)
        return;
    if (!owner->drawableImagePool)
        owner->drawableImagePool = new NProducer<VoDrawableImage>();
    VoDrawableImage* image = owner->drawableImagePool->produce();
    if (!e->ownContent && !e->contentSource)
        e->ownContent = e->content;
    image->loadPixels(e);
    // The copy is the element's own from now on: it locks and unlocks with
    // the element's resources even when the picture was borrowed.
    e->content = image;
    e->contentSource = nullptr;
}

void commandDrawEraser(VoScript* script, VoScriptCommand* statement)
{
    VoDrawableImage* image = paintable(markedElement(script, statement, 0));
    if (!image)
        return;
    const float x = numberAt(script, statement, 1, 0);
    const float y = numberAt(script, statement, 2, 0);
    const float radius = numberAt(script, statement, 3, 0);
    const float strength = numberAt(script, statement, 4, 1.0f) * 255.0f;
    const float hardness = numberAt(script, statement, 5, 1.0f);
    // Out of range is the full alpha; compared first, as a float beyond an
    // integer's range has no conversion.
    const int alpha = strength >= 0 && strength <= 255 ? static_cast<int>(strength) : 255;
    image->erase(x, y, radius, alpha, hardness);
}

void commandDrawTotalAlpha(VoScript* script, VoScriptCommand* statement)
{
    VoDrawableImage* image = paintable(markedElement(script, statement, 1));
    if (!image)
        return;
    if (NValue* target = script->resolve(statement->param(0), true))
        target->setNumber(static_cast<float>(image->totalAlpha));
}

void commandDrawRestore(VoScript* script, VoScriptCommand* statement)
{
    if (VoDrawableImage* image = paintable(markedElement(script, statement, 0)))
        image->restore();
}

void commandRender(VoScript* script, VoScriptCommand* statement)
{
    NSceneElement* target = markedElement(script, statement, 0);
    if (!target)
        return;
    VoRenderable* shown = target->content;
    if (shown && shown->kind != VoRenderable::kCustomImage)
        return;
    const NValue* what = valueAt(script, statement, 1);
    if (!what)
        return;
    NSceneGroup single;
    NSceneGroup* group = nullptr;
    if (what->kind == NVALUE_ELEMENT && what->as<NSceneElement>()) {
        single.members.append(what->as<NSceneElement>());
        group = &single;
    } else if (what->kind == NVALUE_GROUP) {
        group = what->as<NSceneGroup>();
    }
    if (!group)
        return;
    const NValue* sceneValue = valueAt(script, statement, 2);
    VoScene* scene = sceneValue && sceneValue->kind == NVALUE_SCENE ? sceneValue->as<VoScene>() : nullptr;
    if (!scene)
        scene = target->scene;
    VoScene* owner = target->scene ? target->scene : script->scene;
    if (!scene || !owner)
        return;
    VoCustomImage* image = static_cast<VoCustomImage*>(shown);
    if (!image) {
        if (!owner->customImagePool)
            owner->customImagePool = new NProducer<VoCustomImage>();
        image = owner->customImagePool->produce();
        target->content = image;
    }
    image->renderGroup(target, scene, group);
}
