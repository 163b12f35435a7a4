// The shooters' shared place pictures: an element borrowing a template's
// content, with the lock that keeps the borrowed picture loaded.

#include "VoMiniGameFigures.h"

#include "NSceneElement.h"
#include "VoRenderable.h"
#include "VoScene.h"

void VoMiniGameFigures::setElementImageFrom(NSceneElement* element, NSceneElement* templ)
{
    if (!element || !templ || element == templ)
        return;
    if (!element->contentSource && !element->ownContent)
        element->ownContent = element->content;
    int slot = -1;
    for (int i = 0; i < locks.count && slot < 0; i++)
        if (locks[i].place == element)
            slot = i;
    // A place swapped many times holds one lock, for what it shows now.
    if (slot >= 0) {
        if (locks[slot].content)
            locks[slot].content->unlock();
        locks.removeAt(slot);
    }
    VoScene* scene = element->scene ? element->scene : templ->scene;
    if (templ->content && scene && scene->runtimeLoading()) {
        templ->content->lock();
        locks.append(Lock{element, templ->content});
    }
    element->contentSource = templ;
    element->content = templ->content;
}

void VoMiniGameFigures::releaseAll()
{
    for (int i = 0; i < locks.count; i++)
        if (locks[i].content)
            locks[i].content->unlock();
    locks.count = 0;
}
