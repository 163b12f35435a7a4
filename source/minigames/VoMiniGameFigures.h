// Helpers the figure-based mini-games (bubble shooter, ball-chain shooter)
// share: a place element showing a template's picture, and deleting a list
// of figures. Main thread only.
#pragma once

#include "NArray.h"

class NSceneElement;
class VoFigure;
class VoRenderable;

// The element shows the template's content (content source := template).
// Its own content is set aside first, once. Under the scene's
// "#runtime_loading" 1 the template's content is locked; with held given,
// that lock is the place's own: the content held before is unlocked and
// *held becomes the new one, so repeated shows never pile up locks.
void setElementImageFrom(NSceneElement* element, NSceneElement* templ, VoRenderable** held = nullptr);

// Gives back a place's hold taken by setElementImageFrom.
void releaseHeldImage(VoRenderable** held);

// Deletes every figure of the list and empties it.
template <typename T, int G>
void deleteFigures(NArray<T*, G>& list)
{
    list.deleteAll();
}
