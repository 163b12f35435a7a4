// The figure-based mini-games' shared helpers: a place element taking over a
// template's picture, with the place's own lock under run-time loading.

#include "VoMiniGameFigures.h"

#include "NSceneElement.h"
#include "VoRenderable.h"
#include "VoScene.h"

void setElementImageFrom(NSceneElement* element, NSceneElement* templ, VoRenderable** held)
{
    if (!element || !templ || element == templ)
        return;
    // Only the element's own picture is set aside, never a template's.
    if (!element->ownContent && !element->contentSource)
        element->ownContent = element->content;
    VoScene* scene = element->scene ? element->scene : templ->scene;
    if (scene && scene->runtimeLoading() && templ->content) {
        templ->content->lock();
        // Each show would otherwise add one more lock that nothing gives up.
        if (held) {
            releaseHeldImage(held);
            *held = templ->content;
        }
    }
    element->contentSource = templ;
    element->content = templ->content;
}

void releaseHeldImage(VoRenderable** held)
{
    if (!held || !*held)
        return;
    (*held)->unlock();
    *held = nullptr;
}
