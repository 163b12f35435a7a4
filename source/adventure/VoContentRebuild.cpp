// The clean rebuild of "goto_clean": a scene and its zoom zones read their
// scene files and scripts again and run their init blocks, then the content
// goes there. A rebuild of the running content waits for the end of the
// tick's script passes, since the calling block may be one it deletes.

#include "VoContent.h"

#include "NSceneElement.h"
#include "VoEngine.h"
#include "VoScene.h"
#include "VoSceneHo.h"
#include "VoScript.h"

void VoContent::requestCleanRebuild(VoScene* scene)
{
    if (!scene)
        return;
    // A content that does not tick yet runs none of the scripts being
    // deleted: it is rebuilt at once.
    if (scene->content != this) {
        if (scene->content)
            scene->content->rebuildScene(scene);
        return;
    }
    // Two requests for one scene in a tick rebuild it once.
    pendingRebuilds.addUnique(scene);
}

void VoContent::runCleanRebuilds()
{
    if (pendingRebuilds.count == 0)
        return;
    for (int i = 0; i < pendingRebuilds.count; i++) {
        VoScene* target = pendingRebuilds[i];
        rebuildScene(target);
        // A switch to another content goes there through its own target.
        gotoScene(engine->next ? nullptr : target, nullptr);
    }
    pendingRebuilds.count = 0;
}

void VoContent::forgetElementsOf(VoScene* scene)
{
    auto inScene = [scene](const NSceneElement* e) { return e && e->scene == scene; };
    NSceneElement** const held[] = {&takenElement, &pressedElement, &lastHoveredElement, &transitionPortal,
                                    &reopenPortal, &NSceneElementHighlight::element,
                                    &NSceneElementHighlight::clipInForce};
    for (NSceneElement** e : held)
        if (inScene(*e))
            *e = nullptr;
    // The tick's input slots are spent by now; none may outlive the
    // elements they name. The script-pressed element joins here with the
    // event handlers.
    slots = InputSlots();
    // The records of the deleted script are no longer current.
    if (currentTask && currentTask->script && currentTask->script->scene == scene)
        currentTask = nullptr;
    currentFrame = nullptr;
    for (NArray<NMiniSceneInfo*>* list : {&lowerZoomZones, &upperZoomZones})
        for (NMiniSceneInfo* z : *list) {
            if (inScene(z->portal)) {
                z->portal = nullptr;
                z->offsetX = z->offsetY = nullptr;
            }
            if (z->scene == scene) {
                z->frame = nullptr;
                z->sceneTransition = nullptr;
            }
        }
}

void VoContent::rebuildScene(VoScene* target)
{
    if (!target)
        return;
    // The target, then the scenes whose parent it is, in the content's order.
    NArray<VoScene*> set;
    set.append(target);
    for (VoScene* s : scenes)
        if (s && s != target && s->parent == target)
            set.append(s);
    NArray<VoScene*> reopen;
    for (VoScene* s : set) {
        // Particle effects shown by the target's elements stop here with
        // particles; a hidden-object scene clears its search while its
        // elements are still there.
        forgetElementsOf(s);
        if (VoSceneHo* ho = VoSceneHo::of(s))
            ho->clearSearch();
        // Resources go with the old elements and come back for the new ones,
        // so that nothing is released twice or kept.
        if (s->resourcesOpen) {
            s->releaseResources();
            reopen.append(s);
        }
        s->clearForRebuild();
    }
    for (VoScene* s : set)
        s->script = new VoScript(this, s);
    for (VoScene* s : set)
        s->load();
    for (VoScene* s : set)
        s->init();
    for (VoScene* s : set)
        s->script->loadSceneScripts();
    for (VoScene* s : set)
        s->script->linkAndDeclare();
    for (VoScene* s : set) {
        VoScriptVariable* single = s->script->findVariable("#singleplay");
        if (single && single->value)
            single->value->setNumber(1);
        s->script->runInitBlocks();
    }
    for (VoScene* s : reopen)
        s->openResources();
    for (NArray<NMiniSceneInfo*>* list : {&lowerZoomZones, &upperZoomZones})
        for (NMiniSceneInfo* z : *list)
            if (z->scene && !z->sceneTransition && z->scene->script) {
                z->sceneTransition = z->scene->script->findVariable("#scene_transition")->value;
                z->frame = z->scene->findElement("WINDOW_ZONE");
                if (!z->frame)
                    z->frame = z->scene->findElement("BACKDROP");
            }
    // cachedScene no longer shows what the rebuilt scene draws.
    cachedScene = nullptr;
}
